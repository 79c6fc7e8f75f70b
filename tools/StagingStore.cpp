/*
 * Keeps staged codes in two maps, by subscriber and by contract identifier, and mirrors them in a
 * small text file per connection string. The constructor loads the file, the setters change memory
 * alone, and save replaces the whole file. Callers must therefore save before a reload, which
 * drops what is in memory. The identity saved with the values lets exigirBanco refuse codes
 * prepared for another database.
 */
#include "tools/StagingStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "util/ErroSistema.h"
#include "db/Plataforma.h"
#include "util/ArquivosPrivados.h"
#include "util/Errors.h"
#include "util/Md5.h"
#include "util/Text.h"

namespace mk {

namespace {

const char* const kHeader = "MARROWKITE-RENUMERACAO 1";

// Keeps a value on one line and free of raw tabs, so that reload can split the file at line ends
// and at the first tab.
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

// Reads pairs from left to right, so an escaped backslash followed by n comes back as a backslash
// and an n, not as a line break. A lone backslash at the end is kept.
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

// Reads errno, so nothing that may change it can run between the failed call and this one.
[[noreturn]] void fileError(const std::string& what, const std::string& path) {
    throw FileError(what + " " + path + ": " + erroSistema(errno));
}

}  // namespace

// path_ is built from the member bancoDados_, since the parameter has been moved from by then;
// this relies on bancoDados_ being declared before path_.
StagingStore::StagingStore(std::string bancoDados, const std::string& dirDados)
    : bancoDados_(std::move(bancoDados)), path_(pathFor(bancoDados_, dirDados)) {
    reload();
}

std::string StagingStore::dataDir(const Ambiente& ambiente) { return pastaDadosPrograma(ambiente); }

// Other characters become '_', so "srv:/dados/a.fdb" gives "srv__dados_a.fdb". Names that become
// equal this way, such as "a/b" and "a_b", are told apart by the digest of the unchanged string.
// Two spellings of one database's connection string therefore have separate files.
std::string StagingStore::pathFor(const std::string& bancoDados, const std::string& dirDados) {
    std::string name;
    for (unsigned char c : bancoDados) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-';
        name += ok ? static_cast<char>(c) : '_';
    }
    // The end is kept because it normally holds the database's file name, the part that tells a
    // reader most.
    if (name.size() > 48) name = name.substr(name.size() - 48);
    const std::string dir = dirDados.empty() ? dataDir() : dirDados;
    if (dir.empty())
        throw Error("N\xE3o foi poss\xEDvel determinar a pasta dos arquivos do programa: defina HOME ou "
                    "MARROWKITE_DATA_DIR com uma pasta absoluta.");
    return dir + "/renumeracao-" + name + "-" + md5Hex(bancoDados).substr(0, 16) + ".txt";
}

