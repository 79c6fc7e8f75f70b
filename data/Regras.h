#pragma once
// Record rules with logic of their own, as plain functions over column values.
// The data modules attach them to their dataset events. Texts are Windows-1252.
#include <string>
#include "util/Currency.h"
#include "util/DateTime.h"

namespace mk::regras {

// ---- Cable ----

// Issue time of a new work order: now with the seconds (and milliseconds) set to zero.
DateTime emissaoOrdem(const DateTime& agora);
// Text of a work-order status: "A" Aguardando, "I" Impressa, "E" Encerrada, "X" Cancelada, else empty.
std::string situacaoOrdem(const std::string& tpSituacao);
// First line of an observation: the first 60 characters, "..." when longer.
std::string primeiraLinhaObservacao(const std::string& observacao);

// ---- Fiscal notes ----

// ICMS of a base at a rate in percent, rounded to cents.
Currency icms(Currency base, double prIcms);
// Description of a CFOP from the digits of its code (5303, 5307); empty for any other.
std::string descricaoCfop(const std::string& cdCfop);

// ---- Customers ----

std::string inscricao(const std::string& txIm, const std::string& txIe);
std::string nomeCompleto(const std::string& txNome, const std::string& txFantasia);
std::string enderecoCompleto(const std::string& txEndereco, int64_t nrNumero, const std::string& txComplemento);
std::string estadoCivil(const std::string& tpEstadoCivil);

// ---- Chart of accounts ----

struct PrefixosGrupo {
    std::string ativo, passivo, receitas, despesas;   // CD_CONTA_ATIVO ... of the configuration row
};
// Group of an account from the first character of its classification ("" when none matches).
std::string grupoConta(const std::string& cdClassificacao, const PrefixosGrupo& prefixos);
// "Título (1.2.03)".
std::string tituloComClassificacao(const std::string& txTitulo, const std::string& cdClassificacao);

// ---- Receivables ----

struct ValoresLiquidacao {
    Currency recebimento, documento, desconto, multa, juros;   // empty amounts as zero
};
// Status of a receivable after posting: "A" or "B"; other statuses are kept.
std::string situacaoRecebimento(const std::string& tpSituacao, const std::string& tpPrioridade,
                                const ValoresLiquidacao& v);

// Whole days from the due date to today (fraction dropped). A null due date counts as no delay.
int64_t diasEntre(const DateTime& hoje, const DateTime& vencimento);

struct CalculoRecebimento {
    int64_t diasAtraso = 0;
    Currency descontoAtual, jurosAtual, multaAtual, devido;
    double prImposto = 2;
    Currency imposto;
};
// Calculated fields of a receivable: weekend rule, daily interest and fine of the configuration row,
// each rounded to the centavo.
CalculoRecebimento calcularRecebimento(const DateTime& hoje, const DateTime& vencimento, Currency documento,
                                       Currency descontoFixo, double prJuros, double prMulta);

struct CalculoDebito {
    int64_t diasAtraso = 0;
    Currency juros, multa, debito;
};
// Calculated fields of a customer's receivables at the view's rates (no weekend rule, no rounding to cents).
CalculoDebito calcularDebito(const DateTime& hoje, const DateTime& vencimento, Currency documento,
                             double taxaJurosDia, double taxaMulta);

// "(words)" of an amount, " negativo)" at the end for a negative one.
std::string extensoRecebimento(Currency valor);
// "(words)" of an amount, plain brackets.
std::string extensoEntreParenteses(Currency valor);

// ---- Payables ----

// Status of a payable after posting: "B" when something was paid, else "A"; other statuses are kept.
std::string situacaoPagamento(const std::string& tpSituacao, Currency vlPagamento);
// Rest of a partial payment (document minus payment, the discount not taken from it), or zero
// when the payment is not partial.
Currency restoPagamentoParcial(Currency documento, Currency desconto, Currency pagamento);
// Description of the paid part of a partial payment.
std::string descricaoPagamentoParcial(const std::string& descricao);
// Next automatic cheque number after the account's last one ("000120" -> "000121"); throws
// ConversionError when the account's number is empty or not a number.
std::string proximoCheque(const std::string& ultimo);

// ---- Receipt terms ----
int64_t limitarParcelasRecebimento(int64_t nrParcelas);   // 0..12
int64_t limitarPrazo(int64_t nrPrazo);                    // not below 0
int64_t limitarDia(int64_t nrDia);                        // 1..31
int64_t limitarParcelasPagamento(int64_t nrParcelas);     // 1..12

}  // namespace mk::regras
