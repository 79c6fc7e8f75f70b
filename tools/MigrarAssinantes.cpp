/*
 * Runs two passes over CTR_CLIENTES: one UPDATE sets TP_CADASTRO to 'O' by the end date of the
 * service calls, then a loop posts a new CD_CLIENTE for each subscriber in that state. The second
 * query opens after the UPDATE so that it includes the rows just changed, and it runs even when
 * the UPDATE failed. Rows are posted one at a time, so a refused one is counted and logged while
 * the rest go on.
 */
#include "tools/MigrarAssinantes.h"

#include <optional>

#include "db/Session.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

const char* const MigrarAssinantes::kSqlMigrar =
    " UPDATE CTR_CLIENTES SET TP_CADASTRO='O'  WHERE ID_CLIENTE >= 100000  AND ID_CLIENTE IN "
    " (SELECT ID_CLIENTE FROM CAB_ATENDIMENTOS  WHERE DT_TERMINO >= ?  AND DT_TERMINO <= ? "
    " GROUP BY ID_CLIENTE) ";

const char* const MigrarAssinantes::kSqlAssinantes =
    " SELECT * FROM CTR_CLIENTES  WHERE TP_CADASTRO='O'  AND ID_CLIENTE >= 100000 ";

void MigrarAssinantes::iniciar() {
    StepGuard step(running_);
    ToolUi& ui = ctx_.ui;
    auto linha = [&](const std::string& texto) {
        ui.log(texto);
        ui.repaint();
    };

    linha("Migrando assinantes com atendimentos...");
    if (const auto erro = executarScript(ctx_.session, kSqlMigrar,
                                         {DateTime::ofDate(2008, 11, 1, 0, 0, 0),
                                          DateTime::ofDate(2008, 12, 31, 23, 59, 59)}))
        linha(linhaErro("migrar os assinantes", *erro));

    linha("Renumerando os assinantes...");
    Dataset& q = ctx_.session.qryConsulta();
    // The failure of a row is reported by the connection error handler and noted in the log.
    std::optional<DbError> falha;
    q.setErrorHandler([&](const DbError& e) {
        falha = e;
        ctx_.session.errorHandler()(e);
    });
    // Also runs when a cancellation throws: the handler refers to locals of this method and must
    // be off the session's dataset before they die.
    struct Restore {
        Dataset& q;
        ~Restore() { q.setErrorHandler({}); }
    } restore{q};

    q.setSql(kSqlAssinantes);
    q.params().clear();
    q.open();
    long renumerados = 0, recusados = 0;
    const long total = q.recordCount();
    long feitos = 0;
    while (!q.eof()) {
        const int64_t id = q.value("ID_CLIENTE").asInt64();
        // Identifier 100123 gives 000123; kSqlAssinantes starts at 100000, so the difference is
        // never negative.
        const std::string codigo = FormatarZeros(id - 100000, 6);
        // Cleared for each row, or a refusal that brings no error of its own would be logged with
        // an earlier row's error.
        falha.reset();
        q.edit();
        q.setValue("CD_CLIENTE", codigo);
        if (q.post()) {
            ++renumerados;
            linha(FormatarZeros(id, 6) + " -> " + q.value("CD_CLIENTE").asString());
        } else {
            ++recusados;
            linha(linhaErro(FormatarZeros(id, 6) + " -> " + codigo,
                            falha ? *falha : DbError({}, {W("não gravado")})));
        }
        ui.progress(textoProgresso("Renumerando: ", feitos + 1, total), feitos + 1, total);
        ui.repaint();
        // The dataset is closed by hand here because Restore only clears the handler.
        if (ui.cancelado()) {
            q.close();
            verificarCancelamento(ui, ++feitos, total);
        }
        ++feitos;
        q.next();
    }
    q.close();
    linha(W("Fim da operação..."));
    std::string fim = W("Migração concluída: ") + quantidade(renumerados, "assinante renumerado", "assinantes renumerados");
    if (recusados > 0) fim += ", " + quantidade(recusados, "recusado", "recusados");
    ui.status(fim + ".");
}

}  // namespace mk
