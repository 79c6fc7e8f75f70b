// Record rules with logic of their own, as plain functions (no database).
#include "data/Regras.h"
#include "util/Errors.h"
#include "util/Text.h"

#include <gtest/gtest.h>

namespace {

using mk::Currency;
using mk::DateTime;
namespace regras = mk::regras;

// Amounts are given as text with a decimal comma, so limits as close as 99,95 and 99,9499 are not
// blurred by binary floating point.
Currency R(const char* texto) { return Currency::parse(texto); }

TEST(RegrasCabo, SituacaoDaOrdemEPrimeiraLinha) {
    // The last three cases pin the fallback: an empty, lower-case or unknown letter gives an empty
    // text, not an error.
    const std::pair<const char*, const char*> situacoes[] = {
        {"A", "Aguardando"}, {"I", "Impressa"}, {"E", "Encerrada"}, {"X", "Cancelada"},
        {"", ""}, {"a", ""}, {"Z", ""},
    };
    for (auto [tp, texto] : situacoes) EXPECT_EQ(regras::situacaoOrdem(tp), texto) << tp;

    // The limit is 60 characters: 60 come back unchanged, while 61 become the first 60 plus "...",
    // so the result can be 63 long.
    const std::string sessenta(60, 'x');
    EXPECT_EQ(regras::primeiraLinhaObservacao(sessenta), sessenta);
    EXPECT_EQ(regras::primeiraLinhaObservacao(sessenta + "y"), sessenta + "...");
    EXPECT_EQ(regras::primeiraLinhaObservacao(""), "");

    // Seconds and milliseconds are cut off, not rounded: 9:05:59.999 becomes 9:05:00 and not 9:06.
    const DateTime e = regras::emissaoOrdem(DateTime::ofDate(2024, 3, 15, 9, 5, 59, 999));
    EXPECT_EQ(e, DateTime::ofDate(2024, 3, 15, 9, 5, 0, 0));
}

TEST(RegrasClientes, CamposCalculados) {
    // Outer blanks are trimmed only when there is a second name to join; without one the first
    // name comes back untouched, leading blanks included.
    EXPECT_EQ(regras::nomeCompleto("  Maria Silva", " Bazar "), "Maria Silva (Bazar)");
    EXPECT_EQ(regras::nomeCompleto("  Maria Silva", ""), "  Maria Silva");
    EXPECT_EQ(regras::enderecoCompleto("Rua A", 10, "apto 2"), "Rua A 10 apto 2");
    // A number of 0 counts as no number and takes its separating blank with it, but an empty
    // complement leaves the blank after the number: "Rua A 10 ".
    EXPECT_EQ(regras::enderecoCompleto("Rua A", 0, "apto 2"), "Rua A apto 2");
    EXPECT_EQ(regras::enderecoCompleto("Rua A", 10, ""), "Rua A 10 ");
    // The first registration wins; the second is used only when the first is empty.
    EXPECT_EQ(regras::inscricao("IM-1", "IE-1"), "IM-1");
    EXPECT_EQ(regras::inscricao("", "IE-1"), "IE-1");

    const std::pair<const char*, const char*> civis[] = {
        {"C", "Casado(a)"}, {"S", "Solteiro(a)"}, {"V", "Viúvo(a)"}, {"D", "Desquitado(a)"},
        {"O", "Outros"}, {"", ""}, {"c", ""},
    };
    // The rule returns Windows-1252 text, so it is converted to UTF-8 before the comparison;
    // otherwise "Viúvo(a)" would differ at its accented letter.
    for (auto [tp, texto] : civis) EXPECT_EQ(mk::win1252ToUtf8(regras::estadoCivil(tp)), texto) << tp;
}

TEST(RegrasContas, GrupoPeloPrimeiroCaractere) {
    // The four prefixes stand, in order, for the groups A, P, R and D. Only the first character of
    // the classification is compared, so "4" alone gives D and "5.1" gives no group.
    const regras::PrefixosGrupo p{"1", "2", "3", "4"};
    const std::pair<const char*, const char*> casos[] = {
        {"1.1.01", "A"}, {"2.1", "P"}, {"3.1.05", "R"}, {"4", "D"}, {"5.1", ""}, {"", ""},
    };
    for (auto [cd, grupo] : casos) EXPECT_EQ(regras::grupoConta(cd, p), grupo) << cd;
    // a prefix longer than one character never matches
    EXPECT_EQ(regras::grupoConta("11.2", {"11", "2", "3", "4"}), "");
    // every match sets the group: the last one wins
    EXPECT_EQ(regras::grupoConta("3.1", {"3", "2", "3", "4"}), "R");
    EXPECT_EQ(regras::tituloComClassificacao("Vendas", "3.1.01"), "Vendas (3.1.01)");
}

TEST(RegrasRecebimentos, Liquidacao) {
    struct Caso {
        const char* situacao;
        const char* prioridade;
        const char *recebido, *documento, *desconto, *multa, *juros;
        const char* esperado;
    };
    // The amount due is document - discount + fine + interest, and the received amount is compared
    // with it. Priority "S" accepts a difference of up to 0,05 either way; "N" and an empty
    // priority need the exact amount, which is why 95,01 against 95 stays "A".
    const Caso casos[] = {
        {"A", "S", "99,96", "100", "0", "0", "0", "B"},
        {"A", "N", "99,96", "100", "0", "0", "0", "A"},
        {"A", "S", "100", "100", "0", "0", "0", "B"},
        {"A", "N", "100", "100", "0", "0", "0", "B"},
        {"A", "S", "99,95", "100", "0", "0", "0", "B"},      // the tolerance includes 0,05
        {"A", "S", "99,9499", "100", "0", "0", "0", "A"},
        {"A", "S", "100,05", "100", "0", "0", "0", "B"},
        {"A", "S", "100,0501", "100", "0", "0", "0", "A"},
        {"B", "", "0", "100", "0", "0", "0", "A"},             // a settled one reopens
        {"A", "", "95", "100", "10", "3", "2", "B"},           // 100 - 10 + 3 + 2
        {"A", "", "95,01", "100", "10", "3", "2", "A"},
        {"C", "S", "100", "100", "0", "0", "0", "C"},          // other statuses are left alone
        {"", "N", "100", "100", "0", "0", "0", ""},
    };
    for (const Caso& c : casos) {
        const regras::ValoresLiquidacao v{R(c.recebido), R(c.documento), R(c.desconto), R(c.multa), R(c.juros)};
        EXPECT_EQ(regras::situacaoRecebimento(c.situacao, c.prioridade, v), c.esperado)
            << c.situacao << " " << c.prioridade << " " << c.recebido;
    }
}

TEST(RegrasRecebimentos, AtrasoJurosMultaEDevido) {
    // 2024-03-16 is a Saturday, 2024-03-17 a Sunday.
    struct Caso {
        DateTime hoje, vencimento;
        int64_t dias;
        const char *desconto, *juros, *multa, *devido;
    };
    const DateTime sab = DateTime::ofDate(2024, 3, 16), dom = DateTime::ofDate(2024, 3, 17);
    // 13 March is a Wednesday, so the weekend rule does not come into play for this due date.
    const DateTime qua = DateTime::ofDate(2024, 3, 13);
    // Each case has a face value of 150 and a discount of 5. On time, the discount counts and
    // there is no interest or fine: 150 - 5 = 145. Once late, the discount is lost: one day gives
    // 150 x 0,33 % = 0,495, rounded to 0,50, plus a fine of 3, so 153,50. With a due time of
    // 15:00, midnight of the next day is only nine hours later, which still counts as zero days.
    const Caso casos[] = {
        // due on Saturday: Monday is still on time, Tuesday one day late
        {DateTime::ofDate(2024, 3, 18), sab, 0, "5", "0", "0", "145"},
        {DateTime::ofDate(2024, 3, 19), sab, 1, "0", "0,5", "3", "153,5"},
        // due on Sunday: Monday on time, Tuesday one day late
        {DateTime::ofDate(2024, 3, 18), dom, 0, "5", "0", "0", "145"},
        {DateTime::ofDate(2024, 3, 19), dom, 1, "0", "0,5", "3", "153,5"},
        // a weekday: ten days late, 0,33 % a day and 2 % fine over 150,00
        {DateTime::ofDate(2024, 3, 23), qua, 10, "0", "4,95", "3", "157,95"},
        // not yet due, due today
        {DateTime::ofDate(2024, 3, 10), qua, 0, "5", "0", "0", "145"},
        {qua, qua, 0, "5", "0", "0", "145"},
        // due today in the afternoon: the fraction is dropped
        {qua, DateTime::ofDate(2024, 3, 13, 15, 0), 0, "5", "0", "0", "145"},
        {DateTime::ofDate(2024, 3, 14), DateTime::ofDate(2024, 3, 13, 15, 0), 0, "5", "0", "0", "145"},
        // no due date: no delay
        {qua, DateTime{}, 0, "5", "0", "0", "145"},
    };
    for (const Caso& c : casos) {
        const auto r = regras::calcularRecebimento(c.hoje, c.vencimento, R("150"), R("5"), 0.33, 2);
        SCOPED_TRACE(mk::formatDate(c.hoje) + " / " + mk::formatDateTime(c.vencimento));
        EXPECT_EQ(r.diasAtraso, c.dias);
        EXPECT_EQ(r.descontoAtual, R(c.desconto));
        EXPECT_EQ(r.jurosAtual, R(c.juros));
        EXPECT_EQ(r.multaAtual, R(c.multa));
        EXPECT_EQ(r.devido, R(c.devido));
        // The tax is expected to be the same in every case, late or not: 3 is 2 % of the face
        // value of 150.
        EXPECT_EQ(r.imposto, R("3"));
        EXPECT_EQ(r.prImposto, 2);
    }
    // interest and fine are rounded to the centavo: 33,33 x 1 % = 0,3333 -> 0,33; x 2,5 % = 0,8333 -> 0,83
    const auto r = regras::calcularRecebimento(DateTime::ofDate(2024, 3, 14), qua, R("33,33"), R("0"), 1, 2.5);
    EXPECT_EQ(r.jurosAtual, R("0,33"));
    EXPECT_EQ(r.multaAtual, R("0,83"));
    // One day late, so 33,33 + 0,33 + 0,83, each part already rounded before the sum.
    EXPECT_EQ(r.devido, R("34,49"));
    // rounded once, at the end: 12,34 x 0,33 % x 7 days = 0,285054 -> 0,29 (0,0407 x 7 = 0,2849 would give 0,28)
    const auto u = regras::calcularRecebimento(DateTime::ofDate(2024, 3, 20), qua, R("12,34"), R("0"), 0.33, 0.33);
    EXPECT_EQ(u.diasAtraso, 7);
    EXPECT_EQ(u.jurosAtual, R("0,29"));
    EXPECT_EQ(u.multaAtual, R("0,04"));   // 0,040722
    EXPECT_EQ(u.devido, R("12,67"));
}

TEST(RegrasRecebimentos, DebitoDoCliente) {
    const DateTime venc = DateTime::ofDate(2024, 3, 16);   // Saturday: no weekend rule here
    struct Caso {
        DateTime hoje;
        double juros, multa;
        int64_t dias;
        const char *vJuros, *vMulta, *debito;
    };
    // Before the due date nothing is added, but from the due date itself the fine is charged in
    // full, while interest needs at least one whole day. On 18 March two days have passed: 100 x
    // 0,1 % x 2 = 0,2 of interest and 2 of fine, so 102,2.
    const Caso casos[] = {
        {DateTime::ofDate(2024, 3, 18), 0, 0, 2, "0", "0", "100"},
        {DateTime::ofDate(2024, 3, 18), 0.1, 2, 2, "0,2", "2", "102,2"},
        {venc, 0.1, 2, 0, "0", "2", "102"},                       // zero days: the fine applies
        {DateTime::ofDate(2024, 3, 10), 0.1, 2, 0, "0", "0", "100"},
        {DateTime::ofDate(2024, 3, 19), 0.0333, 0, 3, "0,0999", "0", "100,0999"},  // no rounding to cents
    };
    // one rounding to four decimals, at the end: 12,34 x 0,33 % x 7 = 0,285054
    const auto d = regras::calcularDebito(DateTime::ofDate(2024, 3, 23), venc, R("12,34"), 0.33, 0.33);
    // Rounding each day first would give 0,0407 x 7 = 0,2849 instead of 0,2851.
    EXPECT_EQ(d.juros, R("0,2851"));
    EXPECT_EQ(d.multa, R("0,0407"));
    for (const Caso& c : casos) {
        const auto r = regras::calcularDebito(c.hoje, venc, R("100"), c.juros, c.multa);
        SCOPED_TRACE(mk::formatDate(c.hoje));
        EXPECT_EQ(r.diasAtraso, c.dias);
        EXPECT_EQ(r.juros, R(c.vJuros));
        EXPECT_EQ(r.multa, R(c.vMulta));
        EXPECT_EQ(r.debito, R(c.debito));
    }
}

TEST(RegrasRecebimentos, ValorPorExtenso) {
    // The sign is not spelled in front but added as "negativo" at the end. Zero leaves just the
    // parentheses, and a whole amount keeps the blank that would come before the centavos, as in
    // "(um real )".
    const std::pair<const char*, const char*> casos[] = {
        {"12,50", "(doze reais e cinqüenta centavos)"},
        {"-12,50", "(doze reais e cinqüenta centavos negativo)"},
        {"1", "(um real )"},
        {"0", "()"},
        {"-0,01", "(um centavo negativo)"},
    };
    for (auto [valor, texto] : casos) EXPECT_EQ(mk::win1252ToUtf8(regras::extensoRecebimento(R(valor))), texto) << valor;
}

TEST(RegrasPrazos, Limites) {
    // Receivable instalments are held between 0 and 12, so 0 is a valid count here.
    const std::pair<int64_t, int64_t> parcelas[] = {{15, 12}, {12, 12}, {0, 0}, {-1, 0}, {5, 5}};
    for (auto [v, e] : parcelas) EXPECT_EQ(regras::limitarParcelasRecebimento(v), e) << v;
    // A day of the month is held between 1 and 31, whatever the length of the month.
    const std::pair<int64_t, int64_t> dias[] = {{0, 1}, {-3, 1}, {1, 1}, {31, 31}, {32, 31}, {15, 15}};
    for (auto [v, e] : dias) EXPECT_EQ(regras::limitarDia(v), e) << v;
    EXPECT_EQ(regras::limitarPrazo(-5), 0);
    EXPECT_EQ(regras::limitarPrazo(30), 30);
}

}  // namespace

