/*
 * Relays TCP between clients on loopback and a target address, with one accepting thread and one
 * more thread for each linked pair of sockets. start() opens the listener and begins accepting;
 * cut() stops the threads and closes the sockets, and the destructor calls it. The loops watch
 * running_ and wake from an idle poll every 50 ms to see it change. After a cut, start() may be
 * called again.
 */
#include "support/LinkProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdexcept>

namespace mk::test {

LinkProxy::LinkProxy(std::string targetAddress, int targetPort)
    : targetAddress_(std::move(targetAddress)), targetPort_(targetPort) {}

LinkProxy::~LinkProxy() { cut(); }

void LinkProxy::start() {
    if (running_) return;
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0) {
        ::close(listener_);
        listener_ = -1;
        throw std::runtime_error("the link proxy cannot listen");
    }
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    // port_ is 0 at first, so bind() picks a free port. Keeping that number makes the next start()
    // listen on the same one.
    port_ = ntohs(a.sin_port);
    running_ = true;
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void LinkProxy::acceptLoop() {
    while (running_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in t{};
        t.sin_family = AF_INET;
        t.sin_port = htons(uint16_t(targetPort_));
        ::inet_pton(AF_INET, targetAddress_.c_str(), &t.sin_addr);
        if (::connect(server, reinterpret_cast<sockaddr*>(&t), sizeof t) != 0) {
            ::close(client);
            ::close(server);
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        sockets_.push_back(client);
        sockets_.push_back(server);
        pumps_.emplace_back([this, client, server] { pump(client, server); });
    }
}

void LinkProxy::pump(int a, int b) {
    char buf[16384];
    while (running_) {
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (::poll(p, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n <= 0) return;
            int to = i == 0 ? b : a;
            for (ssize_t off = 0; off < n;) {
                ssize_t w = ::write(to, buf + off, size_t(n - off));
                if (w <= 0) return;
                off += w;
            }
        }
    }
}

void LinkProxy::cut() {
    if (!running_) return;
    running_ = false;
    // The acceptor ends first, so no link can be added after the lists are swapped out below.
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listener_);
    listener_ = -1;
    std::vector<std::thread> pumps;
    std::vector<int> sockets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pumps.swap(pumps_);
        sockets.swap(sockets_);
    }
    // Shutting down wakes pumps that wait in poll, read or write. The descriptors are closed only
    // after the joins, so that no running pump can touch a number already reused.
    for (int s : sockets) ::shutdown(s, SHUT_RDWR);
    for (auto& t : pumps) t.join();
    for (int s : sockets) ::close(s);
}

}  // namespace mk::test
