/*
 * Exercises a renumbering in three steps: opening a list, staging new subscriber codes and
 * contract numbers outside the database, and committing them. The staging sits in a store found by
 * database and data directory, so it outlives the tool object that wrote it, and the tests open
 * their own StagingStore on the same pair to see what was saved. Step two needs an open list and
 * starts the staging over, while step three works from the staging alone and removes what it has
 * written.
 */
#include <gtest/gtest.h>

#include <map>

#include "ToolTestSupport.h"
#include "tools/RenumerarAssinantes.h"
#include "tools/Simulacao.h"
#include "tools/StagingStore.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class RenumerarAssinantesTest : public ToolTest {
protected:
    // Plans: 1 TV, 2 Combo, 3 internet. Subscriber 20 has two TV contracts and an internet one;
    // 10 has a 48800 contract; 30 only internet; 40 is of the parallel base; 50 has no number.
    void seed() {
        plano(1, "C");
        plano(2, "M");
        plano(3, "I");
        cliente(10, "O", "A10", "000000000010");
        cliente(20, "O", "A20");
        cliente(30, "O", "A30");
        cliente(40, "P", "P40");
        cliente(50, "O", "A50");
        contrato(101, 20, 1, DateTime::ofDate(2001, 1, 5), "777", "ETH-A");
        contrato(102, 10, 2, DateTime::ofDate(2001, 1, 10), "48800123");
        contrato(107, 50, 1, DateTime::ofDate(2001, 1, 10), Value());
        contrato(103, 20, 1, DateTime::ofDate(2001, 1, 20), "X9");
        contrato(104, 20, 3, DateTime::ofDate(2000, 1, 1), "I1");
        contrato(105, 30, 3, DateTime::ofDate(2001, 1, 1), "I2");
        contrato(106, 40, 1, DateTime::ofDate(2001, 1, 1), "P1");
    }
};

