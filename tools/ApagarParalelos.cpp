/*
 * Deletes the subscribers of type P after first deleting the rows tied to them in other tables.
 * The dependent deletes find their rows through a subselect on CTR_CLIENTES, which is why the
 * subscribers themselves go last. Each statement passes through executarComando, which logs a
 * failure and lets the routine continue, and then through seguir, which counts it and looks for a
 * cancel.
 */
#include "tools/ApagarParalelos.h"

#include "db/Session.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Text.h"

namespace mk {

namespace {

// Evaluated afresh by each statement that embeds it; once the subscribers are gone it yields
// nothing.
const char* const kParalelos = "(SELECT ID_CLIENTE FROM CTR_CLIENTES  WHERE TP_CADASTRO = 'P' )";

// coluna is the column compared with the subscriber ids; CTR_RECEBIMENTOS and CTR_PLANOCONTAS pass
// their own instead of ID_CLIENTE.
std::string apagarPorCliente(const std::string& tabela, const std::string& coluna = "ID_CLIENTE") {
    return "DELETE FROM " + tabela + " WHERE " + coluna + " IN " + kParalelos;
}

}  // namespace

std::string ApagarParalelos::pergunta() {
    return W("Todos os assinantes da base paralela e os registros ligados a eles serão apagados.") + "\r" +
           W("Deseja continuar?");
}

void ApagarParalelos::executarComando(const std::string& sql) {
    if (const auto erro = executarScript(ctx_.session, sql)) {
        ctx_.ui.log(linhaErro(sql, *erro));
        ctx_.ui.repaint();
    }
}

bool ApagarParalelos::executar() {
    StepGuard step(running_);
    if (!ctx_.ui.confirm(pergunta())) return false;
    ToolUi& ui = ctx_.ui;
    auto passo = [&](const std::string& linha) {
        ui.log(linha);
        ui.repaint();
    };
    // A cancel stops the routine between two statements; the constraint removal counts as one
    // even when the schema no longer has the constraint.
    const long total = 10;
    long feitos = 0;
    auto seguir = [&] {
        ui.repaint();
        // The total of 10 must match the calls to seguir: seven deletes, the constraint step, then
        // two more deletes. After the tenth no cancel is looked for, since nothing remains to
        // stop.
        if (++feitos < total) verificarCancelamento(ui, feitos, total);
    };
    auto comando = [&](const std::string& sql) {
        executarComando(sql);
        seguir();
    };

    passo(W("Apagando Ordens de Serviço..."));
    comando(apagarPorCliente("CAB_ORDENS"));
    passo("Apagando Atendimentos...");
    comando(apagarPorCliente("CAB_ATENDIMENTOS"));
    passo("Apagando Recebimentos...");
    comando(apagarPorCliente("CTR_RECEBIMENTOS", "ID_CONTA_DEBITO"));
    passo("Apagando Contratos...");
    // Adjustments are reached through their contract, so they must go while the CAB_CONTRATOS rows
    // still exist.
    comando(std::string("DELETE FROM CAB_CONTRATOS_REAJUSTES WHERE ID_CONTRATO IN "
                        "(SELECT ID_CONTRATO FROM CAB_CONTRATOS WHERE ID_CLIENTE IN ") +
            kParalelos + ")");
    comando(apagarPorCliente("CAB_CONTRATOS"));
    passo(W("Apagando Observações..."));
    comando(apagarPorCliente("CAB_OBSERVACOES"));
    passo("Apagando Cheques...");
    comando(apagarPorCliente("CTR_CLIENTES_CHEQUES"));
    passo("Apagando Assinantes...");
    // The constraint is dropped only while the schema still has it.
    const std::string consulta =
        "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = ? AND RDB$RELATION_NAME = ?";
    // Stays true when the query fails: the drop is then tried anyway, and its own failure would be
    // logged.
    bool existe = true;
    try {
        const Rows r = ctx_.session.connection().run(consulta, {"R_2449", "CTR_CLIENTES"});
        existe = !r.rows.empty() && r.rows[0][0].asInt64() > 0;
    } catch (const DbError& e) {
        ui.log(linhaErro(consulta, e));
    }
    if (existe) {
        comando("ALTER TABLE CTR_CLIENTES DROP CONSTRAINT R_2449");
    } else {
        seguir();
    }
    comando(apagarPorCliente("CTR_PLANOCONTAS", "ID_PLANOCONTA"));
    comando("DELETE FROM CTR_CLIENTES WHERE TP_CADASTRO = 'P' ");
    passo("Fim da Rotina");
    return true;
}

}  // namespace mk
