// The text of the error box for an exception that ended an action.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "db/Connection.h"
#include "db/TextoErro.h"
#include "util/ErroSistema.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {
namespace {

// Checks which text the user sees for an exception, by its type: database errors, file-system
// errors, other system errors and the program's own. Expected texts are built with W and, for the
// system part, with erroSistema from the errno value, so they follow that function's wording. The
// database case feeds the same server lines with different codes, which shows that the code alone
// picks the opening sentence.
TEST(TextoErroTest, DatabaseErrorsStartWithAPortugueseSentenceAndKeepTheServerText) {
    const struct {
        long codigo;
        const char* frase;
    } casos[] = {
        {fbcode::ForeignKey, "O banco de dados recusou a alteração: ela quebraria a ligação entre registros (chave estrangeira)."},
        {fbcode::UniqueKey, "O banco de dados recusou a alteração: o valor já existe."},
        {fbcode::LockConflict, "O banco de dados recusou a alteração: o registro está em uso por outra conexão."},
        {335544569, "O comando no banco de dados falhou."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        // The server lines follow the sentence, each after a carriage return. The last code in the
        // table has no sentence of its own and gets the general one.
        const DbError e({c.codigo}, {"violation of FOREIGN KEY constraint \"R_1\"", "on table \"CTR_CLIENTES\""});
        EXPECT_EQ(textoDoErro(e), W(c.frase) + "\rviolation of FOREIGN KEY constraint \"R_1\"\ron table \"CTR_CLIENTES\"");
    }
}

TEST(TextoErroTest, FileSystemErrorsAreSaidInPortuguese) {
    // filesystem_error derives from system_error, so it has to be recognised first, or the path
    // would be missing from the text.
    const std::filesystem::filesystem_error e("cannot create directory", std::filesystem::path("/tmp/x/y"),
                                              std::make_error_code(std::errc::not_a_directory));
    EXPECT_EQ(textoDoErro(e), W("Não foi possível usar o arquivo /tmp/x/y: ") + erroSistema(ENOTDIR));
    const std::system_error s(std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(textoDoErro(s), W("Erro do sistema: ") + erroSistema(EACCES));
}

TEST(TextoErroTest, TheProgramsOwnErrorsAreShownAsTheyAre) {
    EXPECT_EQ(textoDoErro(Error(W("Escolha o plano."))), W("Escolha o plano."));
}

}  // namespace
}  // namespace mk
