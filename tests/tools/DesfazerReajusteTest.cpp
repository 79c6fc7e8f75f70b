/*
 * Checks the undoing of a price adjustment. The tool picks the contracts of one plan whose
 * DT_REAJUSTE is the given date, copies the newest row of CAB_CONTRATOS_REAJUSTES back into each
 * contract and deletes that row. The fixture seeds contracts and history, and the tests compare
 * the contract fields, the history keys left and the log. Since a restored contract gets its
 * earlier date back, a further undo has to be asked for with that earlier date.
 */
#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "tools/DesfazerReajuste.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

// Contracts seeded with this date are the ones an undo selects by default; other dates serve for
// contracts that must stay out.
const DateTime kDia = DateTime::ofDate(2024, 3, 1);

class DesfazerReajusteTest : public ToolTest {
protected:
    // A contract with its current (adjusted) price data.
    void contratoReajustado(int id, int idCliente, int idPlano, const DateTime& reajuste, double mensalidade,
                            double adicional, double desconto) {
        // A subscriber may own several contracts, as number 5 does with 20 and 21, so a plain
        // INSERT would fail on the second one.
        exec("UPDATE OR INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO) VALUES (?, 'O') MATCHING (ID_CLIENTE)",
             {idCliente});
        // The fixed percentages 4.62 and 1 differ from the 3.5 and 0 of the history rows, so a
        // restored contract can be told from an untouched one.
        exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, CD_CONTRATO, DT_BASE, DT_REAJUSTE, "
             "VL_MENSALIDADE, VL_ADICIONAL, VL_DESCONTO, PR_REAJUSTE, PR_DESCONTO) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 4.62, 1)",
             {id, idCliente, idPlano, "K" + std::to_string(id), reajuste, reajuste, mensalidade, adicional, desconto});
    }
    void historico(int item, int idContrato, const DateTime& reajuste, double mensalidade, double adicional,
                   double desconto) {
        // DT_BASE is a fixed day that no contract is seeded with, which shows that it was copied
        // from the history. A row without an adjustment date stands for the state before the first
        // adjustment and has no percentage either.
        exec("INSERT INTO CAB_CONTRATOS_REAJUSTES (ID_ITEM, ID_CONTRATO, DT_BASE, DT_REAJUSTE, VL_MENSALIDADE, "
             "VL_ADICIONAL, VL_DESCONTO, PR_REAJUSTE, PR_DESCONTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
             {item, idContrato, DateTime::ofDate(2020, 5, 6), reajuste, mensalidade, adicional, desconto,
              reajuste.isNull() ? Value() : Value(3.5)});
    }
    std::vector<std::string> contrato(int id) {
        // Tests index into this order: [1] is DT_REAJUSTE and [2] is VL_MENSALIDADE. The plan and
        // the code come last and are not in the history, so they must come through an undo
        // unchanged.
        const Rows r = query("SELECT DT_BASE, DT_REAJUSTE, VL_MENSALIDADE, VL_ADICIONAL, VL_DESCONTO, PR_REAJUSTE, "
                             "PR_DESCONTO, ID_PLANO, CD_CONTRATO FROM CAB_CONTRATOS WHERE ID_CONTRATO = ?",
                             {id});
        std::vector<std::string> v;
        // Values are compared as text: 1 March 2023 gives "01/03/2023", 3.5 gives "3,5" and a null
        // date gives "". at(0) throws if the contract does not exist.
        for (const Value& x : r.rows.at(0)) v.push_back(x.asString());
        return v;
    }
    std::vector<int64_t> itens() {
        std::vector<int64_t> v;
        // The fixed order lets the tests compare the whole list of surviving keys.
        for (const auto& l : query("SELECT ID_ITEM FROM CAB_CONTRATOS_REAJUSTES ORDER BY ID_ITEM").rows)
            v.push_back(l[0].asInt64());
        return v;
    }
    // Returns the number of contracts restored, using a new tool for each call.
    int desfazer(int64_t plano, const DateTime& dia = kDia) {
        DesfazerReajuste tool(ctx());
        return tool.desfazer(plano, dia);
    }
};

