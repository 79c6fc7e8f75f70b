/*
 * Checks that md5Hex returns the digest in upper-case hexadecimal, for the RFC 1321 strings and
 * for arbitrary bytes.
 */
#include <gtest/gtest.h>

#include "util/Md5.h"

namespace {

TEST(Md5, Rfc1321TestSuite) {
    struct Case { const char* text; const char* digest; };
    // MD5 works in 64-byte blocks and appends a marker byte and an 8-byte length. The 62-character
    // text therefore needs a second block for its padding, and the 80-character one for its data.
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(mk::md5Hex(c.text), c.digest) << c.text;
}

TEST(Md5, HashesRawBytes) {
    // Digests computed with an independent MD5 tool over the same bytes.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after a.
    EXPECT_EQ(mk::md5Hex(std::string("a\0b", 3)), "70350F6027BCE3713F6B76473084309B");
    EXPECT_EQ(mk::md5Hex("\xE7"), "9D5A273E0FB6AEBCA825009EE2363E2C");   // single-byte text as is
    EXPECT_EQ(mk::md5Hex(all), "E2C865DB4162BED963BFAA9EF6AC18F0");
}

}  // namespace
