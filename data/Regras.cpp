/*
 * Record and money rules as free functions that take values, return a result and keep no state;
 * today's date is passed in, not read from the clock. Charges on late amounts follow one path:
 * diasEntre counts the days and aplicarPercentual applies a rate exactly, while the two functions
 * built on them differ in how they treat weekends, the due day and rounding. Amounts in words go
 * through a fresh TExtenso on each call.
 */
#include "data/Regras.h"

#include <cmath>
#include <cstdint>

#include "data/Extenso.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk::regras {

DateTime emissaoOrdem(const DateTime& agora) {
    DateTime d = agora;
    d.second = 0;
    d.msec = 0;
    return d;
}

std::string situacaoOrdem(const std::string& tp) {
    if (tp == "A") return "Aguardando";
    if (tp == "I") return "Impressa";
    if (tp == "E") return "Encerrada";
    if (tp == "X") return "Cancelada";
    return {};
}

std::string primeiraLinhaObservacao(const std::string& obs) {
    // Cuts by length alone, whatever line breaks the text has: 61 characters become the first 60
    // and three dots.
    if (obs.size() <= 60) return obs;
    return obs.substr(0, 60) + "...";
}

Currency icms(Currency base, double prIcms) {
    return Arredondar(base * Currency::fromDouble(prIcms) / Currency::fromInt(100));
}

std::string descricaoCfop(const std::string& cdCfop) {
    // Punctuation is dropped first, so "5.303" matches like "5303"; text that yields no number
    // becomes 0 and gets no description.
    const int64_t cfop = StrToInt64Def(SoNumeros(cdCfop), 0);
    if (cfop == 5303) return "Presta\xE7\xE3o de servi\xE7o de comunica\xE7\xE3o a estabelecimento comercial";
    if (cfop == 5307) return "Presta\xE7\xE3o de servi\xE7o de comunica\xE7\xE3o a n\xE3o contribuinte";
    return {};
}

std::string inscricao(const std::string& txIm, const std::string& txIe) {
    return txIm.empty() ? txIe : txIm;
}

namespace {
std::string aparar(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}
}  // namespace

std::string nomeCompleto(const std::string& txNome, const std::string& txFantasia) {
    if (txFantasia.empty()) return txNome;
    return aparar(txNome) + " (" + aparar(txFantasia) + ")";
}

std::string enderecoCompleto(const std::string& txEndereco, int64_t nrNumero, const std::string& txComplemento) {
    if (nrNumero != 0) return txEndereco + " " + std::to_string(nrNumero) + " " + txComplemento;
    return txEndereco + " " + txComplemento;
}

std::string estadoCivil(const std::string& tp) {
    if (tp == "C") return "Casado(a)";
    if (tp == "S") return "Solteiro(a)";
    if (tp == "V") return "Vi\xFAvo(a)";
    if (tp == "D") return "Desquitado(a)";
    if (tp == "O") return "Outros";
    return {};
}

std::string grupoConta(const std::string& cd, const PrefixosGrupo& p) {
    std::string grupo;
    if (cd.empty()) return grupo;
    const std::string primeiro = cd.substr(0, 1);
    // Only one character is compared, so a longer prefix never matches. If two groups share a
    // prefix, the last test wins.
    if (primeiro == p.ativo) grupo = "A";
    if (primeiro == p.passivo) grupo = "P";
    if (primeiro == p.receitas) grupo = "R";
    if (primeiro == p.despesas) grupo = "D";
    return grupo;
}

std::string tituloComClassificacao(const std::string& txTitulo, const std::string& cd) {
    return txTitulo + " (" + cd + ")";
}

std::string situacaoRecebimento(const std::string& tpSituacao, const std::string& tpPrioridade,
                                const ValoresLiquidacao& v) {
    if (tpSituacao != "A" && tpSituacao != "B") return tpSituacao;
    // Positive when more came in than was due. With priority "S", 0,05 either way still settles:
    // for 100,00 due, 99,95 gives "B" and 99,94 gives "A". Otherwise the amounts must be equal, so
    // an overpayment also gives "A".
    const Currency d = v.recebimento - (v.documento - v.desconto + v.multa + v.juros);
    const Currency tolerancia = Currency::fromRaw(500);   // 0,05
    if (tpPrioridade == "S") return (d >= -tolerancia && d <= tolerancia) ? "B" : "A";
    return d == Currency() ? "B" : "A";
}

// Today counts from midnight while the due date keeps its time, and the difference is cut toward
// zero: due on the 8th at 12:00, the 10th gives 1.5 and so 1. Negative results mean not yet due.
int64_t diasEntre(const DateTime& hoje, const DateTime& vencimento) {
    if (vencimento.isNull()) return 0;
    const double fracao = (vencimento.hour * 3600.0 + vencimento.minute * 60.0 + vencimento.second +
                           vencimento.msec / 1000.0) / 86400.0;
    const double dias = double(hoje.date().dayNumber()) - (double(vencimento.dayNumber()) + fracao);
    return int64_t(std::trunc(dias));
}

