/*
 * Exercises the renumbering of the parallel base, where codes are first staged in a store and then
 * committed. The store is found by database path and data directory and is shared with the
 * main-base renumbering, so a commit here writes that tool's entries too. Staging carries an
 * identity of the database it was made for, and both adding to it and committing it are refused
 * when the identity differs. Unlike the main-base tool, step two leaves earlier entries in place.
 */
#include <gtest/gtest.h>

#include <map>

#include "ToolTestSupport.h"
#include "tools/RenumerarAssinantes.h"
#include "tools/RenumerarParalelos.h"
#include "tools/Simulacao.h"
#include "tools/StagingStore.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class RenumerarParalelosTest : public ToolTest {
protected:
    void seed() {
        // Inserted out of identifier order so that the sorting of the list shows; 5 is of the main
        // base and must stay out of it.
        cliente(7, "P", "P7", "000000000007");
        cliente(3, "P", "P3");
        cliente(9, "P", "P9");
        cliente(5, "O", "O5");
    }
};

TEST_F(RenumerarParalelosTest, ParallelSubscribersGetCodesFrom100001InIdentifierOrder) {
    seed();
    RenumerarParalelos tool(ctx());
    tool.abrir();
    const PreviewList& l = tool.lista();
    ASSERT_EQ(l.columns(), (std::vector<std::string>{"id_cliente", "codigo_antigo", "codigo_novo"}));
    ASSERT_EQ(l.rowCount(), 3);
    EXPECT_EQ(l.line(0), "3\tP3\t");
    EXPECT_EQ(ui.statuses.back(), "Tabela aberta: 3 registros");

    ui.clear();
    tool.renumerar();
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Renumerando: 33,33%", "Renumerando: 66,67%",
                                                     "Renumerando: 100,00%", "Conectando...",
                                                     "Abrindo a tabela...", "Tabela aberta: 3 registros"}));
    EXPECT_EQ(l.line(0), "3\tP3\t100001");
    EXPECT_EQ(l.line(1), "7\tP7\t100002");
    EXPECT_EQ(l.line(2), "9\tP9\t100003");
    // Staged only: the table holds the old code until the commit below.
    EXPECT_EQ(codigoCliente(3), "P3");

    tool.efetivar();
    EXPECT_EQ(codigoCliente(3), "100001");
    EXPECT_EQ(codigoCliente(7), "100002");
    EXPECT_EQ(codigoCliente(9), "100003");
    EXPECT_EQ(codigoCliente(5), "O5");
    EXPECT_EQ(scalar("SELECT CD_IDENTIFICACAO FROM CTR_CLIENTES WHERE ID_CLIENTE = 7").asString(),
              "000000000007");
    EXPECT_EQ(ui.statuses.back(), "Tabela aberta: 3 registros");
    EXPECT_EQ(l.line(0), "3\t100001\t");
}

TEST_F(RenumerarParalelosTest, NumberingStartsAtTheSelectedRowAndKeepsTheRowsAbove) {
    seed();
    RenumerarParalelos tool(ctx());
    tool.abrir();
    tool.renumerar();
    // Selected after the first run, which began at row 0. The count restarts at 100001 on the
    // selected row, so 7 goes from 100002 to 100001 and 9 from 100003 to 100002.
    tool.lista().setCurrent(1);
    ui.clear();
    tool.renumerar();
    // The percentage follows the position in the whole list: the second row of three is 66,67%.
    EXPECT_EQ(ui.statuses[0], "Renumerando: 66,67%");
    const StagingStore s(values.BancoDados, values.DirDados);
    EXPECT_EQ(s.cliente(3), "100001");   // above the selected row: staged earlier, left as it was
    EXPECT_EQ(s.cliente(7), "100001");
    EXPECT_EQ(s.cliente(9), "100002");
}

TEST_F(RenumerarParalelosTest, CommitAlsoTakesWhatTheMainBaseRenumberingStaged) {
    seed();
    plano(1, "C");
    contrato(50, 5, 1, DateTime::ofDate(2005, 5, 5), "C50");
    {
        // This tool is gone before the next one is built, so the store is what carries its codes
        // over.
        RenumerarAssinantes main(ctx());
        main.abrir();
        main.renumerar();
    }
    RenumerarParalelos tool(ctx());
    tool.abrir();
    tool.efetivar();
    EXPECT_EQ(codigoCliente(5), "000001");
    EXPECT_EQ(numeroContrato(50), "000001");
    EXPECT_EQ(codigoCliente(3), "P3");   // nothing was staged for the parallel base
    EXPECT_TRUE(StagingStore(values.BancoDados, values.DirDados).empty());
}

