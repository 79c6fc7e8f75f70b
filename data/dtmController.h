#pragma once
// Financial and customer data module: customers and their details, chart of accounts, cost centres,
// receivables, customer contracts, indices, receipt terms and forms, suppliers.
#include <optional>
#include "data/Extenso.h"
#include "data/ModuloDados.h"

namespace mk {

class TdtmController : public ModuloDados {
public:
    TdtmController(Connection& conexao, ServicosDados& servicos, RegistroModulos& registro);
    ~TdtmController() override;

    // Amount in words of the calculated fields (reais and centavos).
    TExtenso Extenso = TExtenso::instanciaFinanceiro();
    // Rates of the customer's receivables view (daily interest and fine, percentages); zero here.
    double TaxaJurosDia = 0;
    double TaxaMulta = 0;

    // Rules of their own.
    void tblClientesBeforePost(Dataset& ds);          // address copies
    void contaBeforeDelete(Dataset& ds);              // customers and suppliers: keep the account ...
    void contaAfterDelete(Dataset& ds);               // ... and delete it from the chart of accounts
    void tblClientesCalcFields(Dataset& ds);
    void tblPlanoContasBeforePost(Dataset& ds);       // group of the account
    void tblPlanoContasAfterPost(Dataset& ds);        // the chart-of-accounts views read again
    void tblCentrosCustoAfterPost(Dataset& ds);
    void tblContasReceitasCalcFields(Dataset& ds);
    void tblContasDespesasCalcFields(Dataset& ds);
    void tblRecebimentosBeforePost(Dataset& ds);      // credit date, settlement, origin key
    void tblRecebimentosCalcFields(Dataset& ds);
    void tblClientesRecebimentosCalcFields(Dataset& ds);
    void tblContratosRecebimentosBeforePost(Dataset& ds);
    void tblPrazosRecebimentoParcBeforePost(Dataset& ds);
    void tblPrazosRecebimentoFixoBeforePost(Dataset& ds);

    // Payables and treasury.
    void tblPagamentosBeforePost(Dataset& ds);        // status and partial payment
    void tblPagamentosAfterPost(Dataset& ds);         // the rest of a partial payment
    void tblPagamentosCalcFields(Dataset& ds);
    void tblChequesBeforePost(Dataset& ds);           // automatic cheque number
    void tblChequesCalcFields(Dataset& ds);
    void tblCaixaAfterPost(Dataset& ds);              // balance of the cash account
    void tblBancarioAfterPost(Dataset& ds);           // balance of the bank account
    void tblCaixaCalcFields(Dataset& ds);
    void tblBancarioCalcFields(Dataset& ds);
    void tblPrazosPagamentoParcBeforePost(Dataset& ds);
    void tblPrazosPagamentoFixoBeforePost(Dataset& ds);
    void tblRecebimentosAfterPost(Dataset& ds);       // settlement of a linked payable

    static std::vector<DefinicaoDataset> definicoes();

private:
    Dataset& configuracaoAberta();
    DateTime dataHoje() const;

    Value contaExcluida_;    // ID_PLANOCONTA of the row being deleted

    // The paid part of a partial payment, kept from before its post to just after it.
    struct Resto {
        Currency valor;
        std::vector<std::pair<std::string, Value>> copias;
    };
    std::optional<Resto> resto_;
};

}  // namespace mk