namespace {

using mk::Currency;
namespace regras = mk::regras;

TEST(RegrasPagamentos, SituacaoRestoECheque) {
    // Unnamed namespaces in one translation unit are the same namespace, so this local R hides the
    // function R declared above; both parse the same way.
    const auto R = [](const char* t) { return Currency::parse(t); };
    // For payments any amount paid settles the document, even 0,01, and zero reopens it; there is
    // no comparison with the amount due as for receivables. Statuses other than "A" and "B" are
    // kept.
    EXPECT_EQ(regras::situacaoPagamento("A", R("0,01")), "B");
    EXPECT_EQ(regras::situacaoPagamento("B", R("0")), "A");
    EXPECT_EQ(regras::situacaoPagamento("C", R("10")), "C");

    struct Caso {
        const char *documento, *desconto, *pago, *resto;
    };
    // The rest is document minus payment and does not go below zero. The discount only decides
    // whether a rest exists: 50 + 250 reaches 300, so nothing is left, but 20 + 250 does not, and
    // the rest is 300 - 250 = 50. Paying nothing leaves no rest either.
    const Caso casos[] = {
        {"300", "0", "100", "200"},
        {"300", "50", "250", "0"},     // discount plus payment cover the document
        {"300", "20", "250", "50"},    // the discount is not taken from the rest
        {"300", "0", "0", "0"},
        {"300", "0", "300", "0"},
        {"300", "0", "400", "0"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(regras::restoPagamentoParcial(R(c.documento), R(c.desconto), R(c.pago)), R(c.resto))
            << c.documento << " " << c.desconto << " " << c.pago;
    EXPECT_EQ(mk::win1252ToUtf8(regras::descricaoPagamentoParcial("Luz")), "Pgtº.Parc. - Luz");

    // The next number is padded with zeros to at least six digits and may grow beyond them: "7"
    // gives "000008" and "999999" gives seven digits. Empty or non-numeric text throws instead of
    // starting a new sequence.
    EXPECT_EQ(regras::proximoCheque("000120"), "000121");
    EXPECT_EQ(regras::proximoCheque("999999"), "1000000");
    EXPECT_EQ(regras::proximoCheque("7"), "000008");
    EXPECT_THROW(regras::proximoCheque(""), mk::ConversionError);
    EXPECT_THROW(regras::proximoCheque("12a"), mk::ConversionError);

    // Unlike receivables, a payment has at least one instalment, so 0 and -1 both become 1.
    const std::pair<int64_t, int64_t> parcelas[] = {{0, 1}, {-1, 1}, {1, 1}, {12, 12}, {13, 12}};
    for (auto [v, e] : parcelas) EXPECT_EQ(regras::limitarParcelasPagamento(v), e) << v;
}

}  // namespace
