#include "tools/ApagarProtocolos.h"

#include "db/Session.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Text.h"

namespace mk {

std::string ApagarProtocolos::pergunta(const std::string& protocolo) {
    return "Deseja apagar o protocolo " + protocolo + " ?";
}

std::string ApagarProtocolos::linhaNaoEncontrado(const std::string& protocolo) {
    return protocolo + W(" - nenhum atendimento com este protocolo: nada foi apagado");
}

bool ApagarProtocolos::apagar(const std::string& protocolo) {
    StepGuard step(running_);
    if (!ctx_.ui.confirm(pergunta(protocolo))) return false;
    // A cancel asked for while the question was open stops it before anything is deleted.
    verificarCancelamento(ctx_.ui, 0, 1);
    try {
        const Rows r = ctx_.session.connection().run("DELETE FROM CAB_ATENDIMENTOS WHERE CD_PROTOCOLO = ?", {protocolo});
        // A number that no call has is said so: nothing was deleted.
        ctx_.ui.log(r.affected > 0 ? protocolo : linhaNaoEncontrado(protocolo));
    } catch (const DbError& erro) {
        ctx_.ui.log(linhaErro("apagar o protocolo " + protocolo, erro));
    }
    return true;
}

}  // namespace mk
