/*
 * Merges subscriber rows read from the database with the codes held in staging_ and hands the
 * result to the preview list.
 */
#include "tools/Renumeracao.h"

#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/PackedRow.h"
#include "db/Session.h"
#include "tools/ToolSupport.h"

namespace mk {

Renumeracao::Renumeracao(ToolContext ctx)
    : ctx_(ctx), staging_(ctx.session.values().BancoDados, ctx.session.values().DirDados) {}

// Defined here because destroying the unique_ptr needs the full Connection type, which the header
// only declares.
Renumeracao::~Renumeracao() = default;

void Renumeracao::abrirListaClientes(Rows& r) {
    std::vector<std::string> rows;
    rows.reserve(r.rows.size());
    for (auto& row : r.rows) {
        // Columns go by position: the query must select the identifier first and the old code
        // second.
        const auto novo = staging_.cliente(row[0].asInteger());
        const Value linha[] = {row[0], row[1], novo ? Value(*novo) : Value()};
        rows.push_back(packed::pack(linha, 3));
        // Swapping with an empty vector frees the row's memory at once, which clear() would not
        // do.
        std::vector<Value>().swap(row);
    }
    lista_.open({"id_cliente", "codigo_antigo", "codigo_novo"}, std::move(rows));
    ctx_.ui.status(textoTabelaAberta(lista_.rowCount()));
}

}  // namespace mk
