// Conversions of database values as the data-access layer does them.
#include <gtest/gtest.h>
#include "db/Value.h"
#include "util/Errors.h"

using namespace mk;

namespace {

// Pins down how a database value turns into text, numbers and dates, and how two values compare.
// Text uses the decimal comma and day-first dates, while numbers are read from text with either
// separator. Text that cannot be converted throws ConversionError, whereas a null reads as zero or
// an empty string.
TEST(Value, TextOfEachKind) {
    struct Row {
        Value v;
        std::string text;
    };
    // Currency holds ten-thousandths, so raw 123400 is 12,34. A date without a time of day prints
    // no time.
    const std::vector<Row> rows = {
        {Value(), ""},
        {Value(42), "42"},
        {Value(-7LL), "-7"},
        {Value(1.5), "1,5"},
        {Value(0.1 + 0.2), "0,3"},
        {Value(100.0), "100"},
        {Value(Currency::fromRaw(-5000)), "-0,5"},
        {Value(Currency::fromRaw(123400)), "12,34"},
        {Value(DateTime::ofDate(2024, 3, 15)), "15/03/2024"},
        {Value(DateTime::ofDate(2024, 3, 15, 9, 5, 0)), "15/03/2024 09:05:00"},
        {Value("abc"), "abc"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.v.asString(), r.text);
    EXPECT_TRUE(Value(DateTime()).isNull());
}

TEST(Value, NumbersFromOtherKinds) {
    EXPECT_EQ(Value("  12 ").asInt64(), 12);
    // Halves round away from zero: 2.5 gives 3, and -1.5 below gives -2.
    EXPECT_EQ(Value(2.5).asInt64(), 3);
    EXPECT_EQ(Value(Currency::fromRaw(-15000)).asInt64(), -2);
    EXPECT_DOUBLE_EQ(Value("1,25").asFloat(), 1.25);
    EXPECT_DOUBLE_EQ(Value("1.25").asFloat(), 1.25);
    EXPECT_EQ(Value(0.12345).asCurrency(), Currency::fromRaw(1235));   // four decimals, rounded
    EXPECT_EQ(Value().asInteger(), 0);
    EXPECT_THROW(Value("doze").asInt64(), ConversionError);
    EXPECT_THROW(Value("1,2,3").asFloat(), ConversionError);
    EXPECT_EQ(Value("15/03/2024").asDateTime(), DateTime::ofDate(2024, 3, 15));
    EXPECT_THROW(Value("31/02/2024").asDateTime(), ConversionError);
}

TEST(Value, LooseComparison) {
    EXPECT_TRUE(Value(1).sameAs(Value(1.0)));
    EXPECT_TRUE(Value(Currency::fromRaw(15000)).sameAs(Value(1.5)));
    EXPECT_TRUE(Value("7").sameAs(Value(7)));
    EXPECT_FALSE(Value("x").sameAs(Value(7)));
    EXPECT_TRUE(Value("Ana").sameAs(Value("ANA"), true));
    EXPECT_FALSE(Value("Ana").sameAs(Value("ANA")));
    EXPECT_TRUE(Value().sameAs(Value()));
    // Null equals null but not the empty string.
    EXPECT_FALSE(Value().sameAs(Value("")));
    // Unlike sameAs, the operator also tells the kinds apart.
    EXPECT_FALSE(Value(1) == Value(1.0));
}

}  // namespace
