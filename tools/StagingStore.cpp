#include "tools/StagingStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "db/Plataforma.h"
#include "util/Errors.h"
#include "util/Md5.h"
#include "util/Text.h"

namespace mk {

namespace {

const char* const kHeader = "MARROWKITE-RENUMERACAO 1";

std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

[[noreturn]] void fileError(const std::string& what, const std::string& path) {
    throw FileError(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

StagingStore::StagingStore(std::string bancoDados, const std::string& dirDados)
    : bancoDados_(std::move(bancoDados)), path_(pathFor(bancoDados_, dirDados)) {
    reload();
}

std::string StagingStore::dataDir(const Ambiente& ambiente) { return pastaDadosPrograma(ambiente); }

std::string StagingStore::pathFor(const std::string& bancoDados, const std::string& dirDados) {
    std::string name;
    for (unsigned char c : bancoDados) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-';
        name += ok ? static_cast<char>(c) : '_';
    }
    if (name.size() > 48) name = name.substr(name.size() - 48);
    return (dirDados.empty() ? dataDir() : dirDados) + "/renumeracao-" + name + "-" + md5Hex(bancoDados).substr(0, 16) + ".txt";
}

void StagingStore::reload() {
    if (simulacao_) return;
    clientes_.clear();
    contratos_.clear();
    identidade_.clear();
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(path_)) return;
        fileError("N\xE3o foi poss\xEDvel ler", path_);
    }
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        throw FileError("Arquivo de renumera\xE7\xE3o inv\xE1lido: " + path_);
    while (std::getline(in, line)) {
        if (line.empty() || line.rfind("BD ", 0) == 0) continue;
        if (line.rfind("ID ", 0) == 0) {
            identidade_ = unescape(line.substr(3));
            continue;
        }
        const size_t tab = line.find('\t');
        if (line.size() < 3 || line[1] != ' ' || tab == std::string::npos)
            throw FileError("Arquivo de renumera\xE7\xE3o inv\xE1lido: " + path_);
        const int id = std::atoi(line.substr(2, tab - 2).c_str());
        std::string value = unescape(line.substr(tab + 1));
        if (line[0] == 'C') clientes_[id] = std::move(value);
        else if (line[0] == 'K') contratos_[id] = std::move(value);
        else throw FileError("Arquivo de renumera\xE7\xE3o inv\xE1lido: " + path_);
    }
}

void StagingStore::save() const {
    if (simulacao_) return;
    std::error_code ec;
    const std::filesystem::path target(path_);
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) throw FileError("N\xE3o foi poss\xEDvel criar a pasta " + target.parent_path().string() + ": " +
                            ec.message());

    std::ostringstream text;
    text << kHeader << '\n' << "BD " << escape(bancoDados_) << '\n';
    if (!identidade_.empty()) text << "ID " << escape(identidade_) << '\n';
    for (const auto& [id, v] : clientes_) text << "C " << id << '\t' << escape(v) << '\n';
    for (const auto& [id, v] : contratos_) text << "K " << id << '\t' << escape(v) << '\n';
    const std::string data = text.str();

    const std::string tmp = path_ + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fileError("N\xE3o foi poss\xEDvel gravar", tmp);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = err;
            fileError("N\xE3o foi poss\xEDvel gravar", tmp);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        errno = err;
        fileError("N\xE3o foi poss\xEDvel gravar", tmp);
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        errno = err;
        fileError("N\xE3o foi poss\xEDvel gravar", path_);
    }
}

void StagingStore::exigirBanco(const std::string& atual) const {
    if (empty() || identidade_ == atual) return;
    const std::string origem = identidade_.empty()
        ? std::string("n\xE3o registram para qual banco de dados foram preparados")
        : "foram preparados para outro banco de dados no mesmo endere\xE7o (criado em " + identidade_ +
              "; o banco atual foi criado em " + atual + ")";
    throw Error("Os c\xF3" "digos novos guardados em " + path_ + " " + origem +
                ".\rNada foi alterado. Renumere novamente neste banco de dados.");
}

void StagingStore::clear() {
    clientes_.clear();
    contratos_.clear();
}

std::optional<std::string> StagingStore::cliente(int idCliente) const {
    const auto it = clientes_.find(idCliente);
    if (it == clientes_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> StagingStore::contrato(int idContrato) const {
    const auto it = contratos_.find(idContrato);
    if (it == contratos_.end()) return std::nullopt;
    return it->second;
}

}  // namespace mk
