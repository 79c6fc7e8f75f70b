/*
 * Checks the message built from a system error number: a Portuguese phrase for common codes, a
 * generic one with the number otherwise, each followed by the system's own text in parentheses.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/ErroSistema.h"
#include "util/Text.h"

namespace mk {
namespace {

TEST(ErroSistemaTest, CommonCodesAreSaidInPortugueseWithTheSystemTextAfter) {
    const struct {
        int codigo;
        const char* texto;
    } casos[] = {
        {ENOENT, "Arquivo ou pasta não encontrado"},
        {ENOTDIR, "Não é uma pasta"},
        {EACCES, "Permissão negada"},
        {ENOSPC, "Não há espaço livre no disco"},
        {EROFS, "O disco só permite leitura"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(erroSistema(c.codigo), W(c.texto) + " (" + std::strerror(c.codigo) + ")");
        // A generic-category error_code carries the same errno value, so both calls must agree.
        EXPECT_EQ(erroSistema(std::error_code(c.codigo, std::generic_category())), erroSistema(c.codigo));
    }
}

TEST(ErroSistemaTest, OtherCodesNameTheirNumber) {
    EXPECT_EQ(erroSistema(EDOM), W("erro do sistema ") + std::to_string(EDOM) + " (" + std::strerror(EDOM) + ")");
}

}  // namespace
}  // namespace mk
