/*
 * Writes sequential codes straight into CTR_CLIENTES, using the staging only to fill the list's
 * new-code column. From the list's current row to its end, subscribers get consecutive numbers
 * that start at the one typed in. renumerar() needs an open list and reads it again at the end, so
 * that it shows the codes just written; a cancellation leaves before that reading.
 */
#include "tools/RenumerarNovosAssinantes.h"

#include <algorithm>
#include <vector>

#include "db/Session.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

const char* const RenumerarNovosAssinantes::kSql =
    " select  ctr_clientes.id_cliente,  ctr_clientes.cd_cliente as codigo_antigo  from  ctr_clientes  where "
    " ctr_clientes.tp_cadastro = 'O' and  ctr_clientes.id_cliente >= ?  order by ctr_clientes.id_cliente ";

RenumerarNovosAssinantes::RenumerarNovosAssinantes(ToolContext ctx) : Renumeracao(ctx) {}

void RenumerarNovosAssinantes::lerLista(const std::string& idCliente) {
    BusyCursor cursor(ctx_.ui);
    lista_.close();   // a failed opening leaves the list closed, never stale
    const int64_t limite = inteiroDoCampo(idCliente, W("Código Interno"));
    staging_.reload();
    Rows r = lerTabela(ctx_, ZConnection_, kSql, {Value(static_cast<long long>(limite))});
    abrirListaClientes(r);
}

void RenumerarNovosAssinantes::abrir(const std::string& idCliente) {
    StepGuard step(running_);
    staging_.setSimulacao(ctx_.session.simulando());
    lerLista(idCliente);
}

void RenumerarNovosAssinantes::renumerar(const std::string& codigo, const std::string& idCliente) {
    StepGuard step(running_);
    int64_t contador = 0;
    try {
        contador = StrToInt64(codigo);
    } catch (const ConversionError& e) {
        throw ConversionError(W("Novo Código: ") + e.what());
    }
    if (!lista_.active()) erroListaFechada();
    // the last code written must fit CD_CLIENTE
    const int64_t ultimo = contador + std::max(0, lista_.rowCount() - lista_.current() - 1);
    // With 10 rows, current row 4 and code 500, six rows are due and the last gets 505. Code
    // 9999999999 passes for one row, but for two the last code would need 11 digits, and the call
    // is refused before any update.
    if (contador < 0 || FormatarZeros(ultimo, 6).size() > 10)
        throw ConversionError(W("Novo Código: ") + trim(codigo) +
                              W(" não cabe no código do assinante (até 10 dígitos, sem sinal)."));
    Connection& conn = ctx_.session.connection();
    const int total = lista_.rowCount();
    const int inicio = lista_.current();
    for (int i = inicio; i < total; ++i) {
        // Column 0 is id_cliente, the first column that abrirListaClientes() sets.
        conn.execute("UPDATE CTR_CLIENTES SET CD_CLIENTE = ? WHERE ID_CLIENTE = ?",
                     {FormatarZeros(contador, 6), lista_.value(i, 0)});
        ++contador;
        ctx_.ui.repaint();
        ctx_.ui.progress(textoProgresso("Renumerando: ", i + 1, total), i + 1, total);
        // Counts only the rows of this run: with 10 rows and a start at row 4, the first is 1 of 6
        // here but 5 of 10 in the progress display.
        verificarCancelamento(ctx_.ui, i + 1 - inicio, total - inicio);
    }
    lerLista(idCliente);
}

}  // namespace mk
