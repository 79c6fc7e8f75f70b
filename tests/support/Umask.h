#pragma once
// The process umask set for one scope (tests of the modes of created files), then restored.
#include <string>
#include <sys/stat.h>

namespace mk::test {

class Umask {
public:
    explicit Umask(mode_t mascara) : anterior_(::umask(mascara)) {}
    ~Umask() { ::umask(anterior_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t anterior_;
};

// Permission bits of a path (not following a last link); -1 when it does not exist.
inline int modo(const std::string& caminho)
{
    struct stat st {};
    return ::lstat(caminho.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

}  // namespace mk::test
