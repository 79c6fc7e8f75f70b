#pragma once
// Store data module: only the start-up corrections of the store tables are used by this program.
#include "data/ModuloDados.h"

namespace mk {

class TdtmSistema;

class TdtmStore : public ModuloDados {
public:
    TdtmStore(TdtmSistema& sistema, ServicosDados& servicos, RegistroModulos& registro);
    ~TdtmStore() override;

    // Start-up work: the first series, the product types (with the products' type keys) and the
    // corrections of old rows through the script runner.
    void DataModuleCreate();

    static std::vector<DefinicaoDataset> definicoes();

private:
    TdtmSistema& sistema_;
};

}  // namespace mk