namespace {

// Folder and name of the file.
std::pair<std::string, std::string> partes(const std::string& path) {
    // A file directly under the root keeps "/" as its folder instead of an empty string. pathFor
    // always puts a slash in the path, so one is found.
    const size_t barra = path.rfind('/');
    return {path.substr(0, barra == 0 ? 1 : barra), path.substr(barra + 1)};
}

// The folder, open, once checked: the effective user's and writable by no one else, so that
// nobody else can plant or swap the staged codes.
class Pasta {
public:
    explicit Pasta(const std::string& caminho) : fd_(abrirPastaPropria(caminho)) {}
    ~Pasta() { ::close(fd_); }
    Pasta(const Pasta&) = delete;
    Pasta& operator=(const Pasta&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

void StagingStore::reload() {
    // Emptied first, so that a missing file means an empty staging and not the previous values.
    clientes_.clear();
    contratos_.clear();
    identidade_.clear();
    const auto [dir, nome] = partes(path_);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 && errno == ENOENT) return;   // nothing staged yet
    const Pasta pasta(dir);
    // Opened relative to the checked folder, so the folder cannot be exchanged in between.
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps a FIFO of that name
    // from hanging the program.
    const int fd = ::openat(pasta.fd(), nome.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;
        if (errno == ELOOP)
            throw FileError("O arquivo de renumera\xE7\xE3o " + path_ +
                            " \xE9 um link simb\xF3lico; por seguran\xE7\x61 n\xE3o \xE9 lido.");
        fileError("N\xE3o foi poss\xEDvel ler", path_);
    }
    std::string text;
    // Any failure in here must still close fd, which no object owns.
    try {
        exigirArquivoProprio(fd, path_, 0600);
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fileError("N\xE3o foi poss\xEDvel ler", path_);
            if (n == 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);

    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        throw FileError("Arquivo de renumera\xE7\xE3o inv\xE1lido: " + path_);
    while (std::getline(in, line)) {
        // The BD line is for people reading the file; bancoDados_ keeps the value given to the
        // constructor.
        if (line.empty() || line.rfind("BD ", 0) == 0) continue;
        if (line.rfind("ID ", 0) == 0) {
            identidade_ = unescape(line.substr(3));
            continue;
        }
        const size_t tab = line.find('\t');
        if (line.size() < 3 || line[1] != ' ' || tab == std::string::npos)
            throw FileError("Arquivo de renumera\xE7\xE3o inv\xE1lido: " + path_);
        // For "C 12", a tab and "000345", tab is 4, so the two characters from position 2 give 12
        // and the rest is the value. A repeated identifier keeps its last value.
        const int id = std::atoi(line.substr(2, tab - 2).c_str());
        std::string value = unescape(line.substr(tab + 1));
        if (line[0] == 'C') clientes_[id] = std::move(value);
        else if (line[0] == 'K') contratos_[id] = std::move(value);
        else throw FileError("Arquivo de renumera\xE7\xE3o inv\xE1lido: " + path_);
    }
}

void StagingStore::save() const {
    const auto [dir, nome] = partes(path_);
    if (const int erro = criarPastas(dir, 0700)) {
        errno = erro;
        fileError("N\xE3o foi poss\xEDvel criar a pasta", dir);
    }
    const Pasta pasta(dir);

    std::ostringstream text;
    text << kHeader << '\n' << "BD " << escape(bancoDados_) << '\n';
    // Without this line the identity is empty after a reload, and exigirBanco reports that the
    // origin is not recorded.
    if (!identidade_.empty()) text << "ID " << escape(identidade_) << '\n';
    for (const auto& [id, v] : clientes_) text << "C " << id << '\t' << escape(v) << '\n';
    for (const auto& [id, v] : contratos_) text << "K " << id << '\t' << escape(v) << '\n';
    const std::string data = text.str();

    // A new file of a random name beside the final one, then renamed over it.
    std::string tmp;
    // Created in the same folder because a rename is atomic only within one file system.
    const int fd = criarTemporarioEm(pasta.fd(), "." + nome + ".", tmp);
    if (fd < 0) fileError("N\xE3o foi poss\xEDvel gravar", dir + "/." + nome);
    // Removing the temporary file may change errno, so the original error is put back for the
    // message.
    auto falha = [&](const std::string& what) {
        const int err = errno;
        ::unlinkat(pasta.fd(), tmp.c_str(), 0);
        errno = err;
        fileError("N\xE3o foi poss\xEDvel gravar", what);
    };
    if (!gravarTudo(fd, data.data(), data.size())) {
        const int err = errno;
        ::close(fd);
        errno = err;
        falha(dir + "/" + tmp);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) falha(dir + "/" + tmp);
    // Until this point the previous file is untouched, so a failed save leaves the earlier staging
    // readable.
    if (::renameat(pasta.fd(), tmp.c_str(), pasta.fd(), nome.c_str()) != 0) falha(path_);
}

// With nothing staged any database is accepted, whatever identity is still held.
void StagingStore::exigirBanco(const std::string& atual) const {
    if (empty() || identidade_ == atual) return;
    const std::string origem = identidade_.empty()
        ? std::string("n\xE3o registram para qual banco de dados foram preparados")
        : "foram preparados para outro banco de dados no mesmo endere\xE7o (criado em " + identidade_ +
              "; o banco atual foi criado em " + atual + ")";
    // The literal is split after \xF3 because the d that follows is a hexadecimal digit and would
    // be taken into the escape.
    throw Error("Os c\xF3" "digos novos guardados em " + path_ + " " + origem +
                ".\rNada foi alterado. Renumere novamente neste banco de dados.");
}

// Leaves identidade_ as it is and does not touch the file until the next save.
void StagingStore::clear() {
    clientes_.clear();
    contratos_.clear();
}

// nullopt means nothing is staged, which differs from a staged empty code.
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