TEST_F(DesfazerReajusteTest, NewestHistoryRowGoesBackIntoEachContractOfThePlanAndDate) {
    plano(1, "C");
    plano(2, "C");
    // subscriber 12: several history rows, only the newest is used and deleted
    contratoReajustado(10, 12, 1, kDia, 1234.5, 0, 0);
    historico(100, 10, DateTime::ofDate(2022, 3, 1), 1000, 0, 0);
    historico(101, 10, DateTime::ofDate(2023, 3, 1), 1180, 0, 0);
    historico(102, 10, DateTime(), 900, 0, 0);
    // subscriber 5: two contracts of the plan; additional amount and discount; first adjustment
    contratoReajustado(20, 5, 1, kDia, 104.62, 10.46, 5);
    historico(200, 20, DateTime(), 100, 10, 5);
    contratoReajustado(21, 5, 1, kDia, 52.31, 0, 2.5);
    historico(210, 21, DateTime::ofDate(2023, 3, 1), 50, 0, 2.5);
    // not selected: another date, another plan
    contratoReajustado(30, 1, 1, DateTime::ofDate(2023, 3, 1), 70, 0, 0);
    historico(300, 30, DateTime::ofDate(2022, 3, 1), 60, 0, 0);
    contratoReajustado(40, 2, 2, kDia, 80, 0, 0);
    historico(400, 40, DateTime::ofDate(2023, 3, 1), 75, 0, 0);

    EXPECT_EQ(desfazer(1), 3);

    // Item 101 was used, not 102: the newest row is decided by DT_REAJUSTE, and 102 has the higher
    // key but no date.
    EXPECT_EQ(contrato(10), (std::vector<std::string>{"06/05/2020", "01/03/2023", "1180", "0", "0", "3,5", "0",
                                                      "1", "K10"}));
    // The only history row has neither date nor percentage: the date comes back empty, the
    // percentage as 0.
    EXPECT_EQ(contrato(20), (std::vector<std::string>{"06/05/2020", "", "100", "10", "5", "0", "0", "1", "K20"}));
    EXPECT_EQ(contrato(21)[1], "01/03/2023");
    EXPECT_EQ(contrato(30)[2], "70");
    EXPECT_EQ(contrato(40)[2], "80");
    // Items 101, 200 and 210 were consumed, one for each restored contract.
    EXPECT_EQ(itens(), (std::vector<int64_t>{100, 102, 300, 400}));
    // Lines follow the subscriber, so 5 comes before 12 although contract 10 was seeded first.
    // Lines for the additional amount and the discount appear only where there is one: contract 21
    // has no additional line, and contract 10 has neither.
    EXPECT_EQ(ui.logs, (std::vector<std::string>{
                           "000005 - Vlr.Anterior: 100,00 - Vlr.Atual: 104,62",
                           "000005 - Vlr.Adicional: 10,00 - Vlr.Adicional: 10,00",
                           "000005 - Dsc.Anterior: 5,00 - Dsc.Reajustado: 5,00",
                           "000005 - Vlr.Anterior: 50,00 - Vlr.Atual: 52,31",
                           "000005 - Dsc.Anterior: 2,50 - Dsc.Reajustado: 2,50",
                           "000012 - Vlr.Anterior: 1.180,00 - Vlr.Atual: 1.234,50",
                           "",
                           "Quantidade: 3",
                       }));
    EXPECT_TRUE(frontEnd.boxes.empty());
    EXPECT_FALSE(ui.busyNow);

    // Undone contracts left the selection; the previous date undoes the adjustment before.
    ui.clear();
    // Contracts 10 and 21 now carry 01/03/2023 and contract 20 has no date, so none matches the
    // default day.
    EXPECT_EQ(desfazer(1), 0);
    EXPECT_EQ(ui.logs, (std::vector<std::string>{"", "Quantidade: 0"}));
    ui.clear();
    EXPECT_EQ(desfazer(1, DateTime::ofDate(2023, 3, 1)), 2);   // 10 and 30; 21 has no history left
    EXPECT_EQ(contrato(10)[1], "01/03/2022");                    // a row without date sorts first
    // Contract 10 took item 100 and contract 30 took item 300.
    EXPECT_EQ(itens(), (std::vector<int64_t>{102, 400}));
    // Subscriber 1, owner of contract 30, fills the line before this one.
    EXPECT_EQ(ui.logs[1], W("000005 - Contrato 21 sem histórico de reajuste: não alterado"));
}

