/*
 * Pins down the formatters that turn text, amounts and dates into fixed-width record fields. Each
 * table pairs an input with the exact characters expected, and the input is printed when a case
 * fails. Widths are strict in both directions: short values are padded and long ones lose their
 * right end.
 */
#include <gtest/gtest.h>

#include "convenio115/Campos.h"
#include "util/Text.h"

using namespace mk;
using namespace mk::conv115;

TEST(Campos, PaddingKeepsTheFirstCharacters)
{
    EXPECT_EQ(PadDireita("abc", 5, ' '), "abc  ");
    EXPECT_EQ(PadDireita("abcdef", 4, ' '), "abcd");
    EXPECT_EQ(PadEsquerda("1", 3, ' '), "  1");
    EXPECT_EQ(PadEsquerda("7", 3, '0'), "007");
    EXPECT_EQ(PadEsquerda("123456", 4, '0'), "1234");   // cut on the right, not the left
    EXPECT_EQ(PadEsquerda("", 2, '0'), "00");
}

TEST(Campos, PlainTextFoldsAccentsAndBlanksTheRest)
{
    struct Caso { std::string entrada, saida; };
    // Folding works byte for byte: the nine characters of the fourth case give nine blanks. Tab
    // and 0x7F are blanked, while CR, LF and 0x08 pass through. The literal is split before "c"
    // because \x7Fc would be read as a single escape.
    const Caso casos[] = {
        {W("São João"), "Sao Joao"},
        {W("ÀÁÂÃÄ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ"), "AAAAA C EEEE IIII N OOOOO UUUU"},
        {W("àáâãä ç èéêë ìíîï ñ òóôõö ùúûü"), "aaaaa c eeee iiii n ooooo uuuu"},
        {W("ÅÆØÝý ÿ º"), std::string(9, ' ')},
        {W("Rua ~ {x}"), "Rua ~ {x}"},
        {"a\tb\x7F" "c", "a b c"},
        {"linha1\r\nlinha2\x08", "linha1\r\nlinha2\x08"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TextoPlano(c.entrada), c.saida) << c.entrada;
}

TEST(Campos, AmountsLoseSignAndAreCutOnTheRight)
{
    struct Caso { Currency v; int decimais, n; const char* esperado; };
    // The amount is scaled by the number of decimals, rounded, padded with zeros and then cut:
    // 2,0005 with three decimals is 2000,5, so 2001.
    const Caso casos[] = {
        {Currency::parse("1234,5"), 2, 12, "000000123450"},
        {Currency::parse("0,5"), 2, 12, "000000000050"},
        {Currency::parse("0"), 2, 12, "000000000000"},
        {Currency::parse("-5,5"), 2, 12, "000000000550"},           // sign lost
        {Currency::parse("12345678901,23"), 2, 12, "123456789012"},  // 13 digits in 12
        {Currency::parse("1234567890,12"), 2, 11, "12345678901"},
        {Currency::parse("10"), 2, 4, "1000"},
        {Currency::parse("100"), 2, 4, "1000"},                      // 10000 cut to 1000
        {Currency::parse("0,005"), 2, 12, "000000000001"},           // half away from zero
        {Currency::parse("0,0049"), 2, 12, "000000000000"},
        {Currency::parse("-0,005"), 2, 12, "000000000001"},
        {Currency::parse("1,5"), 3, 11, "00000001500"},
        {Currency::parse("2,0005"), 3, 12, "000000002001"},
        {Currency::parse("0,65"), 4, 6, "006500"},
        {Currency::parse("2,997"), 4, 11, "00000029970"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Valor(c.v, c.decimais, c.n), c.esperado) << c.v.raw() << " " << c.decimais;

    struct CasoD { double v; int decimais, n; const char* esperado; };
    // The overload for double follows the same steps: 0.0078125 times a million is 7812.5, written
    // as 7813.
    const CasoD duplos[] = {
        {0.0078125, 6, 11, "00000007813"},   // exact tie in binary, rounded away from zero
        {1.5, 6, 11, "00001500000"},
        {-2.25, 6, 11, "00002250000"},
        {0.1, 6, 11, "00000100000"},
        {1000000.0, 6, 11, "10000000000"},   // 13 digits cut to 11
        {0.0, 6, 11, "00000000000"},
        {0.9999996, 6, 11, "00001000000"},
    };
    for (const CasoD& c : duplos)
        EXPECT_EQ(Valor(c.v, c.decimais, c.n), c.esperado) << c.v;
}

TEST(Campos, DateAndUpperCase)
{
    // The time of day is dropped, and a year below 1000 gets a leading zero.
    EXPECT_EQ(Data(DateTime::ofDate(2017, 1, 2, 13, 45)), "20170102");
    EXPECT_EQ(Data(DateTime::ofDate(987, 11, 30)), "09871130");
    EXPECT_EQ(Maiusculas("rj"), "RJ");
    EXPECT_EQ(Maiusculas(W("sé")), W("Sé"));   // only ASCII letters change
}