TEST_F(RenumerarAssinantesTest, ThreeStepsStageInTheProgramsOwnPlaceAndCommit) {
    seed();
    RenumerarAssinantes tool(ctx());

    tool.abrir();
    // The tool refreshes this same list when it reopens it, so the later checks read the new rows
    // through the reference.
    const PreviewList& l = tool.lista();
    ASSERT_EQ(l.columns(), (std::vector<std::string>{"id_cliente", "id_contrato", "codigo_antigo", "codigo_novo",
                                                      "data_contrato", "contrato_antigo", "contrato_novo"}));
    // Contracts 104 and 105 are on the internet plan and 106 belongs to the parallel base, which
    // leaves 101, 102, 107 and 103 in date order.
    ASSERT_EQ(l.rowCount(), 4);
    EXPECT_EQ(l.line(0), "20\t101\tA20\t\t05/01/2001\t777\t");
    EXPECT_EQ(l.line(1), "10\t102\tA10\t\t10/01/2001\t48800123\t");
    EXPECT_EQ(l.line(2), "50\t107\tA50\t\t10/01/2001\t\t");
    EXPECT_EQ(l.line(3), "20\t103\tA20\t\t20/01/2001\tX9\t");
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Conectando...", "Abrindo a tabela...",
                                                     "Tabela aberta: 4 registros"}));

    ui.clear();
    // Codes run from 000001 to 000004 down the four rows; subscriber 20 is on the first and the
    // last, so 000004 replaces 000001. Contract numbers advance separately: 101 takes 000001, 102
    // keeps 48800123, 107 takes 000002 and 103 takes 000003, the number that the contracts of 20
    // end up sharing.
    tool.renumerar();
    // Both clearings come before the first row, and the list is reopened at the end so that the
    // staged values show in it.
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{
                               W("Limpando código de cliente novo..."), W("Limpando número de contrato novo..."),
                               "Renumerando: 25,00%", "Renumerando: 50,00%", "Renumerando: 75,00%",
                               "Renumerando: 100,00%", "Conectando...", "Abrindo a tabela...",
                               "Tabela aberta: 4 registros"}));
    // Codes in list order, one per row: 20 keeps the later one; the 48800 contract keeps its
    // number without using one; every contract of 20 gets the number of its last row.
    EXPECT_EQ(l.line(0), "20\t101\tA20\t000004\t05/01/2001\t777\t000003");
    EXPECT_EQ(l.line(1), "10\t102\tA10\t000002\t10/01/2001\t48800123\t48800123");
    EXPECT_EQ(l.line(2), "50\t107\tA50\t000003\t10/01/2001\t\t000002");
    EXPECT_EQ(l.line(3), "20\t103\tA20\t000004\t20/01/2001\tX9\t000003");
    EXPECT_EQ(tool.staging().contrato(104), "000003");   // internet contract of a listed subscriber
    // Subscriber 30 has no row in the list, so neither it nor its contract gets anything.
    EXPECT_EQ(tool.staging().contrato(105), std::nullopt);
    EXPECT_EQ(tool.staging().cliente(30), std::nullopt);
    EXPECT_EQ(tool.staging().cliente(40), std::nullopt);
    // Nothing in the database has changed yet, and the columns of their own are untouched.
    EXPECT_EQ(codigoCliente(20), "A20");
    EXPECT_EQ(numeroContrato(101), "777");

    ui.clear();
    tool.efetivar();
    EXPECT_TRUE(ui.sawStatus(W("Atribuindo o código de cliente novo...")));
    EXPECT_TRUE(ui.sawStatus(W("Atribuindo o número de contrato novo...")));
    EXPECT_TRUE(ui.sawStatus("Fim do Recadastramento..."));
    EXPECT_EQ(ui.statuses.back(), "Tabela aberta: 4 registros");

    EXPECT_EQ(codigoCliente(20), "000004");
    EXPECT_EQ(codigoCliente(10), "000002");
    EXPECT_EQ(codigoCliente(50), "000003");
    EXPECT_EQ(codigoCliente(30), "A30");
    EXPECT_EQ(codigoCliente(40), "P40");
    for (int id : {101, 103, 104}) EXPECT_EQ(numeroContrato(id), "000003") << id;
    EXPECT_EQ(numeroContrato(102), "48800123");
    EXPECT_EQ(numeroContrato(107), "000002");
    EXPECT_EQ(numeroContrato(105), "I2");
    EXPECT_EQ(numeroContrato(106), "P1");
    EXPECT_EQ(scalar("SELECT CD_IDENTIFICACAO FROM CTR_CLIENTES WHERE ID_CLIENTE = 10").asString(),
              "000000000010");
    EXPECT_EQ(scalar("SELECT TX_ETH2 FROM CAB_CONTRATOS WHERE ID_CONTRATO = 101").asString(), "ETH-A");

    // The staging is emptied by the commit; the list shows the new numbers.
    EXPECT_TRUE(StagingStore(values.BancoDados, values.DirDados).empty());
    // The committed values now fill the old columns, and the new ones are blank again because
    // nothing is staged any more.
    EXPECT_EQ(l.line(0), "20\t101\t000004\t\t05/01/2001\t000003\t");
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(RenumerarAssinantesTest, StagingOutlivesTheWindowAndStepTwoStartsItOver) {
    seed();
    {
        RenumerarAssinantes first(ctx());
        first.abrir();
        first.renumerar();
    }
    // A new window sees the staged values and can commit them.
    {
        RenumerarAssinantes second(ctx());
        second.abrir();
        // Row 1, column 3 is codigo_novo of subscriber 10, read back from the store by an object
        // that never ran step two.
        EXPECT_EQ(second.lista().text(1, 3), "000002");
    }
    // Step 2 without the list clears the staging, then stops with the closed-list error.
    RenumerarAssinantes third(ctx());
    EXPECT_THROW(third.renumerar(), mk::Error);
    EXPECT_TRUE(StagingStore(values.BancoDados, values.DirDados).empty());
    // Step three needs no open list, and with an empty staging it returns without changing a row.
    third.efetivar();
    EXPECT_EQ(codigoCliente(20), "A20");
    EXPECT_EQ(numeroContrato(101), "777");
}

TEST_F(RenumerarAssinantesTest, EmptyListStagesNothingAndCommitChangesNothing) {
    plano(3, "I");
    cliente(30, "O", "A30");
    contrato(105, 30, 3, DateTime::ofDate(2001, 1, 1), "I2");
    RenumerarAssinantes tool(ctx());
    tool.abrir();
    EXPECT_EQ(tool.lista().rowCount(), 0);
    // An open list without rows is accepted and the step ends normally; a closed one would make it
    // throw.
    tool.renumerar();
    EXPECT_TRUE(tool.staging().empty());
    tool.efetivar();
    EXPECT_EQ(codigoCliente(30), "A30");
    EXPECT_EQ(numeroContrato(105), "I2");
}

