#include "tools/RenumerarNovosAssinantes.h"

#include <vector>

#include "db/Session.h"
#include "tools/ToolSupport.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

const char* const RenumerarNovosAssinantes::kSql =
    " select  ctr_clientes.id_cliente,  ctr_clientes.cd_cliente as codigo_antigo  from  ctr_clientes  where "
    " ctr_clientes.tp_cadastro = 'O' and  ctr_clientes.id_cliente >= ?  order by ctr_clientes.id_cliente ";

RenumerarNovosAssinantes::RenumerarNovosAssinantes(ToolContext ctx)
    : ctx_(ctx), staging_(ctx.session.values().BancoDados, ctx.session.values().DirDados) {}

RenumerarNovosAssinantes::~RenumerarNovosAssinantes() = default;

void RenumerarNovosAssinantes::lerLista(const std::string& idCliente) {
    BusyCursor cursor(ctx_.ui);
    lista_.close();   // a failed opening leaves the list closed, never stale
    const int64_t limite = inteiroDoCampo(W("Código Interno"), idCliente);
    staging_.reload();
    const Rows r = lerTabela(ctx_, ZConnection_, kSql, {Value(static_cast<long long>(limite))});
    std::vector<std::vector<Value>> rows;
    rows.reserve(r.rows.size());
    for (const auto& row : r.rows) {
        const auto novo = staging_.cliente(row[0].asInteger());
        rows.push_back({row[0], row[1], novo ? Value(*novo) : Value()});
    }
    lista_.open({"id_cliente", "codigo_antigo", "codigo_novo"}, std::move(rows));
    ctx_.ui.status(textoTabelaAberta(lista_.rowCount()));
}

void RenumerarNovosAssinantes::abrir(const std::string& idCliente) {
    StepGuard step(running_);
    lerLista(idCliente);
}

void RenumerarNovosAssinantes::renumerar(const std::string& codigo, const std::string& idCliente) {
    StepGuard step(running_);
    int64_t contador = inteiroDoCampo(W("Novo Código"), codigo);
    if (!lista_.active()) erroListaFechada();
    Connection& conn = ctx_.session.connection();
    const int total = lista_.rowCount();
    for (int i = lista_.current(); i < total; ++i) {
        conn.execute("UPDATE CTR_CLIENTES SET CD_CLIENTE = ? WHERE ID_CLIENTE = ?",
                     {FormatarZeros(contador, 6), lista_.value(i, 0)});
        ++contador;
        ctx_.ui.repaint();
        ctx_.ui.progress(textoProgresso("Renumerando: ", i + 1, total), i + 1, total);
    }
    lerLista(idCliente);
}

}  // namespace mk
