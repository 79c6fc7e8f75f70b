#pragma once
// Folders and files that hold the database or subscribers' data: created with narrow modes, never
// through a symbolic link, and accepted only from their owner.
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace mk {

// Creates the folder and the missing ones above it with `modo` (less the umask); folders that
// already exist are left as they are. 0, or the errno of the failure (ENOTDIR: something else
// has the name).
int criarPastas(const std::string& pasta, mode_t modo);

// Opens a folder to keep private files in: it must not be a symbolic link, must be owned by
// `dono` and must not be writable by group or others. Returns its descriptor; throws FileError
// saying why it is refused.
int abrirPastaPropria(const std::string& pasta, uid_t dono = ::geteuid());

// Checks an open file: a regular file owned by `dono` with no permission bits outside
// `permitidos`. Throws FileError naming `caminho`.
void exigirArquivoProprio(int fd, const std::string& caminho, mode_t permitidos, uid_t dono = ::geteuid());

// Creates a new file with a random name "<prefixo>XXXXXX" in the open folder (O_EXCL, never
// through a link), mode 0600. Returns its descriptor and puts its name (without the folder) in
// `nome`; -1 with errno set on failure.
int criarTemporarioEm(int pasta, const std::string& prefixo, std::string& nome);

// The process's umask, read without changing it (022 when it cannot be read).
mode_t umaskAtual();

// Writes all of `dados`; false with errno set on failure.
bool gravarTudo(int fd, const char* dados, size_t tamanho);

}  // namespace mk
