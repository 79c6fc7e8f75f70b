/*
 * Rewrites the protocol numbers of main-base service calls straight in the database, one day at a
 * time. For each day the query is opened again with that day's bounds, its rows are edited and
 * posted in opening order, and the old and new numbers are logged. One query per day makes the
 * record number restart at 1, which is what gives the rank within the day.
 */
#include "tools/RenumerarProtocolos.h"

#include "db/Session.h"
#include "tools/ToolSupport.h"
#include "util/Funcoes.h"

namespace mk {

// ORDER BY decides the rank, and so the number, of a call. Calls of 'P' subscribers are left out
// and take up no rank.
const char* const RenumerarProtocolos::kSql =
    " SELECT CD_PROTOCOLO, TP_CHAMADO, ID_CLIENTE, DT_INICIO, ID_TIPOATENDIMENTO, TP_INSTALACAO "
    " FROM CAB_ATENDIMENTOS  WHERE CAB_ATENDIMENTOS.DT_INICIO >= :DT_DE AND CAB_ATENDIMENTOS.DT_INICIO <= :DT_ATE "
    " AND ID_CLIENTE IN (SELECT ID_CLIENTE FROM CTR_CLIENTES WHERE TP_CADASTRO <> 'P')  ORDER BY DT_INICIO ";

void RenumerarProtocolos::renumerar(const DateTime& dataInicial, const DateTime& dataFinal) {
    StepGuard step(running_);
    ToolUi& ui = ctx_.ui;
    Dataset& q = ctx_.session.qryConsulta();
    const DateTime primeiro = dataInicial.date(), ultimo = dataFinal.date();
    exigirIntervalo("Data Inicial", formatDate(primeiro), "Data Final", formatDate(ultimo), ultimo < primeiro);
    // Both ends count: 1 to 3 March is 3 days.
    const long dias = ultimo < primeiro ? 0 : long(ultimo.dayNumber() - primeiro.dayNumber() + 1);

    long dia = 0;
    for (DateTime d = primeiro; !(ultimo < d); d = d.addDays(1)) {
        ++dia;
        ui.progress("Renumerando: " + formatDate(d), dia, dias);
        ui.repaint();
        q.setSql(kSql);
        q.params().clear();
        q.setParam("DT_DE", d);
        q.setParam("DT_ATE", DateTime::ofDate(d.year, d.month, d.day, 23, 59, 59));
        q.open();
        while (!q.eof()) {
            const DateTime inicio = q.value("DT_INICIO").asDateTime();
            // The third call of 5 March 2024 gets 050320240003.
            const std::string novo = formatDateCompact(inicio, "ddmmyyyy") + FormatarZeros(q.recNo(), 4);
            // Logged before the edit, while CD_PROTOCOLO still holds the old number.
            ui.log(q.value("CD_PROTOCOLO").asString() + " - " + novo + " - " + q.value("TP_CHAMADO").asString() +
                   " - " + q.value("ID_CLIENTE").asString() + " - " + q.value("ID_TIPOATENDIMENTO").asString() +
                   " - " + q.value("TP_INSTALACAO").asString() + " - " +
                   formatDateCompact(inicio, "dd/mm/yy hh:nn:ss"));
            q.edit();
            q.setValue("CD_PROTOCOLO", novo);
            q.post();
            ui.repaint();
            q.next();
        }
        q.close();
        ui.log("------------------------------");
        ui.repaint();
    }
    ui.status("");
}

}  // namespace mk
