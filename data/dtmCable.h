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
    void tblNotasBeforePost(Dataset& ds);       // number of a new note from the month's series
    void tblNotasBeforeDelete(Dataset& ds);     // the note's items first
    void tblNotasCalcFields(Dataset& ds);       // totals, ICMS, CFOP text, authentication code
    void tblNotasItensCalcFields(Dataset& ds);  // ICMS of the line

    // Totals of a note's items (its ID_NOTA bound).
    static const char* const kSqlTotaisNota;

    static std::vector<DefinicaoDataset> definicoes();

private:
    std::string cnpjEmpresa();
};

}  // namespace mk
