/*
 * Checks the conversion between Windows-1252 and UTF-8 and the text helpers that work on
 * single-byte text. Tables pin the special characters and malformed input, while loops over all
 * 256 byte values check that conversion and case mapping can be undone. The last test covers
 * trimming and splitting.
 */
#include <gtest/gtest.h>

#include "util/Text.h"

namespace {

// UTF-8 bytes of a code point, built by hand for the checks below.
std::string utf8(char32_t cp) {
    std::string s;
    // The lead byte holds the high bits and each further byte six more: 0xE7 gives 0xC3 (0xC0 | 3)
    // and 0xA7 (0x80 | 0x27).
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(Text, Windows1252HighControlRangeMapsToItsCharacters) {
    struct Case { unsigned char byte; const char* utf8; };
    // Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D. They map to the code
    // points of the same number, so that no byte is lost on the way to UTF-8 and back.
    const Case cases[] = {
        {0x80, "\u20AC"}, {0x82, "\u201A"}, {0x83, "\u0192"}, {0x84, "\u201E"}, {0x85, "\u2026"},
        {0x86, "\u2020"}, {0x87, "\u2021"}, {0x88, "\u02C6"}, {0x89, "\u2030"}, {0x8A, "\u0160"},
        {0x8B, "\u2039"}, {0x8C, "\u0152"}, {0x8E, "\u017D"}, {0x91, "\u2018"}, {0x92, "\u2019"},
        {0x93, "\u201C"}, {0x94, "\u201D"}, {0x95, "\u2022"}, {0x96, "\u2013"}, {0x97, "\u2014"},
        {0x98, "\u02DC"}, {0x99, "\u2122"}, {0x9A, "\u0161"}, {0x9B, "\u203A"}, {0x9C, "\u0153"},
        {0x9E, "\u017E"}, {0x9F, "\u0178"},
        {0x81, "\xC2\x81"}, {0x8D, "\xC2\x8D"}, {0x8F, "\xC2\x8F"}, {0x90, "\xC2\x90"}, {0x9D, "\xC2\x9D"},
        {0xA0, "\u00A0"}, {0xE7, "\u00E7"}, {0xFF, "\u00FF"}, {0x41, "A"},
    };
    for (const auto& c : cases) {
        const std::string b(1, static_cast<char>(c.byte));
        // The cast prints the byte as a number instead of a raw character.
        EXPECT_EQ(mk::win1252ToUtf8(b), c.utf8) << int(c.byte);
        EXPECT_EQ(mk::utf8ToWin1252(c.utf8), b) << int(c.byte);
    }
}

TEST(Text, AllBytesRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string u = mk::win1252ToUtf8(all);
    EXPECT_EQ(mk::utf8ToWin1252(u), all);
    // Latin-1 range is its own code point.
    for (int b = 0xA0; b < 256; ++b)
        EXPECT_EQ(mk::win1252ToUtf8(std::string(1, static_cast<char>(b))), utf8(static_cast<char32_t>(b))) << b;
}

TEST(Text, InvalidOrUnmappableUtf8BecomesQuestionMark) {
    struct Case { const char* in; const char* out; };
    // Some literals are split because a hex escape would take the following b as another digit. A
    // sequence with a valid lead byte gives one question mark for all its bytes, but 0xC0 can
    // never start a character, so it and the byte after it give one each. An ordinary character
    // after a broken sequence is kept.
    const Case cases[] = {
        {"a\xFF" "b", "a?b"},                 // invalid byte
        {"a\x80" "b", "a?b"},                 // stray continuation
        {"a\xC3", "a?"},                      // truncated at the end
        {"a\xC3" "b", "a?b"},                 // truncated before an ASCII byte
        {"\xC0\xAF", "??"},                   // overlong lead bytes
        {"\xE0\x80\xAF", "?"},                // overlong three-byte form
        {"\xED\xA0\x80", "?"},                // surrogate
        {"\u4E2D", "?"},                      // CJK, outside Windows-1252
        {"\xF0\x9F\x98\x80!", "?!"},          // emoji
        {"\xC2\x80", "?"},                    // U+0080 has no Windows-1252 byte (0x80 is the euro)
        {"\u0160\u00E3o", "\x8A\xE3o"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mk::utf8ToWin1252(c.in), c.out) << c.in;
}

TEST(Text, CaseMappingKnowsWindows1252Letters) {
    // ß and µ stay as they are, since Windows-1252 has no capital for them. ÿ (0xFF) pairs with Ÿ
    // (0x9F), so the usual distance of 0x20 between cases does not hold: it would lead to ß
    // (0xDF).
    EXPECT_EQ(mk::upperCase(mk::W("ação é ÿ š œ ž ß µ ÷ abc")), mk::W("AÇÃO É Ÿ Š Œ Ž ß µ ÷ ABC"));
    EXPECT_EQ(mk::lowerCase(mk::W("AÇÃO É Ÿ Š Œ Ž × XYZ")), mk::W("ação é ÿ š œ ž × xyz"));
    // Every letter pair goes both ways.
    for (int b = 0; b < 256; ++b) {
        const std::string s(1, static_cast<char>(b));
        const std::string up = mk::upperCase(s), low = mk::lowerCase(s);
        // Bytes that a mapping leaves alone are skipped; for the others the opposite mapping must
        // give back the original.
        if (up != s) {
            EXPECT_EQ(mk::lowerCase(up), s) << b;
        }
        if (low != s) {
            EXPECT_EQ(mk::upperCase(low), s) << b;
        }
    }
    EXPECT_TRUE(mk::equalsIgnoreCase(mk::W("ATUALIZAÇÃO"), mk::W("Atualização")));
    EXPECT_TRUE(mk::equalsIgnoreCase(mk::W("Situação"), mk::W("SITUAÇÃO")));
    EXPECT_FALSE(mk::equalsIgnoreCase(mk::W("Situacao"), mk::W("Situação")));
    EXPECT_FALSE(mk::equalsIgnoreCase("abc", "abcd"));
    EXPECT_FALSE(mk::equalsIgnoreCase(mk::W("×"), mk::W("÷")));   // 0xD7 and 0xF7 are not a pair
}

TEST(Text, TrimAndSplit) {
    EXPECT_EQ(mk::trim(" \t\r\n a b \r\n\t "), "a b");
    EXPECT_EQ(mk::trim("   "), "");
    EXPECT_EQ(mk::trim("x"), "x");
    EXPECT_EQ(mk::trimRight("  a b \t\r\n"), "  a b");
    EXPECT_EQ(mk::trim("\xA0" "a"), "\xA0" "a");    // no-break space is kept

    struct Case { const char* in; std::vector<std::string> parts; };
    // There is one more part than there are separators, so empty parts at the start, middle and
    // end are kept and empty text gives a single empty part.
    const Case cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;;b", {"a", "", "b"}},
        {";a;", {"", "a", ""}},
        {"", {""}},
        {"abc", {"abc"}},
    };
    for (const auto& c : cases) EXPECT_EQ(mk::split(c.in, ';'), c.parts) << c.in;
    EXPECT_EQ(mk::split("a\tb", '\t'), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
