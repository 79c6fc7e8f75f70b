#pragma once
// Customer-relationship data module: prospects, contact history of customers, suppliers and
// prospects, their reference tables and the attendants. Only the common record rules apply.
#include "data/ModuloDados.h"

namespace mk {

class TdtmCustomer : public ModuloDados {
public:
    TdtmCustomer(Connection& conexao, ServicosDados& servicos, RegistroModulos& registro);
    ~TdtmCustomer() override;

    static std::vector<DefinicaoDataset> definicoes();
};

}  // namespace mk
