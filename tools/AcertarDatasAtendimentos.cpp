#include "tools/AcertarDatasAtendimentos.h"

#include "tools/ComandosFixos.h"
#include "tools/ToolSupport.h"
#include "util/Text.h"

namespace mk {

const std::vector<std::string>& AcertarDatasAtendimentos::comandos() {
    static const std::vector<std::string> c = {
        "UPDATE CAB_ATENDIMENTOS SET DT_ATENDIMENTO = DT_AGENDAMENTO WHERE DT_ATENDIMENTO IS NULL AND TP_SITUACAO='E' ",
        "UPDATE CAB_ATENDIMENTOS SET DT_ATENDIMENTO = DT_INICIO WHERE DT_ATENDIMENTO IS NULL AND TP_SITUACAO='E' ",
    };
    return c;
}

bool AcertarDatasAtendimentos::executar() {
    BusyCursor cursor(ctx_.ui);
    const auto falhas = executarComandos(ctx_.session, comandos(), &ctx_.ui);
    if (falhas.empty()) return true;
    ctx_.ui.message(BoxKind::Warning, textoComFalhas(W("Acertar Datas Atendimentos"), falhas));
    return false;
}

}  // namespace mk
