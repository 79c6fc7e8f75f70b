/*
 * Runs a database backup and relays each of its progress reports to the front end, where the
 * answer given back to the backup says whether to go on; a failure or a cancel sets the closing
 * status and is thrown on to the caller.
 */
#include "tools/FazerBackup.h"

#include "db/Sistema.h"
#include "util/Text.h"

namespace mk {

FazerBackup::FazerBackup(ToolUi& ui, TdtmSistema& sistema)
    : FazerBackup(ui, OrigemBackup{sistema.valores().BancoDados, "SYSDBA", sistema.settings().senhaBanco()},
                  BackupBanco::pastaPadrao(pastaArquivos(sistema.valores()))) {}

FazerBackup::FazerBackup(ToolUi& ui, OrigemBackup origem, std::string pastaPadrao)
    : ui_(ui), origem_(std::move(origem)), pastaPadrao_(std::move(pastaPadrao)) {}

std::string FazerBackup::executar(const std::string& pasta, const std::function<bool()>& cancelado)
{
    struct Rodando {
        bool& r;
        explicit Rodando(bool& b) : r(b) { r = true; }
        ~Rodando() { r = false; }
    } rodando(running_);
    // Cleared at each start, so a cancel left from an earlier run does not stop this one.
    cancelar_ = false;
    std::string ultima;
    auto progresso = [&](const ProgressoBackup& p) {
        // A report without text leaves ultima as it was, so the progress display keeps its last
        // caption.
        if (!p.linha.empty()) {
            ultima = p.linha;
            ui_.log(p.linha);
        }
        ui_.progress(ultima, p.feitas, p.total);
        ui_.repaint();
        return !cancelar_ && !(cancelado && cancelado());
    };
    try {
        std::string arquivo =
            BackupBanco::executar(origem_, pasta.empty() ? pastaPadrao_ : pasta, progresso, DateTime::now());
        ui_.status(W("Backup concluído: ") + arquivo);
        return arquivo;
    } catch (...) {
        ui_.status(W("Backup não concluído"));
        throw;
    }
}

}  // namespace mk
