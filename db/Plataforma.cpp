/*
 * Linux calls behind the program's view of its computer: host name, clock, folders and process
 * settings. The folder functions build on each other: pastaExecutavel finds the program,
 * pastaSistema decides from it where the configuration is read, and programaInstalado compares the
 * two. Functions that return a text give an empty one when the system has no answer, and the
 * others ignore a refusal.
 */
#include "db/Plataforma.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>
#include <unistd.h>
#include <climits>
#include <optional>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <vector>
#include <filesystem>

namespace mk {

std::string NomeComputador()
{
    char buf[256] = {};
    // One byte is held back so that a name cut to fit still ends in the zero the array was filled
    // with.
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    std::string nome(buf);
    if (const auto ponto = nome.find('.'); ponto != std::string::npos)
        nome.erase(ponto);   // the short name, without the domain
    if (nome.size() > 15)
        nome.resize(15);
    return nome;
}

void AjustarRelogio(const DateTime& momento)
{
    const char* desligado = std::getenv("MARROWKITE_NAO_AJUSTAR_RELOGIO");
    if (desligado && *desligado)
        return;
    if (momento.isNull())
        return;
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is 124 and 2.
    t.tm_year = momento.year - 1900;
    t.tm_mon = momento.month - 1;
    t.tm_mday = momento.day;
    t.tm_hour = momento.hour;
    t.tm_min = momento.minute;
    t.tm_sec = momento.second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    const std::time_t segundos = std::mktime(&t);
    // mktime reports a time it cannot represent as -1, which must not reach the clock.
    if (segundos == static_cast<std::time_t>(-1))
        return;
    timespec ts{};
    ts.tv_sec = segundos;
    ts.tv_nsec = 0;
    (void)clock_settime(CLOCK_REALTIME, &ts);   // EPERM without privilege: nothing changes
}

std::string pastaExecutavel()
{
    char buf[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return {};
    // readlink adds no terminating zero, so the length it returned marks the end.
    std::string caminho(buf, static_cast<size_t>(n));
    const auto barra = caminho.rfind('/');
    if (barra == std::string::npos)
        return {};
    // Keeps the slash: "/opt/app/prog" gives "/opt/app/".
    return caminho.substr(0, barra + 1);
}

namespace {

bool mesmaPasta(const std::string& a, const std::string& b)
{
    std::error_code ec1, ec2;
    // Resolves symbolic links and accepts folders that do not exist. If either path cannot be
    // resolved, the texts are compared as given.
    const auto ca = std::filesystem::weakly_canonical(a, ec1);
    const auto cb = std::filesystem::weakly_canonical(b, ec2);
    if (ec1 || ec2)
        return a == b;
    return ca == cb;
}

}  // namespace

std::string pastaSistema(const std::string& pastaExe, const std::string& pastaInstalada,
                         const std::string& pastaConfiguracao)
{
    if (!pastaExe.empty() && !pastaInstalada.empty() && mesmaPasta(pastaExe, pastaInstalada))
        return pastaConfiguracao;
    return pastaExe;
}

std::string pastaSistema()
{
    return pastaSistema(pastaExecutavel(), MARROWKITE_PASTA_BIN, MARROWKITE_PASTA_CONF);
}

bool programaInstalado()
{
    // Differs only when pastaSistema chose the configuration folder, so it is also false if that
    // is the executable's own folder.
    return pastaSistema() != pastaExecutavel();
}

std::string pastaDadosPrograma(const Ambiente& ambiente)
{
    // Only absolute folders: a relative one would depend on where the program was started.
    auto absoluta = [&](const char* nome) -> std::optional<std::string> {
        auto v = ambiente.valor(nome);
        // An empty value has no leading slash and so counts as unset, and the next choice is
        // tried.
        if (v && (*v)[0] == '/')
            return v;
        return std::nullopt;
    };
    if (auto dir = absoluta("MARROWKITE_DATA_DIR"))
        return *dir;
    if (auto xdg = absoluta("XDG_DATA_HOME"))
        return *xdg + "/marrowkite";
    std::optional<std::string> home = absoluta("HOME");
    if (!home) {
        // The effective user's home folder from the user database.
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* r = nullptr;
        // A user without an entry gives 0 with a null r, so both are checked. pw_dir points into
        // buf, hence the copy into home before buf is gone.
        if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &r) == 0 && r && r->pw_dir &&
            r->pw_dir[0] == '/')
            home = std::string(r->pw_dir);
    }
    if (!home)
        return {};
    return *home + "/.local/share/marrowkite";
}

void protegerProcesso()
{
    // Zero for both the soft and the hard limit, so the process cannot raise it again without
    // privilege.
    const rlimit nenhum{0, 0};
    ::setrlimit(RLIMIT_CORE, &nenhum);
#if !defined(__SANITIZE_ADDRESS__)
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void forcarFormatacaoRegional()
{
    // Only number conversion is touched, so printf and strtod use a decimal point. A later
    // setlocale of LC_ALL or LC_NUMERIC would undo this.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace mk
