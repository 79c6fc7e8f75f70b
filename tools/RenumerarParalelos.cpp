/*
 * Stages new codes for the parallel-base subscribers and commits them as a separate step. The
 * codes pass from one step to the next through the staging file: renumerar saves them there and
 * efetivar hands the store to the commit. A step that succeeds ends by reading the list again, and
 * the shared running flag stops one step from starting inside another.
 */
#include "tools/RenumerarParalelos.h"

#include <vector>

#include "db/Session.h"
#include "tools/RenumerarAssinantes.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Funcoes.h"

namespace mk {

const char* const RenumerarParalelos::kSql =
    " select  ctr_clientes.id_cliente,  ctr_clientes.cd_cliente as codigo_antigo  from  ctr_clientes  where "
    " ctr_clientes.tp_cadastro = 'P'  order by ctr_clientes.id_cliente ";

RenumerarParalelos::RenumerarParalelos(ToolContext ctx) : Renumeracao(ctx) {}

// Takes no StepGuard of its own: its callers already hold one, and a second would throw.
void RenumerarParalelos::lerLista() {
    BusyCursor cursor(ctx_.ui);
    lista_.close();   // a failed opening leaves the list closed, never stale
    staging_.reload();
    Rows r = lerTabela(ctx_, ZConnection_, kSql);
    abrirListaClientes(r);
}

void RenumerarParalelos::abrir() {
    StepGuard step(running_);
    staging_.setSimulacao(ctx_.session.simulando());
    lerLista();
}

void RenumerarParalelos::renumerar() {
    StepGuard step(running_);
    staging_.setSimulacao(ctx_.session.simulando());
    if (!lista_.active()) erroListaFechada();
    staging_.reload();
    const std::string banco = identidadeBanco(ctx_.session);
    // Must come before setIdentidade, which would make codes staged for another database pass as
    // this one's.
    staging_.exigirBanco(banco);
    staging_.setIdentidade(banco);
    const int total = lista_.rowCount();
    int64_t codigo = 100001;
    // The first code goes to the current row: with index 4 current in a list of 10, that row gets
    // 100001 and the last one 100006.
    const int inicio = lista_.current();
    try {
        for (int i = inicio; i < total; ++i) {
            staging_.setCliente(lista_.value(i, 0).asInteger(), FormatarZeros(codigo, 6));
            ctx_.ui.repaint();
            ctx_.ui.progress(textoProgresso("Renumerando: ", i + 1, total), i + 1, total);
            ++codigo;
            // Not asked after the last row, so a finished run is never reported as cancelled.
            if (i + 1 < total) verificarCancelamento(ctx_.ui, i + 1 - inicio, total - inicio);
        }
    } catch (const Cancelado& c) {
        // the rows staged so far stay staged, and the list shows them
        staging_.save();
        lerLista();
        ctx_.ui.status(linhaCancelado(c.feitos, c.total));
        throw;
    }
    staging_.save();
    lerLista();
}

void RenumerarParalelos::efetivar() {
    StepGuard step(running_);
    efetivarRenumeracao(ctx_, staging_);
    lerLista();
}

}  // namespace mk
