/*
 * Declares the store module's two datasets and, at start-up, fills in and corrects old data. The
 * constructor adds each definition to the module before registering it, and DataModuleCreate then
 * finds the datasets by name. It seeds a table only when that table is empty, and gives products
 * the key of each new type. The fixed correction statements come last; their WHERE clauses pick
 * just the rows still holding the old value, so running them again changes nothing already
 * corrected.
 */
#include "data/dtmStore.h"

#include "db/Sistema.h"
#include "util/Text.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mk {

namespace {

struct TipoProduto {
    const char* descricao;                  // UTF-8
    std::vector<const char*> condicoes;     // rows of STR_PRODUTOS that take the new type
};

// Built on the first call and shared afterwards; the types are appended in this order.
const std::vector<TipoProduto>& tiposProduto()
{
    static const std::vector<TipoProduto> t = {
        {"Revenda", {"tp_produto='R'", "tp_produto is null"}},
        {"Fabricado", {"tp_produto='F'"}},
        {"Matéria-Prima", {"tp_produto='M'"}},
        {"Componente", {"tp_produto='C'"}},
        {"Consumo", {"tp_produto='S'"}},
    };
    return t;
}

}  // namespace

std::vector<DefinicaoDataset> TdtmStore::definicoes()
{
    return {
        {
            .nome = "tblSeries",
            .tabela = "STR_SERIES",
            .select = "SELECT * FROM STR_SERIES",
            .order = "ORDER BY CD_SERIE",
            .chave = "ID_SERIE",
            .contador = "STR_SERIES",
        },
        {
            .nome = "tblTipos",
            .tabela = "STR_TIPOS",
            .select = "SELECT * FROM STR_TIPOS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_TIPO",
            .contador = "STR_TIPOS",
        },
    };
}

TdtmStore::TdtmStore(TdtmSistema& sistema, ServicosDados& servicos, RegistroModulos& registro)
    : ModuloDados("dtmStore", sistema.IBODatabase(), servicos, registro), sistema_(sistema)
{
    // The temporary returned by definicoes() lives until the loop ends, so each definition can be
    // moved out of it.
    for (DefinicaoDataset& d : definicoes())
        adicionar(std::move(d));
    registro.registrar(*this);
}

TdtmStore::~TdtmStore() = default;

void TdtmStore::DataModuleCreate()
{
    Dataset& series = tbl("tblSeries");
    series.open();
    if (series.isEmpty()) {
        series.append();
        series.setValue("CD_SERIE", "A-1");
        series.post();
    }
    series.close();

    Dataset& tipos = tbl("tblTipos");
    tipos.open();
    if (tipos.isEmpty()) {
        Dataset& qry = sistema_.qryConsulta();
        for (const TipoProduto& t : tiposProduto()) {
            tipos.append();
            tipos.setValue("TX_DESCRICAO", W(t.descricao));
            if (!tipos.post())
                continue;   // the type was not stored: no product takes its key
            // ID_TIPO is not set before the post, so the key is read back from the row once it is
            // stored.
            const Value id = tipos.value("ID_TIPO");
            for (const char* condicao : t.condicoes) {
                // The condition is one of the constants above and can be joined as text, while the
                // key is bound. Revenda runs two updates with one key: first the 'R' products,
                // then those with no type.
                qry.setSql(std::string("update str_produtos set id_tipo=:ID_TIPO where ") + condicao);
                qry.params().clear();
                qry.setParam("ID_TIPO", id);
                qry.execute();
            }
        }
        // The query belongs to sistema_, so its text and parameter are not left behind for its
        // next use.
        qry.setSql("");
        qry.params().clear();
    }
    tipos.close();

    Script& script = sistema_.IB_Script();
    script.params().clear();
    for (const char* sql : {
             "UPDATE STR_CONFIGURACAO SET TP_APLICACAO = 'C' WHERE TP_APLICACAO IS NULL",
             "UPDATE SIS_CODIGOS SET TX_TABELA = 'STR_ORCAMENTOS' WHERE TX_TABELA = 'STR_ORCAMENTO'",
             "UPDATE SIS_CODIGOS SET TX_TABELA = 'STR_ESTOQUES' WHERE TX_TABELA = 'STR_ESTOQUE'",
             "UPDATE STR_VENDAS SET ID_SERIE=1 WHERE ID_SERIE IS NULL",
             "UPDATE STR_PONTOSVENDA SET TP_VENDA_INICIO = 'B' WHERE TP_VENDA_INICIO IS NULL",
         }) {
        script.setSql(sql);
        script.execute();
    }
}

}  // namespace mk
