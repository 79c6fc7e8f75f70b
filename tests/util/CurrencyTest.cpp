/*
 * Pins down the arithmetic and text forms of an amount held as a 64-bit count of ten-thousandths,
 * so raw 12345 is 1.2345. Conversion, products, quotients and formatting round half away from
 * zero, and results that do not fit throw. The tests are mostly tables of inputs and expected
 * results, compared through raw() so that no double blurs the check. The value after << is the
 * input, printed when a row fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "util/Currency.h"
#include "util/Errors.h"

using mk::Currency;

namespace {

struct DoubleCase { double value; int64_t raw; };

// The expected raw is the value times 10000, rounded: 2/3 is 6666.67 units and gives 6667,
// -0.00145 is -14.5 and gives -15, and 0.00004999 is 0.4999 and gives 0.
TEST(Currency, FromDoubleRoundsToFourDecimalsHalfAwayFromZero) {
    const DoubleCase cases[] = {
        {0.0, 0},
        {0.1 + 0.2, 3000},
        {1.0 / 3.0, 3333},
        {2.0 / 3.0, 6667},
        {0.00005, 1},
        {-0.00005, -1},
        {0.00004999, 0},
        {0.00015, 2},           // 0.00015 * 10000 gives 1.4999... in binary
        {-0.00145, -15},
        {0.01275, 128},
        {1.23455, 12346},       // binary value is just below ...55; the decimal text rounds up
        {-1.23455, -12346},
        {2.675, 26750},
        {1234567.891249, 12345678912},
        {-0.5, -5000},
        {123456789.0125, 1234567890125},
    };
    for (const auto& c : cases) EXPECT_EQ(Currency::fromDouble(c.value).raw(), c.raw) << c.value;
}

TEST(Currency, FromDoubleRejectsValuesOutsideTheRange) {
    // 1e15 would need a raw value of 1e19, above the 64-bit limit of about 9.22e18.
    EXPECT_THROW(Currency::fromDouble(1e15), mk::Error);
    // NaN compares false with everything, so a test for too large or too small would not catch it
    // by itself.
    EXPECT_THROW(Currency::fromDouble(std::numeric_limits<double>::quiet_NaN()), mk::Error);
    EXPECT_THROW(Currency::fromDouble(-std::numeric_limits<double>::infinity()), mk::Error);
}

TEST(Currency, SumsAreExactWhereDoublesAreNot) {
    Currency total;
    // Ten times raw 1000 is exactly 10000, while adding the double 0.1 ten times gives
    // 0.9999999999999999.
    for (int i = 0; i < 10; ++i) total += Currency::fromDouble(0.1);
    EXPECT_EQ(total, Currency::fromInt(1));
    EXPECT_EQ((Currency::fromDouble(0.1) + Currency::fromDouble(0.2)).raw(), 3000);
    EXPECT_EQ((Currency::fromInt(1) - Currency::fromDouble(0.9)).raw(), 1000);
    EXPECT_EQ((-Currency::fromRaw(15)).raw(), -15);
    EXPECT_DOUBLE_EQ(Currency::fromRaw(-12345).toDouble(), -1.2345);
    // Truncation goes toward zero: -1.9999 gives -1, where rounding or flooring would give -2.
    EXPECT_EQ(Currency::fromRaw(-19999).truncToInt(), -1);
    EXPECT_EQ(Currency::fromRaw(19999).truncToInt(), 1);
}

struct BinaryCase { int64_t a, b, expected; };

// All three columns are raw, so the result is a * b / 10000: 5 * 5000 is 25000, or 2.5 units, and
// gives 3. The sign does not change the size of the result.
TEST(Currency, MultiplicationRoundsHalfAwayFromZero) {
    const BinaryCase cases[] = {
        {12345, 20000, 24690},                 // 1,2345 * 2 = 2,469
        {5, 5000, 3},                          // 0,0005 * 0,5 = 0,00025 -> 0,0003
        {-5, 5000, -3},
        {5, -5000, -3},
        {-5, -5000, 3},
        {4, 5000, 2},                          // 0,0004 * 0,5 = 0,0002 exactly
        {3, 3333, 1},                          // 0,0003 * 0,3333 = 0,00009999 -> 0,0001
        {1, 4999, 0},                          // 0,00004999 -> 0
        {1000000000000000, 20000, 2000000000000000},   // 100 000 000 000 * 2, needs 128-bit product
        {9000000000000000, 10000, 9000000000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ((Currency::fromRaw(c.a) * Currency::fromRaw(c.b)).raw(), c.expected) << c.a << " * " << c.b;
    // A plain integer is a count and is not scaled, so 12345 * 3 is 37035. As a Currency of raw 3
    // it would give 3.7035 units, rounded to 4.
    EXPECT_EQ((Currency::fromRaw(12345) * int64_t{3}).raw(), 37035);
}

// The result is a * 10000 / b: 20000 over 30000 is 6666.67 and gives 6667, 1 over 20000 is 0.5 and
// gives 1, and 1 over 30000 is 0.33 and gives 0.
TEST(Currency, DivisionRoundsHalfAwayFromZero) {
    const BinaryCase cases[] = {
        {10000, 30000, 3333},                  // 1 / 3
        {20000, 30000, 6667},                  // 2 / 3
        {-20000, 30000, -6667},
        {20000, -30000, -6667},
        {1, 20000, 1},                         // 0,0001 / 2 = 0,00005 -> 0,0001
        {-1, 20000, -1},
        {1, 30000, 0},
        {9000000000000000, 10000, 9000000000000000},   // dividend * 10000 needs 128 bits
        {1000000000000000, 5000, 2000000000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ((Currency::fromRaw(c.a) / Currency::fromRaw(c.b)).raw(), c.expected) << c.a << " / " << c.b;
}

TEST(Currency, OverflowAndDivisionByZeroThrow) {
    EXPECT_THROW(Currency::fromInt(1) / Currency(), mk::Error);
    // Raw value of about 4.6e18. Twice that still fits, three times does not, and dividing by raw
    // 1000, which is 0.1, makes it ten times larger.
    const Currency big = Currency::fromRaw(std::numeric_limits<int64_t>::max() / 2);
    EXPECT_THROW(big * Currency::fromInt(3), mk::Error);
    EXPECT_THROW(big / Currency::fromRaw(1000), mk::Error);
}

struct ParseCase { const char* text; int64_t raw; };

// Dots group thousands and the comma starts the decimals. Either side of the comma may be empty,
// and outer spaces and a plus sign are accepted. 1,99999 is 19999.9 units, so rounding carries
// into the whole part and gives 20000.
TEST(Currency, ParsesRegionalText) {
    const ParseCase cases[] = {
        {"1.234,56", 12345600},
        {"-0,5", -5000},
        {"12", 120000},
        {"0,0001", 1},
        {"0,00005", 1},                        // more than four decimals: rounded
        {"-0,00005", -1},
        {"0,00004", 0},
        {"1,99999", 20000},
        {"  +3,5 ", 35000},
        {"1234,5", 12345000},
        {"12.345.678,9", 123456789000},
        {",5", 5000},
        {"7,", 70000},
        {"-0", 0},
        {"00012", 120000},
        {"922.337.203.685,4775", 9223372036854775},
    };
    for (const auto& c : cases) EXPECT_EQ(Currency::parse(c.text).raw(), c.raw) << c.text;
}

// Once a dot appears, the first group has one to three digits and each later one exactly three, so
// 1.2 and 1234.567 both fail. Refusing 1.2 avoids reading a decimal point as a thousands mark.
TEST(Currency, RejectsTextThatIsNotAnAmount) {
    const char* bad[] = {"", " ", "abc", "1,2,3", "1.2", "12.34,5", "1234.567", "1..234", ".123",
                         "1.234.", "-", ",", "1,5a", "1 000", "--1", "1e3", "R$ 10"};
    for (const char* t : bad) EXPECT_THROW(Currency::parse(t), mk::ConversionError) << t;
    // EXPECT_THROW does not check the message, so the exception is caught by hand, and FAIL
    // reports the case where nothing is thrown.
    try {
        Currency::parse("abc");
        FAIL();
    } catch (const mk::ConversionError& e) {
        // The accents are single Windows-1252 bytes, not UTF-8. A hex escape takes in every hex
        // digit that follows, so the next character must not be one.
        EXPECT_EQ(std::string(e.what()), "'abc' n\xE3o \xE9 um valor de ponto flutuante v\xE1lido.");
    }
    // Well-formed digits, but the raw value would be about 1e21, so this is a range error and only
    // the general mk::Error is asked for.
    EXPECT_THROW(Currency::parse("99999999999999999"), mk::Error);
}

struct FormatCase { int64_t raw; const char* money; const char* fixed2; const char* fixed0; const char* fixed4; };

// Every text is rounded from the raw value: 9999950 is 999,9950 and carries to 1.000,00. A minus
// sign goes when rounding leaves zero, so -49 is 0,00 with two decimals but -0,0049 with four. The
// smallest int64 is included because its positive counterpart does not fit in the type.
TEST(Currency, FormatsWithDecimalCommaAndThousandsDot) {
    const FormatCase cases[] = {
        {0, "0,00", "0,00", "0", "0,0000"},
        {12345600, "1.234,56", "1234,56", "1235", "1234,5600"},
        {-5000, "-0,50", "-0,50", "-1", "-0,5000"},
        {50, "0,01", "0,01", "0", "0,0050"},            // 0,005 rounds away from zero
        {-50, "-0,01", "-0,01", "0", "-0,0050"},
        {49, "0,00", "0,00", "0", "0,0049"},
        {-49, "0,00", "0,00", "0", "-0,0049"},           // no "-0,00"
        {9999950, "1.000,00", "1000,00", "1000", "999,9950"},
        {1234567890123400, "123.456.789.012,34", "123456789012,34", "123456789012", "123456789012,3400"},
        {-9999999999, "-1.000.000,00", "-1000000,00", "-1000000", "-999999,9999"},
        {1000000, "100,00", "100,00", "100", "100,0000"},
        {10000000, "1.000,00", "1000,00", "1000", "1000,0000"},
        {std::numeric_limits<int64_t>::min(), "-922.337.203.685.477,58", "-922337203685477,58",
         "-922337203685478", "-922337203685477,5808"},
    };
    for (const auto& c : cases) {
        const Currency v = Currency::fromRaw(c.raw);
        EXPECT_EQ(mk::formatMoney(v), c.money) << c.raw;
        EXPECT_EQ(mk::formatFixed(v, 2), c.fixed2) << c.raw;
        EXPECT_EQ(mk::formatFixed(v, 0), c.fixed0) << c.raw;
        EXPECT_EQ(mk::formatFixed(v, 4), c.fixed4) << c.raw;
    }
    // Decimals beyond the four stored are filled with zeros.
    EXPECT_EQ(mk::formatFixed(Currency::fromRaw(12345), 6), "1,234500");
}

// Holds only for texts already in formatMoney's own form: 12 would come back as 12,00.
TEST(Currency, ParseAndFormatRoundTrip) {
    for (const char* t : {"0,00", "1.234,56", "-0,01", "999.999.999,99", "-12,30"})
        EXPECT_EQ(mk::formatMoney(Currency::parse(t)), t);
}

struct PercentCase { double fraction; const char* text; };

// The fraction is multiplied by 100 and shown with two decimals: 37/300 is 12.333 percent and
// gives 12,33%. Unlike formatMoney there is no thousands dot, so 12.5 gives 1250,00%, and a
// negative that rounds to zero loses its sign.
TEST(Currency, FormatsPercentages) {
    const PercentCase cases[] = {
        {0.1234, "12,34%"},
        {0.0, "0,00%"},
        {1.0, "100,00%"},
        {0.5, "50,00%"},
        {1.0 / 3.0, "33,33%"},
        {2.0 / 3.0, "66,67%"},
        {0.12345, "12,35%"},                   // half away from zero on the decimal value
        {-0.12345, "-12,35%"},
        {0.00004, "0,00%"},
        {-0.00004, "0,00%"},
        {12.5, "1250,00%"},
        {37.0 / 300.0, "12,33%"},
    };
    for (const auto& c : cases) EXPECT_EQ(mk::formatPercent(c.fraction), c.text) << c.fraction;
}

}  // namespace