namespace {
Currency percentual(double pr) { return Currency::fromDouble(pr); }
const Currency kCem = Currency::fromInt(100);

// valor × percentual / 100 × dias, exact, rounded once to the currency's four decimals (half away from zero).
Currency aplicarPercentual(Currency valor, Currency pr, int64_t dias) {
    using i128 = __int128;
    const i128 num = i128(valor.raw()) * pr.raw() * dias;   // 10^-8 reais ×100
    // Both factors carry four decimals and the product eight: 10000 brings it back to four, 100
    // applies the percentage. 100,00 at 0,0333 for 10 days is 1000000 × 333 × 10 / 1000000 = 3330,
    // or 0,3330.
    const i128 den = i128(10000) * 100;
    // The sign is set aside so that negative amounts round the same way as positive ones.
    const bool neg = num < 0;
    const i128 n = neg ? -num : num;
    i128 q = n / den;
    if ((n % den) * 2 >= den) ++q;
    if (q > i128(INT64_MAX)) throw Error(W("Valor fora do intervalo permitido para moeda."));
    return Currency::fromRaw(int64_t(neg ? -q : q));
}
}  // namespace

CalculoRecebimento calcularRecebimento(const DateTime& hoje, const DateTime& vencimento, Currency documento,
                                       Currency descontoFixo, double prJuros, double prMulta) {
    CalculoRecebimento c;
    int64_t dias = diasEntre(hoje, vencimento);
    if (dias > 0 && !vencimento.isNull()) {
        // A weekend due date counts as Monday: due on Saturday, Monday's 2 days become 0 and
        // Tuesday's 3 become 1. On Sunday the result is -1, which the test below takes as not
        // late.
        const int dow = vencimento.dayOfWeek();
        if (dow == 7) dias -= 2;        // Saturday
        else if (dow == 1) dias -= 1;   // Sunday
    }
    c.imposto = documento * Currency::fromInt(2) / kCem;
    if (dias <= 0) {
        c.diasAtraso = 0;
        c.descontoAtual = descontoFixo;
        c.devido = documento - descontoFixo;
        return c;
    }
    c.diasAtraso = dias;
    // Interest and fine are rounded separately before the sum, so devido equals its parts: 100,00
    // at 0,0333 for 10 days with a fine of 2 gives 0,33 and 2,00, hence 102,33.
    c.jurosAtual = Arredondar(aplicarPercentual(documento, percentual(prJuros), dias));
    c.multaAtual = Arredondar(aplicarPercentual(documento, percentual(prMulta), 1));
    c.devido = documento + c.jurosAtual + c.multaAtual;
    return c;
}

CalculoDebito calcularDebito(const DateTime& hoje, const DateTime& vencimento, Currency documento,
                             double taxaJurosDia, double taxaMulta) {
    CalculoDebito c;
    const int64_t dias = diasEntre(hoje, vencimento);
    // Only days before the due date go free: at 0 the interest is zero but the fine is added.
    // Weekends are not deducted here, and results keep four decimals.
    if (dias < 0) {
        c.debito = documento;
        return c;
    }
    c.diasAtraso = dias;
    c.juros = aplicarPercentual(documento, percentual(taxaJurosDia), dias);
    c.multa = aplicarPercentual(documento, percentual(taxaMulta), 1);
    c.debito = documento + c.multa + c.juros;
    return c;
}

namespace {
// Expects an amount that is not negative, since a minus sign would keep TExtenso from spelling it;
// extensoRecebimento negates first.
std::string palavras(Currency valor) {
    TExtenso e = TExtenso::instanciaFinanceiro();
    e.setNumero(formatFixed(valor, 2));
    // "0,00" leaves the words empty.
    return formatFixed(valor, 2) == "0,00" ? std::string() : e.extenso();
}
}  // namespace

std::string extensoRecebimento(Currency valor) {
    if (valor < Currency()) return "(" + palavras(-valor) + " negativo)";
    return "(" + palavras(valor) + ")";
}

std::string extensoEntreParenteses(Currency valor) {
    return "(" + palavras(valor) + ")";
}

std::string situacaoPagamento(const std::string& tpSituacao, Currency vlPagamento) {
    if (tpSituacao != "A" && tpSituacao != "B") return tpSituacao;
    return vlPagamento > Currency() ? "B" : "A";
}

Currency restoPagamentoParcial(Currency documento, Currency desconto, Currency pagamento) {
    // The discount decides whether something is left but is not taken off the rest: for 100,00
    // with a discount of 10,00, paying 50,00 leaves 50,00 and paying 90,00 leaves zero.
    if (pagamento > Currency() && documento > desconto + pagamento) return documento - pagamento;
    return {};
}

std::string descricaoPagamentoParcial(const std::string& descricao) { return "Pgt\xBA.Parc. - " + descricao; }

std::string proximoCheque(const std::string& ultimo) {
    return FormatarZeros(StrToInt64(ultimo) + 1, 6);
}

int64_t limitarParcelasPagamento(int64_t n) { return n > 12 ? 12 : (n < 1 ? 1 : n); }
// Zero is allowed here, while payments have at least 1.
int64_t limitarParcelasRecebimento(int64_t n) { return n > 12 ? 12 : (n < 0 ? 0 : n); }
int64_t limitarPrazo(int64_t n) { return n < 0 ? 0 : n; }
int64_t limitarDia(int64_t n) { return n < 1 ? 1 : (n > 31 ? 31 : n); }

}  // namespace mk::regras
