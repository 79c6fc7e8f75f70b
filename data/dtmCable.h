#pragma once
// Cable data module: contracts, plans, services, service calls, work orders and the module's
// reference tables, with the start-up filling of the base tables.
#include "data/ModuloDados.h"

namespace mk {

class TdtmCable : public ModuloDados {
public:
    TdtmCable(Connection& conexao, ServicosDados& servicos, RegistroModulos& registro);
    ~TdtmCable() override;

    // Start-up work: call types, areas and services of an empty database, sign-up dates of old
    // contracts, the configuration row (left open).
    void DataModuleCreate();

    // Rules of their own.
    void tblOrdensNewRecord(Dataset& ds);
    void tblOrdensCalcFields(Dataset& ds);
    void tblObservacoesCalcFields(Dataset& ds);

    static std::vector<DefinicaoDataset> definicoes();
};

}  // namespace mk
