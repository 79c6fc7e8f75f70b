#pragma once
// School data module: only the configuration row is used by this program (seeded at start-up).
#include <string>
#include "data/ModuloDados.h"

namespace mk {

class TdtmSchool : public ModuloDados {
public:
    TdtmSchool(Connection& conexao, ServicosDados& servicos, RegistroModulos& registro);
    ~TdtmSchool() override;

    // Start-up work: the configuration row of an empty table, then its nationality and birthplace defaults.
    void DataModuleCreate();

    std::string NacionalidadePadrao;   // TX_NACIONALIDADE of the configuration row
    std::string NaturalidadePadrao;    // TX_NATURALIDADE

    static std::vector<DefinicaoDataset> definicoes();
};

}  // namespace mk
