#include "tools/ApagarProtocolos.h"

#include "tools/ToolSupport.h"

namespace mk {

std::string ApagarProtocolos::pergunta(const std::string& protocolo) {
    return "Deseja apagar o protocolo " + protocolo + " ?";
}

bool ApagarProtocolos::apagar(const std::string& protocolo) {
    StepGuard step(running_);
    if (!ctx_.ui.confirm(pergunta(protocolo))) return false;
    if (const auto erro = executarScript(ctx_.session, "DELETE FROM CAB_ATENDIMENTOS WHERE CD_PROTOCOLO = ?",
                                         {protocolo}))
        ctx_.ui.log(linhaErro("apagar o protocolo " + protocolo, *erro));
    else
        ctx_.ui.log(protocolo);
    return true;
}

}  // namespace mk