TEST_F(RenumerarAssinantesTest, LockedRowIsReportedAndStaysStagedWhileTheOthersGoOn) {
    seed();
    RenumerarAssinantes tool(ctx());
    tool.abrir();
    tool.renumerar();
    {
        // The lock covers the subscriber's row alone. The contracts are in another table, so their
        // numbers are committed and leave the staging, while the code of 20 stays behind for a
        // later attempt.
        auto lock = travar("UPDATE CTR_CLIENTES SET TX_NOME = 'EM USO' WHERE ID_CLIENTE = 20", {});
        tool.efetivar();
        ASSERT_EQ(frontEnd.boxes.size(), 1u);
        EXPECT_TRUE(frontEnd.endings.empty());
        EXPECT_NE(todayLog().find("ISC ERROR CODE:"), std::string::npos);
        EXPECT_EQ(codigoCliente(20), "A20");
        EXPECT_EQ(codigoCliente(10), "000002");
        EXPECT_EQ(numeroContrato(101), "000003");
        const StagingStore left(values.BancoDados, values.DirDados);
        EXPECT_EQ(left.clientes().size(), 1u);
        EXPECT_EQ(left.cliente(20), "000004");
        EXPECT_TRUE(left.contratos().empty());
        lock->rollback();
    }
    // With the lock gone, the second commit has just that one code left to write.
    tool.efetivar();
    EXPECT_EQ(codigoCliente(20), "000004");
    EXPECT_TRUE(StagingStore(values.BancoDados, values.DirDados).empty());
}

TEST_F(RenumerarAssinantesTest, AStepCannotStartInsideAnotherOne) {
    seed();
    RenumerarAssinantes tool(ctx());
    tool.abrir();
    int refused = 0;
    // The callback runs from the repaints in the middle of step two and tries to start step three
    // there; mk::Error is the expected refusal. The counter proves that the attempt took place, as
    // a callback that never ran would also leave A20 alone.
    ui.onRepaint = [&] {
        try {
            tool.efetivar();
        } catch (const mk::Error&) {
            ++refused;
        }
    };
    tool.renumerar();
    // The callback holds references to locals of this test, while ui belongs to the fixture and
    // lives longer.
    ui.onRepaint = nullptr;
    EXPECT_GT(refused, 0);
    EXPECT_EQ(codigoCliente(20), "A20");   // nothing was committed from inside the run
    EXPECT_EQ(tool.staging().cliente(20), "000004");
    EXPECT_FALSE(tool.running());
}

// Step 2 cancelled after k rows: exactly the first k rows are staged (and saved), the list shows
// them, and the database is untouched.
TEST_F(RenumerarAssinantesTest, CancelledStepTwoKeepsTheRowsStagedSoFar) {
    seed();
    RenumerarAssinantes tool(ctx());
    tool.abrir();
    ui.clear();
    ui.cancelarNaPergunta = 2;
    EXPECT_THROW(tool.renumerar(), Cancelado);
    EXPECT_TRUE(ui.parada);
    ASSERT_FALSE(ui.logs.empty());
    EXPECT_EQ(ui.logs.back(), W("Cancelado pelo usuário após 2 de 4"));
    ASSERT_FALSE(ui.statuses.empty());
    EXPECT_EQ(ui.statuses.back(), W("Cancelado pelo usuário após 2 de 4"));
    EXPECT_FALSE(tool.running());

    const StagingStore salva(values.BancoDados, values.DirDados);
    // A full run would leave 20 with 000004 from its last row; stopped after two rows, it still
    // has 000001 from the first.
    EXPECT_EQ(salva.clientes(), (std::map<int, std::string>{{10, "000002"}, {20, "000001"}}));
    EXPECT_EQ(salva.contrato(102), "48800123");
    EXPECT_EQ(salva.contrato(101), "000001");
    EXPECT_EQ(salva.contrato(107), std::nullopt);
    const PreviewList& l = tool.lista();
    EXPECT_EQ(l.line(1), "10\t102\tA10\t000002\t10/01/2001\t48800123\t48800123");
    EXPECT_EQ(l.line(2), "50\t107\tA50\t\t10/01/2001\t\t");
    EXPECT_EQ(codigoCliente(20), "A20");

    // step 3 commits what was staged
    ui = RecordingUi();
    // Assigning a fresh recorder also dropped the cancel setting left over from step two, so the
    // commit can run to its end.
    tool.efetivar();
    EXPECT_EQ(codigoCliente(20), "000001");
    EXPECT_EQ(codigoCliente(10), "000002");
    EXPECT_EQ(codigoCliente(50), "A50");
}

}  // namespace
}  // namespace mk::test
