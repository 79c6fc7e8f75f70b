// Environment variables read through an injectable source.
#include <gtest/gtest.h>

#include <cstdlib>

#include "util/Ambiente.h"

// An empty entry reads as unset. The table replaces the process environment instead of adding to
// it, so even PATH is missing when no table is given.
TEST(Ambiente, FixedTableGivesOnlyItsNonEmptyValues)
{
    const mk::Ambiente a = mk::Ambiente::fixo({{"A", "1"}, {"VAZIA", ""}, {"PATH", "/x"}});
    EXPECT_EQ(a.valor("A"), "1");
    EXPECT_EQ(a.valor("VAZIA"), std::nullopt);
    EXPECT_EQ(a.valor("B"), std::nullopt);
    EXPECT_EQ(a.valor("PATH"), "/x");   // not the process's
    EXPECT_EQ(a.valorOuVazio("B"), "");
    EXPECT_EQ(mk::Ambiente::fixo().valor("PATH"), std::nullopt);
}

TEST(Ambiente, DefaultReadsTheProcessEnvironment)
{
    const char* path = std::getenv("PATH");
    // Building a std::string from a null pointer is undefined, so the test stops here.
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(mk::Ambiente().valor("PATH"), std::string(path));
}
