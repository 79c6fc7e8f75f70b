#pragma once
// TCP relay on loopback in front of the test server. Cutting it drops every open link at once,
// as a stopped server does for its clients; starting it again accepts links on the same port.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mk::test {

class LinkProxy {
public:
    LinkProxy(std::string targetAddress, int targetPort);
    ~LinkProxy();
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    void start();      // throws std::runtime_error
    void cut();        // closes the listener and every link
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1/" + std::to_string(port_); }

private:
    void acceptLoop();
    void pump(int a, int b);

    std::string targetAddress_;
    int targetPort_;
    int port_ = 0;
    int listener_ = -1;
    std::atomic<bool> running_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> pumps_;
};

}  // namespace mk::test
