/*
 * Checks a set of small helpers for rounding money, padding, stripping accents, picking digits,
 * replacing text and converting integers. Most tests run a table of inputs and expected results,
 * with rows for the edges such as empty text, zero or negative widths and the limits of 64-bit
 * integers. Accented input goes through mk::W first, because the helpers work on text with one
 * byte per letter.
 */
#include <gtest/gtest.h>

#include <limits>

#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace {

using mk::Currency;

// Both sides are amounts as text, with a comma before the decimals and dots between thousands,
// read by Currency::parse.
struct RoundCase { const char* value; const char* expected; };

// Because 0,005 is added whatever the sign, halves and negative values move upward: 2,345 becomes
// 2,35, while -2,346 becomes -2,341 and is cut to -2,34.
TEST(Funcoes, ArredondarTruncatesAfterAddingHalfACent) {
    const RoundCase cases[] = {
        {"2,345", "2,35"},
        {"2,3449", "2,34"},
        {"-2,345", "-2,34"},       // the half cent is added, then truncated toward zero
        {"-2,346", "-2,34"},
        {"-2,355", "-2,35"},
        {"-2,3551", "-2,35"},
        {"-0,005", "0,00"},
        {"-0,0051", "0,00"},
        {"-0,0151", "-0,01"},
        {"0,005", "0,01"},
        {"0,0049", "0,00"},
        {"0", "0,00"},
        {"1.234,5678", "1.234,57"},
        {"10,00", "10,00"},
        {"99,995", "100,00"},
        {"90.000.000.000.000,0049", "90.000.000.000.000,00"},   // times 100 goes past 64 bits
    };
    for (const auto& c : cases) {
        const Currency r = mk::Arredondar(Currency::parse(c.value));
        EXPECT_EQ(r, Currency::parse(c.expected)) << c.value;
        // The raw value counts ten-thousandths, so an amount in whole cents is a multiple of 100:
        // 2,35 is 23500.
        EXPECT_EQ(r.raw() % 100, 0) << c.value;
    }
}

struct PadCase { const char* text; int width; const char* expected; };

