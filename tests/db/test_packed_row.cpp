// Rows kept as bytes: every kind of value comes back as it went in, one value can be read alone,
// and empty columns cost a bit each.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "db/PackedRow.h"
#include "util/Errors.h"

using namespace mk;

namespace {

std::vector<Value> amostra() {
    return {
        Value(),
        Value(int64_t{0}),
        Value(int64_t{-1}),
        Value(int64_t{127}),
        Value(int64_t{128}),
        Value(std::numeric_limits<int64_t>::max()),
        Value(std::numeric_limits<int64_t>::min()),
        Value(1.5),
        Value(-0.1),
        Value(1e300),
        Value(Currency::fromRaw(-123456789)),
        Value(Currency::fromRaw(0)),
        Value(std::string()),                                   // empty text is not null
        Value(std::string("S")),
        Value(std::string("AV. S\xC3O JO\xC3O, 12\x00 fim", 22)),  // Windows-1252 and a NUL byte
        Value(std::string(300, 'x')),                           // a length of two bytes
        Value(DateTime::ofDate(2024, 3, 15)),
        Value(DateTime::ofDate(1899, 12, 30, 23, 59, 58, 999)),
        Value(DateTime::ofDate(2024, 2, 29, 0, 0, 0, 1)),
        Value(),
    };
}

TEST(PackedRow, EveryValueComesBackWithItsKind) {
    const std::vector<Value> linha = amostra();
    const std::string p = packed::pack(linha);
    std::vector<Value> volta{Value("lixo")};
    packed::unpack(p, linha.size(), volta);
    ASSERT_EQ(volta.size(), linha.size());
    for (size_t i = 0; i < linha.size(); ++i) {
        EXPECT_EQ(volta[i].kind(), linha[i].kind()) << i;
        EXPECT_TRUE(volta[i] == linha[i]) << i << ": " << linha[i].asString();
        const Value so = packed::at(p, linha.size(), i);
        EXPECT_TRUE(so == linha[i]) << i;
    }
    EXPECT_TRUE(packed::at(p, linha.size(), linha.size()).isNull());
}

TEST(PackedRow, NegativeZeroAndNotANumberKeepTheirBits) {
    const std::vector<Value> linha{Value(-0.0), Value(std::nan(""))};
    std::vector<Value> volta;
    packed::unpack(packed::pack(linha), 2, volta);
    EXPECT_TRUE(std::signbit(volta[0].asFloat()));
    EXPECT_TRUE(std::isnan(volta[1].asFloat()));
}

TEST(PackedRow, EmptyColumnsTakeABitAndShortValuesAFewBytes) {
    // a table of 170 columns with a dozen filled, as most subscriber rows are
    std::vector<Value> linha(170);
    for (size_t i = 0; i < 170; i += 14) linha[i] = Value(std::string("RUA DAS FLORES"));
    linha[1] = Value(int64_t{400000});
    linha[2] = Value(DateTime::ofDate(2024, 3, 15));
    const std::string p = packed::pack(linha);
    // bitmap 22 bytes; 13 texts of 1 + 1 + 14; an integer of 1 + 3; a date of 1 + 2 + 1 + 1
    EXPECT_EQ(p.size(), size_t(22 + 13 * 16 + 4 + 5));
    std::vector<Value> vazia(170);
    EXPECT_EQ(packed::pack(vazia).size(), size_t(22));
    std::vector<Value> volta;
    packed::unpack(p, 170, volta);
    for (size_t i = 0; i < 170; ++i) EXPECT_TRUE(volta[i] == linha[i]) << i;
}

TEST(PackedRow, ARowThatIsCutShortIsAnError) {
    const std::vector<Value> linha{Value(std::string("ABCDEF")), Value(int64_t{5})};
    const std::string p = packed::pack(linha);
    std::vector<Value> volta;
    EXPECT_THROW(packed::unpack(p.substr(0, p.size() - 3), 2, volta), Error);
}

}  // namespace
