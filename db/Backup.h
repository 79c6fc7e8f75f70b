#pragma once
// Backup of a Firebird database through the services manager of the client library. The backup
// runs where the database is (a server or the embedded engine) and its data is streamed to a
// file on this computer.
#include <functional>
#include <string>
#include <vector>

#include "util/DateTime.h"
#include "util/Errors.h"

namespace mk {

struct OrigemBackup {
    std::string banco;               // "host:path", "host/port:path" or a plain path (embedded engine)
    std::string usuario = "SYSDBA";
    std::string senha;
};

// What the backup reports while it runs: the line to show (Windows-1252) and the tables done of
// the tables whose data it writes.
struct ProgressoBackup {
    std::string linha;
    int feitas = 0;
    int total = 0;
};

// The backup stopped at the user's request; its file was removed.
struct BackupCancelado : Error {
    using Error::Error;
};

class BackupBanco {
public:
    // Called with each new line and at least once a second while data arrives; false cancels.
    using Progresso = std::function<bool(const ProgressoBackup&)>;

    // Writes <nome do banco>_yyyymmdd_hhnnss.fbk into pasta (created when missing) and returns its
    // path. The data goes to a temporary name and is renamed when complete: a failed or cancelled
    // backup leaves no file. Throws BackupCancelado, FileError (folder or file) or DbError.
    static std::string executar(const OrigemBackup& origem, const std::string& pasta, const Progresso& progresso,
                                const DateTime& quando);

    // "CABLE_20261216_143005.fbk" for "host:/dados/CABLE.FDB".
    static std::string nomeArquivo(const std::string& banco, const DateTime& quando);
    // The "backup" folder beside sistema.ini.
    static std::string pastaPadrao(const std::string& dirSistema);
    // Services manager and database name on it: ("host/port:service_mgr", "/path") for
    // "host/port:/path"; ("service_mgr", path) for a plain path.
    static std::pair<std::string, std::string> servico(const std::string& banco);
};

// Finds the relations whose data a backup writes, in the order they appear in the stream; the
// stream can be given in blocks of any size.
class MarcasTabelas {
public:
    explicit MarcasTabelas(std::vector<std::string> tabelas);
    // Tables whose data starts within the block (each reported once).
    std::vector<std::string> ler(const char* dados, size_t n);
    int total() const { return static_cast<int>(tabelas_.size()); }

private:
    std::vector<std::string> tabelas_;
    std::vector<bool> vistas_;
    std::string resto_;
};

}  // namespace mk
