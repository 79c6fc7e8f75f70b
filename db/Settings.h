#pragma once
// The program's own settings, kept outside the INI files: database password, initial
// administrator password, the accepted access codes and any other named value.
//
// File: MARROWKITE_CONF when set, otherwise "marrowkite.conf" in the folder of sistema.ini.
// Lines "name=value" (UTF-8; '#' starts a comment line). The file must not be accessible to
// group or others (mode 0600); it is refused otherwise. Each value can be replaced by the
// environment variable "MARROWKITE_" + the name in upper case (MARROWKITE_DB_PASSWORD, ...).
// Access codes are kept as salted PBKDF2-HMAC-SHA256 hashes, never in clear.
// Nothing here ever writes a value to a log or a message.
#include <optional>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>
#include "util/Ambiente.h"
#include "util/Errors.h"

namespace mk {

struct SettingsError : Error {
    using Error::Error;
};

class Settings {
public:
    static constexpr const char* kSenhaBanco = "db_password";
    static constexpr const char* kSenhaAdministrador = "admin_password";
    static constexpr const char* kCodigoAcesso1 = "codigo_acesso_1";
    static constexpr const char* kCodigoAcesso2 = "codigo_acesso_2";
    // Iterations written for a new access code; a stored hash with fewer than kMinimoIteracoes
    // (the count earlier versions wrote) is refused.
    static constexpr int kIteracoes = 600000;
    static constexpr int kMinimoIteracoes = 100000;

    // File location for the folder of sistema.ini (ending in '/'); MARROWKITE_CONF of the
    // environment when set.
    static std::string caminhoPadrao(const std::string& dirSistema, const Ambiente& ambiente = {});
    // Environment variable that replaces a value: "MARROWKITE_" + name, upper case, '_' for others.
    static std::string variavelAmbiente(const std::string& nome);

    // No file values; the environment gives values over them.
    explicit Settings(Ambiente ambiente = {}) : ambiente_(std::move(ambiente)) {}
    // Reads the file; a missing file gives no values. Throws SettingsError when the file is a
    // symbolic link, is not a regular file, is not owned by `dono` (the effective user), is
    // accessible to group or others, holds an access code in clear or hashed with too few
    // iterations, or cannot be read.
    static Settings load(const std::string& caminho, Ambiente ambiente = {});
    static Settings load(const std::string& caminho, Ambiente ambiente, uid_t dono);

    // Value of a setting (Windows-1252): the environment first, then the file.
    std::optional<std::string> value(const std::string& nome) const;
    // Same, for names whose empty value means "not configured".
    std::string valueOrEmpty(const std::string& nome) const;

    std::string senhaBanco() const { return valueOrEmpty(kSenhaBanco); }
    std::string senhaAdministrador() const { return valueOrEmpty(kSenhaAdministrador); }

    // Whether at least one access code is configured.
    bool temCodigosAcesso() const;
    // Exactly equal (case-sensitive, whole text) to one of the two accepted access codes.
    bool codigoAceito(const std::string& texto) const;

    // Changes of the file's values (the environment is not written).
    void set(const std::string& nome, const std::string& valor);     // valor in Windows-1252
    void setCodigoAcesso(int numero, const std::string& codigo, int iteracoes = kIteracoes);
    bool hasFileValue(const std::string& nome) const;
    // Writes the file with mode 0600 (replaced at once). Throws SettingsError.
    void save(const std::string& caminho) const;

private:
    Ambiente ambiente_;
    std::vector<std::pair<std::string, std::string>> valores_;   // as in the file (UTF-8)
    std::vector<std::string> linhas_;                            // comments and order kept
};

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" of the code's bytes, with a random salt.
std::string hashCodigoAcesso(const std::string& codigo, int iteracoes = Settings::kIteracoes);
// Whether the code matches a hash made by hashCodigoAcesso (constant-time comparison).
// A malformed hash, or one with fewer than Settings::kMinimoIteracoes iterations, matches nothing.
bool conferirCodigoAcesso(const std::string& codigo, const std::string& hash);

}  // namespace mk
