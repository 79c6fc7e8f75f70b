/*
 * Fills the missing attendance date of calls in situation E with two updates, and counts the calls
 * without a date before and after them. The two counts feed only the status text; the return value
 * depends on the failure list alone.
 */
#include "tools/AcertarDatasAtendimentos.h"

#include "db/Session.h"
#include "tools/ComandosFixos.h"
#include "tools/ToolSupport.h"
#include "util/Text.h"

namespace mk {

const std::vector<std::string>& AcertarDatasAtendimentos::comandos() {
    // The order sets the priority: the second update sees only rows the first left null, so
    // DT_AGENDAMENTO wins over DT_INICIO. A call with both null stays without a date.
    static const std::vector<std::string> c = {
        "UPDATE CAB_ATENDIMENTOS SET DT_ATENDIMENTO = DT_AGENDAMENTO WHERE DT_ATENDIMENTO IS NULL AND TP_SITUACAO='E' ",
        "UPDATE CAB_ATENDIMENTOS SET DT_ATENDIMENTO = DT_INICIO WHERE DT_ATENDIMENTO IS NULL AND TP_SITUACAO='E' ",
    };
    return c;
}

namespace {

// Finished calls still without attendance date; -1 when they cannot be counted.
int64_t semData(Session& session) {
    // A failed count becomes -1 instead of an exception, so it cannot stop the correction.
    try {
        const Rows r = session.connection().run(
            "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE DT_ATENDIMENTO IS NULL AND TP_SITUACAO = 'E'");
        return r.rows.empty() ? -1 : r.rows[0][0].asInt64();
    } catch (const DbError&) {
        return -1;
    }
}

}  // namespace

bool AcertarDatasAtendimentos::executar() {
    std::vector<FalhaComando> falhas;
    int64_t antes = -1, depois = -1;
    {
        BusyCursor cursor(ctx_.ui);
        antes = semData(ctx_.session);
        falhas = executarComandos(ctx_.session, comandos(), &ctx_.ui, "Acertando as datas: ");
        depois = semData(ctx_.session);
    }
    // With 12 before and 3 after, the status reports 9 received and 3 still without. If either
    // count is -1 the difference would mean nothing, so the status is left alone.
    if (antes >= 0 && depois >= 0)
        ctx_.ui.status(W("Acertar Datas Atendimentos: ") +
                       quantidade(antes - depois, "atendimento recebeu", "atendimentos receberam") +
                       W(" a data de atendimento; ") + quantidade(depois, "continua", "continuam") + " sem data.");
    if (falhas.empty()) return true;
    ctx_.ui.message(BoxKind::Warning, textoComFalhas(W("A correção \"Acertar Datas Atendimentos\""), falhas));
    return false;
}

}  // namespace mk
