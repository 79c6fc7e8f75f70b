// Numbers (and codes) a column cannot hold, typed into the tools: refused before any statement with
// a message naming the field; nothing changes, no database error reaches the handler (whose
// default branch would end the program).
#include <gtest/gtest.h>

#include <functional>

#include "ModulosToolTest.h"
#include "db/Dataset.h"
#include "tools/EnderecosCobranca.h"
#include "tools/Planos.h"
#include "tools/RenumerarNovosAssinantes.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class LimitesNumericosTest : public ModulosToolTest {
protected:
    // A text picture of the customers, one line each, such as "1|000001|" followed by the number.
    // The fixed order makes two pictures equal unless one of these columns, or the set of
    // customers, has changed.
    std::string clientes() {
        std::string t;
        for (const auto& r : query("SELECT ID_CLIENTE, CD_CLIENTE, NR_NUMERO FROM CTR_CLIENTES ORDER BY 1").rows)
            t += r[0].asString() + "|" + r[1].asString() + "|" + r[2].asString() + "\n";
        return t;
    }
};

TEST_F(LimitesNumericosTest, RefusedBeforeTheStatementNamingTheField) {
    cliente(1, "O", "000001");
    cliente(2, "O", "000002");
    struct Caso {
        const char* nome;
        std::function<void()> executar;
        const char* mensagem;   // beginning (UTF-8)
    };
    // The lambdas run only when the loop calls them, and each builds its own object, so no case
    // inherits state from another. -2147483649 and 2147483648 lie just outside the 32-bit range,
    // while the value of twenty digits does not fit 64 bits either.
    const Caso casos[] = {
        {"endereços, final", [&] { EnderecosCobranca(ctx(), registro).verificar("1", "9999999999"); },
         "Código Final: 9999999999 está fora do intervalo aceito"},
        {"endereços, inicial negativo", [&] { EnderecosCobranca(ctx(), registro).ajustar("-2147483649", "5"); },
         "Código Inicial: -2147483649 está fora do intervalo aceito"},
        {"endereços, vinte dígitos", [&] { EnderecosCobranca(ctx(), registro).ajustar("1", "99999999999999999999"); },
         "Código Final: 99999999999999999999 está fora do intervalo aceito"},
        {"endereços, letra", [&] { EnderecosCobranca(ctx(), registro).ajustar("1x", "5"); },
         "Código Inicial: '1x' não é um valor inteiro válido"},
        {"novos, código interno", [&] { RenumerarNovosAssinantes(ctx()).abrir("2147483648"); },
         "Código Interno: 2147483648 está fora do intervalo aceito"},
        {"novos, novo código",
         [&] {
             RenumerarNovosAssinantes t(ctx());
             // Customer 1 exists, so this step passes and the expected message has to come from
             // renumerar. The first code fills the ten characters; the next, 10000000000, would
             // not fit.
             t.abrir("1");
             t.renumerar("9999999999", "1");   // the second code would have eleven digits
         },
         "Novo Código: 9999999999 não cabe no código do assinante"},
        {"código de plano", [&] { idPlanoDoCodigo(*session, "12345678901"); },
         "Valor fora do intervalo aceito pelo banco de dados (parâmetro 1): '12345678901' tem mais de 10 caracteres"},
        {"conjunto de dados",
         [&] {
             // With no input field involved, the message names the parameter by its position
             // instead.
             Dataset notas(session->connection());
             notas.setSql("SELECT * FROM CAB_NOTAS WHERE ID_NOTA = :ID");
             notas.setParam("ID", 9999999999LL);
             notas.open();
         },
         "Valor fora do intervalo aceito pelo banco de dados (parâmetro 1): 9999999999"},
        {"comando direto", [&] { session->connection().execute("UPDATE CTR_CLIENTES SET NR_NUMERO = ?", {int64_t(1) << 40}); },
         "Valor fora do intervalo aceito pelo banco de dados (parâmetro 1): 1099511627776"},
    };
    // Compared again after each case, so a change is reported under the case that made it.
    const std::string antes = clientes();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            c.executar();
            ADD_FAILURE() << "accepted";
        } catch (const DbError& e) {
            // DbError is caught ahead of Error, so an error from the database fails the case
            // whatever its text says.
            ADD_FAILURE() << "reached the server: " << win1252ToUtf8(e.what());
        } catch (const Error& e) {
            // rfind from position 0 can match only at the start, which makes this a prefix test:
            // the message may go on after the expected words. It is converted first because the
            // literals are UTF-8 and what() is Windows-1252.
            EXPECT_EQ(win1252ToUtf8(e.what()).rfind(c.mensagem, 0), 0u) << win1252ToUtf8(e.what());
        }
        EXPECT_TRUE(frontEnd.boxes.empty());
        EXPECT_TRUE(frontEnd.endings.empty());
        EXPECT_EQ(clientes(), antes);
    }
    // the bounds themselves are accepted
    EXPECT_EQ(inteiroDoCampo(" 2147483647", "X"), 2147483647);
    // The minus is applied to 2147483648, which does not fit a 32-bit int, hence the LL.
    EXPECT_EQ(inteiroDoCampo("-2147483648", "X"), -2147483648LL);
    // The same call that refused 9999999999 above takes the whole range from end to end.
    EXPECT_NO_THROW(EnderecosCobranca(ctx(), registro).verificar("-2147483648", "2147483647"));
}

}  // namespace
}  // namespace mk::test
