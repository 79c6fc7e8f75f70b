/*
 * Defines the dataset over the school configuration table and loads two default texts from it. The
 * constructor adds the dataset and registers the module without opening the table.
 * DataModuleCreate does that later, and until it runs both texts stay empty.
 */
#include "data/dtmSchool.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mk {

std::vector<DefinicaoDataset> TdtmSchool::definicoes()
{
    return {
        {
            .nome = "tblConfiguracao",
            .tabela = "SCH_CONFIGURACAO",
            .select = "SELECT * FROM SCH_CONFIGURACAO",
            .order = "ORDER BY ID_CONFIGURACAO",
            .chave = "ID_CONFIGURACAO",   // set by the caller: the row is number 1
        },
    };
}

TdtmSchool::TdtmSchool(Connection& conexao, ServicosDados& servicos, RegistroModulos& registro)
    : ModuloDados("dtmSchool", conexao, servicos, registro)
{
    // The loop keeps the returned temporary vector alive, so its elements can be moved from.
    for (DefinicaoDataset& d : definicoes())
        adicionar(std::move(d));
    registro.registrar(*this);
}

TdtmSchool::~TdtmSchool() = default;

void TdtmSchool::DataModuleCreate()
{
    Dataset& cfg = tbl("tblConfiguracao");
    cfg.open();
    if (cfg.isEmpty()) {
        cfg.append();
        cfg.setValue("ID_CONFIGURACAO", 1);
        for (const char* peso : {"NR_PESO_1", "NR_PESO_2", "NR_PESO_3", "NR_PESO_4"})
            cfg.setValue(peso, 1);
        // These values reach only an empty table; changing them leaves an existing row as it is.
        cfg.setValue("NR_MEDIA", 5);
        cfg.setValue("NR_FREQUENCIA", 75);
        cfg.post();
    }
    cfg.first();
    // The defaults are read only where the suite's version has the columns.
    if (!cfg.isEmpty()) {
        // Without the column, the member keeps its earlier value.
        if (cfg.hasField("TX_NACIONALIDADE")) NacionalidadePadrao = cfg.value("TX_NACIONALIDADE").asString();
        if (cfg.hasField("TX_NATURALIDADE")) NaturalidadePadrao = cfg.value("TX_NATURALIDADE").asString();
    }
    cfg.close();
}

}  // namespace mk
