/*
 * Tests the rewriting of receivable numbers of exactly 18 characters, first the string rule on its
 * own and then the whole run over the table. The tool works through the controller's dataset, so a
 * changed row is posted under the record rules, which also set its situation, user and origin key,
 * while other rows are passed without posting. The fixture therefore builds the data modules on
 * the session, and the tests tell posted rows from untouched ones by those extra columns.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ToolTestSupport.h"
#include "data/dtmController.h"
#include "data/dtmCustomer.h"
#include "tools/RenumerarUnibanco20.h"

namespace mk::test {
namespace {

TEST(Unibanco20Numero, OnlyEighteenCharactersAreRewrittenBlanksCounting) {
    const struct {
        const char* antes;
        const char* depois;
    } casos[] = {
        {"409123456000112345", "12345600012345"},   // 18: positions 4-9, "000", 14-18
        {"ABCDEFGHIJKLMNOPQR", "DEFGHI000NOPQR"},
        {"409 23456 001 2 45", " 23456000 2 45"},   // blanks are characters like any other
        {"409123456000112 4 ", "12345600012 4 "},   // trailing blanks kept
        {"                  ", "      000     "},
        {"40912345600011234", "40912345600011234"},     // 17
        {"4091234560001123456", "4091234560001123456"}, // 19
        {"12345600012345", "12345600012345"},           // 14: a second run changes nothing
        {"", ""},
    };
    for (const auto& c : casos) EXPECT_EQ(RenumerarUnibanco20::novoNumero(c.antes), c.depois) << c.antes;
}

class RenumerarUnibanco20Test : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (HasFatalFailure()) return;
        // The services come from the open session and are handed to both modules, so they have to
        // be filled before either is built.
        servicos = servicosDaSessao(*session);
        customer = std::make_unique<TdtmCustomer>(session->connection(), servicos, registro);
        controller = std::make_unique<TdtmController>(session->connection(), servicos, registro);
    }
    // The modules work on the session's connection, so they go before the base class cleans up;
    // left to the member destructors, they would go only afterwards. Resetting an empty pointer
    // does nothing, which covers a setup that stopped early.
    void TearDown() override {
        controller.reset();
        customer.reset();
        ToolTest::TearDown();
    }

    // A receivable of 100,00 received with `recebido`, so that its situation follows the rule.
    void recebimento(int id, const Value& numero, const std::string& tipo, const std::string& situacao,
                     double recebido) {
        // User 7 is a mark: a row that is not posted keeps it, while a posted one ends with user
        // 0.
        exec("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, CD_CREDITO, TP_RECEBIMENTO, TP_SITUACAO, VL_DOCUMENTO, "
             "VL_RECEBIMENTO, ID_USUARIO, DT_ATUALIZACAO) VALUES (?, ?, ?, ?, 100, ?, 7, '2001-01-01')",
             {id, numero, tipo, situacao, recebido});
    }
    Value coluna(int id, const std::string& c) {
        return scalar("SELECT " + c + " FROM CTR_RECEBIMENTOS WHERE ID_RECEBIMENTO = ?", {id});
    }
    Dataset& tbl() { return controller->tbl("tblRecebimentos"); }

    // Declared ahead of the modules built with them: members are destroyed in reverse order, so
    // these two outlast both pointers.
    RegistroModulos registro;
    ServicosDados servicos;
    std::unique_ptr<TdtmCustomer> customer;
    std::unique_ptr<TdtmController> controller;
};

TEST_F(RenumerarUnibanco20Test, EveryReceivableIsVisitedAndOnlyTheLengthDecides) {
    // Apart from row 7, situations are seeded against the record rule so that a post shows: row 1
    // has nothing received and goes from B to A, row 2 has the full 100 and goes from A to B. Row
    // 3 also has B with nothing received, but with 17 characters it is not posted and keeps B.
    const struct {
        int id;
        const char* numero;   // nullptr: NULL
        const char* tipo;
        const char* situacao;
        double recebido;
        const char* numeroDepois;
        const char* situacaoDepois;   // posted rows get the situation of the record rule
    } casos[] = {
        {1, "409123456000112345", "R", "B", 0, "12345600012345", "A"},
        {2, "409 23456 001 2 45", "P", "A", 100, " 23456000 2 45", "B"},   // any kind of receivable
        {3, "40912345600011234", "R", "B", 0, "40912345600011234", "B"},    // 17: not posted
        {4, "4091234560001123456", "R", "B", 0, "4091234560001123456", "B"},
        {5, "12345600012345", "R", "B", 0, "12345600012345", "B"},
        {6, nullptr, "R", "B", 0, nullptr, "B"},
        {7, "409654321000198765", "R", "C", 0, "65432100098765", "C"},   // "C" kept by the rule
    };
    for (const auto& c : casos)
        recebimento(c.id, c.numero ? Value(std::string(c.numero)) : Value(), c.tipo, c.situacao, c.recebido);

    RenumerarUnibanco20 tool(ctx(), *controller);
    tool.iniciar();

    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        // The pointer is tested first because building a string from a null pointer is undefined.
        const bool postado = c.numero && std::string(c.numero).size() == 18;
        EXPECT_EQ(coluna(c.id, "CD_CREDITO").asString(), c.numeroDepois ? c.numeroDepois : "");
        EXPECT_EQ(coluna(c.id, "TP_SITUACAO").asString(), c.situacaoDepois);
        EXPECT_EQ(coluna(c.id, "ID_USUARIO").asInt64(), postado ? 0 : 7);
        EXPECT_EQ(coluna(c.id, "ID_LANCAMENTO").asInt64(), postado ? c.id : 0);   // origin key rule
    }

    ASSERT_FALSE(ui.statuses.empty());
    EXPECT_EQ(ui.statuses.front(), "Abrindo a tabela de recebimentos...");
    EXPECT_EQ(ui.statuses.back(), "Renumerando: 100,00%");
    // The total includes the rows that need no change, even the one without a number.
    EXPECT_EQ(ui.lastTotal, 7);
    EXPECT_GE(ui.repaints, 8);
    EXPECT_TRUE(ui.logs.empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(frontEnd.boxes.empty());
    // The dataset keeps the tool's statement; its detail follows it again.
    EXPECT_EQ(tbl().sql(), RenumerarUnibanco20::kSql);
    EXPECT_EQ(controller->tbl("tblRecebimentosCustos").master(), &tbl());
    EXPECT_TRUE(controller->tbl("tblRecebimentosCustos").active());

    // A second run changes nothing more: no row has 18 characters any longer.
    exec("UPDATE CTR_RECEBIMENTOS SET ID_USUARIO = 9");
    RenumerarUnibanco20(ctx(), *controller).iniciar();
    // A post would have set the user back to 0, so finding only 9 means that the second run posted
    // nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE ID_USUARIO <> 9").asInt64(), 0);
}

TEST_F(RenumerarUnibanco20Test, EmptyTableShowsOnlyTheOpeningText) {
    RenumerarUnibanco20 tool(ctx(), *controller);
    tool.iniciar();
    // Percentages are shown as rows are handled, so an empty table gives none.
    EXPECT_EQ(ui.statuses, std::vector<std::string>{"Abrindo a tabela de recebimentos..."});
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(RenumerarUnibanco20Test, ALockedReceivableIsReportedAndTheRunGoesOn) {
    recebimento(1, std::string("409111111000111111"), "R", "A", 0);
    recebimento(2, std::string("409222222000122222"), "R", "A", 0);
    recebimento(3, std::string("409333333000133333"), "R", "A", 0);
    RenumerarUnibanco20 tool(ctx(), *controller);
    // The locked row is the middle one, which shows that the rows before and after it are still
    // rewritten.
    comLinhaTravada("UPDATE CTR_RECEBIMENTOS SET TX_DESCRICAO = 'EM USO' WHERE ID_RECEBIMENTO = 2",
                    [&] { tool.iniciar(); });

    EXPECT_EQ(coluna(1, "CD_CREDITO").asString(), "11111100011111");
    EXPECT_EQ(coluna(2, "CD_CREDITO").asString(), "409222222000122222");
    EXPECT_EQ(coluna(3, "CD_CREDITO").asString(), "33333300033333");
    ASSERT_EQ(frontEnd.boxes.size(), 1u);   // the connection error handler's message
    EXPECT_TRUE(frontEnd.endings.empty());
    EXPECT_NE(todayLog().find("ISC ERROR CODE:"), std::string::npos);
    // The failed row still counts in the progress, which therefore reaches the end.
    EXPECT_EQ(ui.statuses.back(), "Renumerando: 100,00%");
}

}  // namespace
}  // namespace mk::test
