/*
 * Checks how an amount, given as text with a decimal comma, is turned into Portuguese words. The
 * tests set a number or a currency name on a TExtenso and read the text back, which must be up to
 * date after each setter. Accented words built by the class come out in Windows-1252 and are
 * converted before they are compared with the UTF-8 literals here.
 */
#include "data/Extenso.h"
#include "util/Text.h"

#include <gtest/gtest.h>

namespace {

// The pair also serves the tests of the stored number and of single groups, where esperado is not
// a full amount in words.
struct Caso {
    const char* numero;
    const char* esperado;  // UTF-8; a trailing blank is part of the text
};

// Names of the financial module's instance.
const Caso kCasos[] = {
    {"1,00", "um real "},
    {"12,50", "doze reais e cinqüenta centavos"},
    {"1,01", "um real e um centavo"},
    {"0,01", "um centavo"},
    {"0,75", "setenta e cinco centavos"},
    {"0,10", "dez centavos"},
    {"0,05", "cinco centavos"},
    {"101,00", "cento e um reais "},
    {"21,21", "vinte e um reais e vinte e um centavos"},
    {"100,00", "cem reais "},
    {"110,00", "cento e dez reais "},
    {"250,00", "duzentos e cinqüenta reais "},
    {"999,99", "novecentos e noventa e nove reais e noventa e nove centavos"},
    {"13,00", "treze reais "},
    {"3,03", "três reais e três centavos"},
    {"1000,00", "um mil reais "},
    {"1050,00", "um mil e cinqüenta reais "},
    {"2500,00", "dois mil quinhentos reais "},
    {"1001,00", "um mil e um reais "},
    {"1100,00", "um mil cem reais "},
    {"1115,00", "um mil cento e quinze reais "},
    {"10000,00", "dez mil reais "},
    {"100000,00", "cem mil reais "},
    {"999999,99", "novecentos e noventa e nove mil novecentos e noventa e nove reais e noventa e nove centavos"},
    {"5", "cinco reais "},
    {"5,", "cinco reais "},
    {"5,0", "cinco reais "},
    {"5,3", "cinco reais e trinta centavos"},
    {"5,999", "cinco reais e noventa e nove centavos"},
    {"1,019", "um real e um centavo"},
    {"0,019", "um centavo"},
    {"2,00", "dois reais "},
    // Seven digits or more: the amount's own text, then the names.
    {"1234567,50", "1234567,50reais e cinqüenta centavos"},
    {"1000000", "1000000,00reais "},
};

// The "e" after "mil" depends on the last three digits: 1050 gives "um mil e cinqüenta", but 1100
// gives "um mil cem" and 1115 "um mil cento e quinze". Amounts without cents end in a blank, the
// one that otherwise stands before "e".
TEST(Extenso, ValoresPorExtenso) {
    mk::TExtenso e = mk::TExtenso::instanciaFinanceiro();
    for (const Caso& c : kCasos) {
        e.setNumero(c.numero);
        EXPECT_EQ(mk::win1252ToUtf8(e.extenso()), c.esperado) << "numero " << c.numero;
    }
}

TEST(Extenso, NumeroGuardadoNormalizado) {
    // Missing decimals are filled with zeros and surplus ones are cut, not rounded: "5,999" is
    // kept as "5,99", not "6,00".
    const Caso casos[] = {{"5", "5,00"}, {"5,", "5,00"}, {"5,3", "5,30"}, {"5,999", "5,99"}, {"12,50", "12,50"}};
    mk::TExtenso e = mk::TExtenso::instanciaFinanceiro();
    for (const Caso& c : casos) {
        e.setNumero(c.numero);
        EXPECT_EQ(e.numero(), c.esperado) << c.numero;
    }
}

// A zero amount clears the text but does not replace the stored number, so the two no longer match
// afterwards. "0,001" counts as zero because its decimals are cut to two.
TEST(Extenso, ZeroDeixaTextoVazioENumeroAnterior) {
    mk::TExtenso e = mk::TExtenso::instanciaFinanceiro();
    e.setNumero("7,00");
    for (const char* zero : {"0,00", "0", "0,", "0,0", "0,001"}) {
        e.setNumero(zero);
        EXPECT_EQ(e.extenso(), "") << zero;
        EXPECT_EQ(e.numero(), "7,00") << zero;
    }
}

TEST(Extenso, ValoresIniciais) {
    mk::TExtenso nova;
    EXPECT_EQ(nova.numero(), "0,00");
    EXPECT_EQ(nova.moeda(), "Real");
    EXPECT_EQ(nova.pluralMoeda(), "Reais");
    EXPECT_EQ(nova.fracao(), "centavo");
    EXPECT_EQ(nova.pluralFracao(), "centavos");
    EXPECT_EQ(nova.extenso(), "");

    const mk::TExtenso fin = mk::TExtenso::instanciaFinanceiro();
    EXPECT_EQ(fin.numero(), "1,00");
    EXPECT_EQ(fin.moeda(), "real");
    EXPECT_EQ(fin.pluralMoeda(), "reais");
    EXPECT_EQ(fin.extenso(), "um real ");
}

TEST(Extenso, TrocarNomesRecalcula) {
    mk::TExtenso e;
    // Two units and one cent use the plural currency and the singular fraction, the two names
    // changed next; "1,02" below uses the other two.
    e.setNumero("2,01");
    EXPECT_EQ(e.extenso(), "dois Reais e um centavo");
    // The name passes through as the same bytes, so the result is compared without conversion.
    e.setPluralMoeda("dólares");
    EXPECT_EQ(e.extenso(), "dois dólares e um centavo");
    e.setFracao("cent");
    EXPECT_EQ(e.extenso(), "dois dólares e um cent");
    e.setNumero("1,02");
    e.setMoeda("dólar");
    e.setPluralFracao("cents");
    EXPECT_EQ(e.extenso(), "um dólar e dois cents");
}

// A three-digit group with a leading zero brings its own "e": "050" gives "e cinqüenta ", whereas
// "45" and "07" start directly with the number. This is where the "e" of 1050 comes from.
TEST(Extenso, Grupos) {
    const Caso casos[] = {
        {"0", ""},   {"000", ""},         {"7", "sete "},          {"07", "sete "},
        {"10", "dez "}, {"19", "dezenove "}, {"20", "vinte "},       {"45", "quarenta e cinco "},
        {"100", "cem "}, {"101", "cento e um "}, {"050", "e cinqüenta "}, {"300", "trezentos "},
        {"314", "trezentos e quatorze "},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(mk::win1252ToUtf8(mk::TExtenso::grupo(c.numero)), c.esperado) << c.numero;
}

}  // namespace
