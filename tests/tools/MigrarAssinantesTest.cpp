/*
 * Checks the two passes of MigrarAssinantes and the log they write. The first turns subscribers of
 * type P into type O when they have a call finished in November or December 2008; the second gives
 * those of type O a code made from their identifier. The order counts, since a subscriber moved by
 * the first pass is renumbered by the second in the same run. Identifiers below 100000 are left
 * alone by both.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ToolTestSupport.h"
#include "tools/MigrarAssinantes.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class MigrarAssinantesTest : public ToolTest {
protected:
    // The first date is the same for each call and lies outside the period, so only the finish
    // time can make the outcomes differ.
    void chamadoTerminado(int id, int idCliente, const DateTime& termino) {
        atendimento(id, idCliente, DateTime::ofDate(2008, 10, 1), "P" + std::to_string(id), termino);
    }
    std::string cadastro(int id) {
        return scalar("SELECT TP_CADASTRO FROM CTR_CLIENTES WHERE ID_CLIENTE = ?", {id}).asString();
    }
};

TEST_F(MigrarAssinantesTest, CallsFinishedInTheFixedPeriodMoveSubscribersAndCodesFollowIdentifiers) {
    // The starting codes are not numeric, so one left untouched cannot be mistaken for one the
    // tool wrote.
    cliente(100123, "P", "X1");
    chamadoTerminado(1, 100123, DateTime::ofDate(2008, 12, 31, 23, 59, 59));   // last second: in
    cliente(100124, "P", "X2");
    chamadoTerminado(2, 100124, DateTime::ofDate(2009, 1, 1));                 // next day: out
    cliente(100125, "P", "X3");
    chamadoTerminado(3, 100125, DateTime::ofDate(2008, 11, 10, 9));
    chamadoTerminado(4, 100125, DateTime::ofDate(2008, 11, 20, 9));           // two calls: once
    cliente(100126, "P", "X4");
    chamadoTerminado(5, 100126, DateTime::ofDate(2008, 11, 1));                // first second: in
    cliente(100127, "P", "X5");
    chamadoTerminado(6, 100127, DateTime::ofDate(2008, 10, 31, 23, 59, 59));   // out
    cliente(100000, "O", "X6");                                                // no call: code only
    cliente(99999, "P", "X7");
    chamadoTerminado(7, 99999, DateTime::ofDate(2008, 12, 1));                 // below the range
    // Already of type O, so it shows that the lower limit holds for the renumbering too, not just
    // for the migration.
    cliente(99998, "O", "X8");

    MigrarAssinantes tool(ctx());
    tool.iniciar();

    EXPECT_EQ(cadastro(100123), "O");
    EXPECT_EQ(cadastro(100124), "P");
    EXPECT_EQ(cadastro(100125), "O");
    EXPECT_EQ(cadastro(100126), "O");
    EXPECT_EQ(cadastro(100127), "P");
    EXPECT_EQ(cadastro(99999), "P");
    // The code is the identifier less 100000, padded to six digits: 100123 gives 123, then
    // "000123".
    EXPECT_EQ(codigoCliente(100123), "000123");
    EXPECT_EQ(codigoCliente(100125), "000125");
    EXPECT_EQ(codigoCliente(100126), "000126");
    EXPECT_EQ(codigoCliente(100000), "000000");
    EXPECT_EQ(codigoCliente(100124), "X2");
    EXPECT_EQ(codigoCliente(99999), "X7");
    EXPECT_EQ(codigoCliente(99998), "X8");

    // Two headings, four renumbered subscribers and the closing line.
    ASSERT_EQ(ui.logs.size(), 7u);
    EXPECT_EQ(ui.logs[0], "Migrando assinantes com atendimentos...");
    EXPECT_EQ(ui.logs[1], "Renumerando os assinantes...");
    // Takes off the headings and the closing line, then sorts, so the test does not depend on the
    // order in which subscribers are visited.
    std::vector<std::string> linhas(ui.logs.begin() + 2, ui.logs.end() - 1);
    std::sort(linhas.begin(), linhas.end());
    EXPECT_EQ(linhas, (std::vector<std::string>{"100000 -> 000000", "100123 -> 000123", "100125 -> 000125",
                                                "100126 -> 000126"}));
    EXPECT_EQ(ui.logs.back(), W("Fim da operação..."));
    ASSERT_FALSE(ui.statuses.empty());
    // Four: the three moved in this run and 100000, which was of type O before it.
    EXPECT_EQ(ui.statuses.back(), W("Migração concluída: 4 assinantes renumerados."));
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(MigrarAssinantesTest, FailuresOfTheMigrationAndOfARowAreLoggedAndTheRunGoesOn) {
    cliente(100125, "P", "X3");
    chamadoTerminado(3, 100125, DateTime::ofDate(2008, 11, 10, 9));
    cliente(100000, "O", "X6");
    cliente(100200, "O", "X9");
    MigrarAssinantes tool(ctx());
    // The row goes to the connection error handler; the migration statement does not.
    comLinhaTravada("UPDATE CTR_CLIENTES SET TX_NOME = 'EM USO' WHERE ID_CLIENTE IN (100125, 100000)",
                    [&] { tool.iniciar(); });

    // Still of type P because the migration failed, so the second pass leaves 100125 out and only
    // 100000 and 100200 get a line.
    EXPECT_EQ(cadastro(100125), "P");
    EXPECT_EQ(codigoCliente(100000), "X6");
    EXPECT_EQ(codigoCliente(100200), "000200");
    ASSERT_EQ(ui.logs.size(), 6u);
    EXPECT_EQ(ui.logs[1].rfind("Erro: migrar os assinantes - ", 0), 0u) << ui.logs[1];
    EXPECT_EQ(ui.logs[2], "Renumerando os assinantes...");
    const bool falhaPrimeiro = ui.logs[3].rfind("Erro: 100000 -> 000000 - ", 0) == 0;
    EXPECT_TRUE(falhaPrimeiro || ui.logs[4].rfind("Erro: 100000 -> 000000 - ", 0) == 0)
        << ui.logs[3] << " / " << ui.logs[4];
    EXPECT_EQ(ui.logs[falhaPrimeiro ? 4 : 3], "100200 -> 000200");
    // The row went to the connection error handler too; the migration statement did not.
    ASSERT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_TRUE(frontEnd.endings.empty());
}

}  // namespace
}  // namespace mk::test
