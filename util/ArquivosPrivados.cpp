/*
 * Creates folders, opens and checks private ones, checks open files, and creates and fills
 * temporary files. The ownership and mode checks work on descriptors, so what was examined is the
 * very object the caller goes on to use, whatever later happens to its path. abrirPastaPropria
 * yields the kind of folder descriptor that criarTemporarioEm needs, and gravarTudo can then fill
 * the new file. The checks throw FileError, while the creating and writing functions report
 * through errno values.
 */
#include "util/ArquivosPrivados.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

#include "util/Errors.h"
#include "util/ErroSistema.h"
#include "util/Text.h"

namespace mk {

namespace {

// A lone "/" is kept. The slash must go because a path such as "dir/" makes the system follow a
// link named dir, which would defeat O_NOFOLLOW and lstat.
std::string semBarraFinal(std::string p)
{
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

}  // namespace

int criarPastas(const std::string& pasta, mode_t modo)
{
    const std::string alvo = semBarraFinal(pasta);
    if (alvo.empty())
        return 0;
    // Each level from the top; a level that exists (folder or link to one) is kept.
    for (size_t fim = alvo[0] == '/' ? 1 : 0; fim != std::string::npos;) {
        // "/a/b" gives "/a" and then "/a/b"; when no slash is left, fim becomes npos, substr takes
        // the whole path and the loop ends.
        fim = alvo.find('/', fim + 1);
        const std::string nivel = alvo.substr(0, fim);
        if (nivel.empty() || nivel == "/")
            continue;
        if (::mkdir(nivel.c_str(), modo) != 0 && errno != EEXIST)
            return errno;
    }
    // EEXIST also covers a plain file with that name, so the last level still has to prove it is a
    // folder; stat follows links.
    struct stat st {};
    if (::stat(alvo.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int abrirPastaPropria(const std::string& pasta, uid_t dono)
{
    const std::string alvo = semBarraFinal(pasta);
    const int fd = ::open(alvo.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved before lstat can overwrite it. A link refused by O_NOFOLLOW shows up as ELOOP or,
        // with O_DIRECTORY, as ENOTDIR, which a plain file gives too; lstat tells them apart.
        const int erro = errno;
        struct stat st {};
        if ((erro == ELOOP || erro == ENOTDIR) && ::lstat(alvo.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            throw FileError(W("A pasta ") + alvo + W(" é um link simbólico; por segurança não é usada."));
        throw FileError(W("Não foi possível abrir a pasta ") + alvo + ": " + erroSistema(erro));
    }
    struct stat st {};
    std::string motivo;
    if (::fstat(fd, &st) != 0)
        motivo = erroSistema(errno);
    else if (st.st_uid != dono)
        motivo = W("pertence a outro usuário (uid ") + std::to_string(st.st_uid) + ")";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        motivo = W("outros usuários podem gravar nela");
    if (!motivo.empty()) {
        ::close(fd);
        throw FileError(W("A pasta ") + alvo + W(" não é segura: ") + motivo + ".");
    }
    // The caller now owns the descriptor and must close it.
    return fd;
}

void exigirArquivoProprio(int fd, const std::string& caminho, mode_t permitidos, uid_t dono)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError(W("Não foi possível ler o arquivo ") + caminho + ": " + erroSistema(errno));
    if (!S_ISREG(st.st_mode))
        throw FileError(W("O arquivo ") + caminho + W(" não é um arquivo comum."));
    if (st.st_uid != dono)
        throw FileError(W("O arquivo ") + caminho + W(" pertence a outro usuário (uid ") + std::to_string(st.st_uid) +
                        W("); por segurança não é usado."));
    // With permitidos 0600, a file of mode 0640 leaves 0040 and is refused, while 0400 passes. The
    // mask 07777 takes in the setuid, setgid and sticky bits.
    if (st.st_mode & 07777 & ~permitidos) {
        char modo[8];
        std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        throw FileError(W("O arquivo ") + caminho + W(" tem permissões abertas demais (") + modo +
                        W("); por segurança não é usado."));
    }
}

int criarTemporarioEm(int pasta, const std::string& prefixo, std::string& nome)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        unsigned char aleatorio[6];
        if (::getrandom(aleatorio, sizeof aleatorio, 0) != static_cast<ssize_t>(sizeof aleatorio))
            return -1;
        nome = prefixo;
        for (unsigned char c : aleatorio)
            nome += letras[c % (sizeof letras - 1)];
        const int fd = ::openat(pasta, nome.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another try; other errors go back at once with the
        // errno of openat.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

mode_t umaskAtual()
{
    // "Umask:" of /proc/self/status; umask() itself would change it for a moment for every thread.
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char linha[256];
        unsigned valor = 0;
        bool achou = false;
        while (!achou && std::fgets(linha, sizeof linha, f))
            achou = std::sscanf(linha, "Umask: %o", &valor) == 1;
        std::fclose(f);
        if (achou)
            return static_cast<mode_t>(valor & 0777);
    }
    return 022;
}

bool gravarTudo(int fd, const char* dados, size_t tamanho)
{
    while (tamanho > 0) {
        const ssize_t n = ::write(fd, dados, tamanho);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO is supplied to give the caller a
            // reason.
            if (n == 0)
                errno = EIO;
            return false;
        }
        dados += n;
        tamanho -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace mk