// The result has exactly the requested width: short text gets zeros on the left, long text loses
// its leftmost characters. A width of zero or less gives empty text.
TEST(Funcoes, ZerosEsquerdaPadsAndKeepsRightmost) {
    const PadCase cases[] = {
        {"123", 5, "00123"},
        {"1234567", 5, "34567"},
        {"", 3, "000"},
        {"12 ", 5, "0012 "},       // not trimmed
        {"12345", 5, "12345"},
        {"abc", 0, ""},
        {"abc", -1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mk::ZerosEsquerda(c.text, c.width), c.expected) << c.text;
}

TEST(Funcoes, TirarAcentosReplacesExactlyTheListedLetters) {
    EXPECT_EQ(mk::TirarAcentos(mk::W("AÇÃO")), "ACAO");
    EXPECT_EQ(mk::TirarAcentos(mk::W("São João da Boa Vista - Pará")), "Sao Joao da Boa Vista - Para");
    // Ñ is not among the replaced letters, so it must come through unchanged.
    EXPECT_EQ(mk::TirarAcentos(mk::W("ÑANDU")), mk::W("ÑANDU"));
    EXPECT_EQ(mk::TirarAcentos(mk::W("àáâãä ç èéêë ìíîï òóôõö ùúûü")), "aaaaa c eeee iiii ooooo uuuu");
    EXPECT_EQ(mk::TirarAcentos(mk::W("ÀÁÂÃÄ Ç ÈÉÊË ÌÍÎÏ ÒÓÔÕÖ ÙÚÛÜ")), "AAAAA C EEEE IIII OOOOO UUUU");

    // Every other byte is kept.
    const std::string from = mk::W("ÀÁÂÃÄÇÈÉÊËÌÍÎÏÒÓÔÕÖÙÚÛÜàáâãäçèéêëìíîïòóôõöùúûü");
    const std::string to = "AAAAACEEEEIIIIOOOOOUUUUaaaaaceeeeiiiiooooouuuu";
    // The letters are paired by position, so the loop below may index one string with a position
    // found in the other only if the lengths match.
    ASSERT_EQ(from.size(), to.size());
    for (int b = 0; b < 256; ++b) {
        const std::string in(1, static_cast<char>(b));
        const size_t pos = from.find(in[0]);
        const std::string expected = pos == std::string::npos ? in : std::string(1, to[pos]);
        EXPECT_EQ(mk::TirarAcentos(in), expected) << "byte " << b;
    }
}

TEST(Funcoes, SoNumerosAndSubstituir) {
    EXPECT_EQ(mk::SoNumeros("1.234-5/6"), "123456");
    EXPECT_EQ(mk::SoNumeros("abc"), "");
    EXPECT_EQ(mk::SoNumeros(mk::W("º²³½ 0 9")), "09");   // only ASCII digits

    struct Case { const char* text; const char* oldPart; const char* newPart; const char* expected; };
    // An empty search text changes nothing, and the result is not searched again.
    const Case cases[] = {
        {"abcabc", "b", "XY", "aXYcabc"},      // first occurrence only
        {"abc", "z", "X", "abc"},
        {"abc", "", "X", "abc"},
        {"abc", "B", "X", "abc"},              // case-sensitive
        {"abc", "abc", "", ""},
        {"", "a", "b", ""},
        {"aaa", "aa", "b", "ba"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mk::Substituir(c.text, c.oldPart, c.newPart), c.expected) << c.text << "/" << c.oldPart;
}

TEST(Funcoes, MesDataAndAnoData) {
    // The last second of a year, where a slip to the next day would give month 1 and year 2018.
    const auto d = mk::DateTime::ofDate(2017, 12, 31, 23, 59, 59);
    EXPECT_EQ(mk::MesData(d), 12);
    EXPECT_EQ(mk::AnoData(d), 2017);
    EXPECT_EQ(mk::MesData(mk::DateTime::ofDate(2024, 1, 1)), 1);
}

// The width counts digits without the sign, so -42 at width 5 has six characters. Unlike
// ZerosEsquerda, a number that is too long is kept whole.
TEST(Funcoes, FormatarZeros) {
    EXPECT_EQ(mk::FormatarZeros(42, 6), "000042");
    EXPECT_EQ(mk::FormatarZeros(0, 6), "000000");
    EXPECT_EQ(mk::FormatarZeros(1234567, 6), "1234567");
    EXPECT_EQ(mk::FormatarZeros(-42, 5), "-00042");
    EXPECT_EQ(mk::FormatarZeros(7, 0), "7");
    // The minimum has no positive counterpart in 64 bits, so simply negating it to get its digits
    // would overflow.
    EXPECT_EQ(mk::FormatarZeros(std::numeric_limits<int64_t>::min(), 3), "-9223372036854775808");
}

TEST(Funcoes, StrToInt64AcceptsWholeIntegersOnly) {
    struct Case { const char* text; int64_t value; };
    const Case good[] = {
        {"0", 0}, {"123", 123}, {"-45", -45}, {"+7", 7}, {"  12  ", 12}, {"007", 7},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : good) {
        EXPECT_EQ(mk::StrToInt64(c.text), c.value) << c.text;
        // -1 is not among the expected values, so a wrong use of the default would be noticed.
        EXPECT_EQ(mk::StrToInt64Def(c.text, -1), c.value) << c.text;
    }
    // Inner blanks, decimals and thousands separators are refused, and so are the values one past
    // each 64-bit limit.
    const char* bad[] = {"", "  ", "abc", "12a", "1 2", "1,5", "1.000", "-", "+", "--1",
                         "9223372036854775808", "-9223372036854775809", "99999999999999999999"};
    for (const char* t : bad) {
        EXPECT_THROW(mk::StrToInt64(t), mk::ConversionError) << t;
        EXPECT_EQ(mk::StrToInt64Def(t, 99), 99) << t;
    }
    try {
        mk::StrToInt64("abc");
        FAIL();
    } catch (const mk::ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), mk::W("'abc' não é um valor inteiro válido."));
    }
}

}  // namespace