TEST_F(DesfazerReajusteTest, ContractWithoutHistoryIsLeftUnchangedAndNotCounted) {
    plano(1, "C");
    contratoReajustado(10, 7, 1, kDia, 99.9, 0, 0);
    const auto antes = contrato(10);

    EXPECT_EQ(desfazer(1), 0);
    // The whole row is compared, so a contract without history must not have its fields emptied or
    // set to zero.
    EXPECT_EQ(contrato(10), antes);
    EXPECT_EQ(ui.logs, (std::vector<std::string>{W("000007 - Contrato 10 sem histórico de reajuste: não alterado"),
                                                 "", "Quantidade: 0"}));
}

TEST_F(DesfazerReajusteTest, PlanThatDoesNotExistIsAnErrorBeforeAnythingChanges) {
    plano(1, "C");
    contratoReajustado(10, 7, 1, kDia, 99.9, 0, 0);
    historico(100, 10, DateTime::ofDate(2023, 3, 1), 90, 0, 0);
    // Only plan 1 exists. The error leaves no log at all, not even the closing quantity.
    EXPECT_THROW(desfazer(9), Error);
    EXPECT_TRUE(ui.logs.empty());
    EXPECT_EQ(itens(), std::vector<int64_t>{100});
    EXPECT_FALSE(ui.busyNow);
}

TEST_F(DesfazerReajusteTest, LockedContractKeepsItsHistoryRowAndTheRunGoesOn) {
    plano(1, "C");
    contratoReajustado(10, 1, 1, kDia, 110, 0, 0);
    historico(100, 10, DateTime::ofDate(2023, 3, 1), 100, 0, 0);
    contratoReajustado(20, 2, 1, kDia, 220, 0, 0);
    historico(200, 20, DateTime::ofDate(2023, 3, 1), 200, 0, 0);
    // The tool is built here rather than through the helper because recusados() is read after the
    // run.
    DesfazerReajuste tool(ctx());
    comLinhaTravada("UPDATE CAB_CONTRATOS SET CD_CONTRATO = 'EM USO' WHERE ID_CONTRATO = 10",
                    [&] { EXPECT_EQ(tool.desfazer(1, kDia), 1); });
    EXPECT_EQ(tool.recusados(), 1);

    EXPECT_EQ(contrato(10)[2], "110");
    EXPECT_EQ(contrato(20)[2], "200");
    // Item 200 was used up, but 100 must survive the failed restore: it is the only record of the
    // earlier price, and a later undo needs it.
    EXPECT_EQ(itens(), std::vector<int64_t>{100});
    ASSERT_EQ(ui.logs.size(), 5u);
    // The price line is written even for the contract that fails, and the error line follows it.
    // With the line of contract 20, the blank line and the quantity, that makes five.
    EXPECT_EQ(ui.logs[0], "000001 - Vlr.Anterior: 100,00 - Vlr.Atual: 110,00");
    EXPECT_EQ(ui.logs[1].rfind(W("Erro: 000001 - contrato 10 não restaurado - "), 0), 0u) << ui.logs[1];
    EXPECT_EQ(ui.logs[2], "000002 - Vlr.Anterior: 200,00 - Vlr.Atual: 220,00");
    EXPECT_EQ(ui.logs.back(), "Quantidade: 1");
    // This failure does reach the connection error handler, which shows one box without ending the
    // program.
    EXPECT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_TRUE(frontEnd.endings.empty());
}

}  // namespace
}  // namespace mk::test
