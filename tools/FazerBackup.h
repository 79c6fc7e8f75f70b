#pragma once
// "Fazer Backup do Banco de Dados": a backup of the database in use into a folder of this
// computer, its progress lines in the front end's log, and a cancel request.
#include <functional>
#include <string>

#include "db/Backup.h"
#include "tools/ToolUi.h"

namespace mk {

class TdtmSistema;

class FazerBackup {
public:
    // The database in use, user SYSDBA with the program's database password; the default folder
    // is "backup" beside sistema.ini.
    FazerBackup(ToolUi& ui, TdtmSistema& sistema);
    FazerBackup(ToolUi& ui, OrigemBackup origem, std::string pastaPadrao);

    const std::string& pastaPadrao() const { return pastaPadrao_; }
    // Runs the backup into pasta (empty: the default folder) and returns the file written.
    // Throws as BackupBanco::executar (BackupCancelado after cancelar() or when cancelado says so).
    std::string executar(const std::string& pasta, const std::function<bool()>& cancelado = {});
    void cancelar() { cancelar_ = true; }
    bool running() const { return running_; }

private:
    ToolUi& ui_;
    OrigemBackup origem_;
    std::string pastaPadrao_;
    bool cancelar_ = false;
    bool running_ = false;
};

}  // namespace mk