TEST_F(RenumerarParalelosTest, WithoutTheListOrWithoutParallelSubscribersNothingIsStaged) {
    cliente(5, "O", "O5");
    RenumerarParalelos tool(ctx());
    {
        StagingStore s(values.BancoDados, values.DirDados);
        // Stamped with this database's identity, so that a mismatch cannot be what makes step two
        // throw below.
        s.setIdentidade(identidadeBanco(*session));
        s.setCliente(5, "000009");
        s.save();
    }
    EXPECT_THROW(tool.renumerar(), mk::Error);
    EXPECT_EQ(StagingStore(values.BancoDados, values.DirDados).cliente(5), "000009");   // stopped before any change
    tool.abrir();
    EXPECT_EQ(tool.lista().rowCount(), 0);
    tool.renumerar();
    // The entry of 5 survives: step two adds to the staging and does not clear it.
    EXPECT_EQ(StagingStore(values.BancoDados, values.DirDados).clientes().size(), 1u);
}

// A failed reconnection closes the list: step 2 then stages nothing for the earlier rows.
TEST_F(RenumerarParalelosTest, FailedOpeningLeavesTheListClosed) {
    seed();
    RenumerarParalelos tool(ctx());
    tool.abrir();
    ASSERT_EQ(tool.lista().rowCount(), 3);
    // Copied because values is changed next, and the tool reads the path at the time of the call.
    const std::string banco = values.BancoDados;
    values.BancoDados = banco + ".nao-existe";
    EXPECT_ANY_THROW(tool.abrir());
    // The right path is back before step two runs, so the closed list is what stops it.
    values.BancoDados = banco;
    EXPECT_FALSE(tool.lista().active());
    EXPECT_THROW(tool.renumerar(), mk::Error);
    EXPECT_TRUE(StagingStore(banco, values.DirDados).empty());
}

// Staging made for another database at the same path (restored or replaced) is never committed.
TEST_F(RenumerarParalelosTest, StagingOfAnotherDatabaseIsRefused) {
    seed();
    RenumerarParalelos tool(ctx());
    tool.abrir();
    tool.renumerar();
    const std::string atual = identidadeBanco(*session);
    EXPECT_FALSE(atual.empty());
    EXPECT_EQ(StagingStore(values.BancoDados, values.DirDados).identidade(), atual);
    EXPECT_EQ(identidadeBanco(*session), atual);   // stable between readings

    for (const std::string& outro : {std::string("2001-01-01 00:00:00.0000"), std::string()}) {
        SCOPED_TRACE(outro);
        {
            // Opening the store loads the staged codes; the identity is replaced and the codes are
            // saved back with it.
            StagingStore s(values.BancoDados, values.DirDados);
            s.setIdentidade(outro);
            s.save();
        }
        try {
            tool.efetivar();
            ADD_FAILURE() << "committed staging of another database";
        } catch (const mk::Error& e) {
            // The literal is split after the escape because a hex escape takes in every hex digit
            // that follows, and the d of "digos" would become part of it.
            EXPECT_EQ(std::string(e.what()).rfind("Os c\xF3" "digos novos guardados em ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("Nada foi alterado"), std::string::npos) << e.what();
        }
        EXPECT_THROW(tool.renumerar(), mk::Error);   // nor adds to it
        EXPECT_EQ(codigoCliente(3), "P3");
        EXPECT_EQ(codigoCliente(7), "P7");
        EXPECT_EQ(StagingStore(values.BancoDados, values.DirDados).cliente(3), "100001");   // kept, not lost
    }
    // staged again for this database, it commits
    {
        StagingStore s(values.BancoDados, values.DirDados);
        s.setIdentidade(atual);
        s.save();
    }
    tool.efetivar();
    EXPECT_EQ(codigoCliente(3), "100001");
}

// Step 2 cancelled after k rows (counted from the selected row): exactly those are staged.
TEST_F(RenumerarParalelosTest, CancelledStepTwoKeepsTheRowsStagedSoFar) {
    seed();
    cliente(11, "P", "P11");
    RenumerarParalelos tool(ctx());
    tool.abrir();
    tool.lista().setCurrent(1);
    ui.clear();
    ui.cancelarNaPergunta = 2;
    EXPECT_THROW(tool.renumerar(), Cancelado);
    EXPECT_TRUE(ui.parada);
    ASSERT_FALSE(ui.logs.empty());
    // Counted from the selected row: 7, 9 and 11 were to be done, so it says 3 although the list
    // has four rows.
    EXPECT_EQ(ui.logs.back(), W("Cancelado pelo usuário após 2 de 3"));
    ASSERT_FALSE(ui.statuses.empty());
    EXPECT_EQ(ui.statuses.back(), W("Cancelado pelo usuário após 2 de 3"));
    EXPECT_FALSE(tool.running());

    const StagingStore salva(values.BancoDados, values.DirDados);
    // 3 lies above the starting row and 11 was not reached, so neither has an entry.
    EXPECT_EQ(salva.clientes(), (std::map<int, std::string>{{7, "100001"}, {9, "100002"}}));
    const PreviewList& l = tool.lista();
    EXPECT_EQ(l.line(0), "3\tP3\t");
    EXPECT_EQ(l.line(2), "9\tP9\t100002");
    EXPECT_EQ(l.line(3), "11\tP11\t");
    EXPECT_EQ(codigoCliente(7), "P7");
}

}  // namespace
}  // namespace mk::test
