/*
 * Takes back a price adjustment by copying each contract's newest history row over the contract
 * and then deleting that row. The outer dataset holds the contracts of the plan and date; the
 * inner one is reopened for each contract. Both are members with fixed SQL, so every run sets
 * their parameters anew and borrows their error handlers. A refusal by the database is logged and
 * counted in recusados_, and the loop goes on.
 */
#include "tools/DesfazerReajuste.h"

#include <optional>

#include "db/Session.h"
#include "tools/Planos.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Currency.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

const char* const DesfazerReajuste::kSqlContratos =
    "SELECT * FROM CAB_CONTRATOS WHERE ID_PLANO = :ID_PLANO AND DT_REAJUSTE = :DT_REAJUSTE ORDER BY ID_CLIENTE";
// Ascending order matters: desfazer calls last() to reach the newest row.
const char* const DesfazerReajuste::kSqlReajustes =
    "SELECT * FROM CAB_CONTRATOS_REAJUSTES WHERE ID_CONTRATO = :ID_CONTRATO ORDER BY DT_REAJUSTE";

DesfazerReajuste::DesfazerReajuste(ToolContext ctx)
    : ctx_(ctx),
      qryContratos_(ctx.session.connection(), "qryContratos"),
      qryReajustes_(ctx.session.connection(), "qryReajustes") {
    qryContratos_.setSql(kSqlContratos);
    qryReajustes_.setSql(kSqlReajustes);
}

int DesfazerReajuste::desfazer(int64_t idPlano, const DateTime& dataReajuste) {
    StepGuard step(running_);
    recusados_ = 0;
    exigirPlano(ctx_.session, idPlano, "escolhido");
    BusyCursor ampulheta(ctx_.ui);
    ToolUi& ui = ctx_.ui;

    // A refused post or delete goes to the connection error handler and is noted in the log.
    std::optional<DbError> falha;
    // Keeps the error for the log line while the session's handler still receives it.
    auto anotar = [&](const DbError& e) {
        falha = e;
        ctx_.session.errorHandler()(e);
    };
    qryContratos_.setErrorHandler(anotar);
    qryReajustes_.setErrorHandler(anotar);
    // The handlers refer to locals of this call, but the datasets outlive it. Declared after those
    // locals, this guard is destroyed before them, and it also works when a cancel or another
    // exception ends the run.
    struct Restore {
        Dataset& a;
        Dataset& b;
        ~Restore() {
            a.close();
            b.close();
            a.setErrorHandler({});
            b.setErrorHandler({});
        }
    } restore{qryContratos_, qryReajustes_};

    Dataset& c = qryContratos_;
    Dataset& h = qryReajustes_;
    c.params().clear();
    c.setParam("ID_PLANO", idPlano);
    c.setParam("DT_REAJUSTE", dataReajuste.date());
    c.open();
    int restaurados = 0;
    const long total = c.recordCount();
    long feitos = 0;
    while (!c.eof()) {
        const std::string cliente = FormatarZeros(c.value("ID_CLIENTE").asInt64(), 6);
        h.params().clear();
        h.setParam("ID_CONTRATO", c.value("ID_CONTRATO"));
        h.open();
        // Without history there is nothing to copy back: the contract is logged and counts as
        // progress, but not as restored.
        if (h.isEmpty()) {
            ui.log(cliente + W(" - Contrato ") + c.value("ID_CONTRATO").asString() +
                   W(" sem histórico de reajuste: não alterado"));
        } else {
            h.last();
            ui.log(cliente + " - Vlr.Anterior: " + formatMoney(h.value("VL_MENSALIDADE").asCurrency()) +
                   " - Vlr.Atual: " + formatMoney(c.value("VL_MENSALIDADE").asCurrency()));
            // DT_REAJUSTE is overwritten too, so a later run for the same date no longer selects
            // this contract, unless the history row carries that very date.
            c.edit();
            c.setValue("DT_BASE", h.value("DT_BASE"));
            c.setValue("DT_REAJUSTE", h.value("DT_REAJUSTE"));
            for (const char* v : {"VL_MENSALIDADE", "VL_ADICIONAL", "VL_DESCONTO"})
                c.setValue(v, h.value(v).asCurrency());
            for (const char* p : {"PR_REAJUSTE", "PR_DESCONTO"}) c.setValue(p, h.value(p).asFloat());
            // Cleared before each write so that an error from an earlier contract is never quoted
            // for this one.
            falha.reset();
            if (!c.post()) {
                ++recusados_;
                // The history row stays: it is the only record of the values before the adjustment.
                ui.log(linhaErro(cliente + W(" - contrato ") + c.value("ID_CONTRATO").asString() +
                                     W(" não restaurado"),
                                 falha ? *falha : DbError({}, {W("não gravado")})));
            } else {
                // Counted once the post is accepted. If the history row then cannot be deleted,
                // the same contract also adds one to recusados_.
                ++restaurados;
                if (c.value("VL_ADICIONAL").asCurrency() > Currency())
                    ui.log(cliente + " - Vlr.Adicional: " + formatMoney(h.value("VL_ADICIONAL").asCurrency()) +
                           " - Vlr.Adicional: " + formatMoney(c.value("VL_ADICIONAL").asCurrency()));
                if (c.value("VL_DESCONTO").asCurrency() > Currency())
                    ui.log(cliente + " - Dsc.Anterior: " + formatMoney(h.value("VL_DESCONTO").asCurrency()) +
                           " - Dsc.Reajustado: " + formatMoney(c.value("VL_DESCONTO").asCurrency()));
                // Read before the deletion, because the log line for a refusal needs it
                // afterwards.
                const std::string item = h.value("ID_ITEM").asString();
                falha.reset();
                if (!h.deleteRecord()) {
                    ++recusados_;
                    ui.log(linhaErro(cliente + W(" - histórico ") + item + W(" não apagado"),
                                     falha ? *falha : DbError({}, {W("não apagado")})));
                }
            }
        }
        h.close();
        ++feitos;
        ui.progress(textoProgresso("Desfazendo o reajuste: ", feitos, total), feitos, total);
        ui.repaint();
        // Checked between contracts, so a cancel never falls between the post of a contract and
        // the deletion of its history row.
        verificarCancelamento(ui, feitos, total);
        c.next();
    }
    ui.log("");
    ui.log("Quantidade: " + std::to_string(restaurados));
    return restaurados;
}

}  // namespace mk
