/*
 * Exercises MudarPlano, which moves the contracts of one plan to another, against three plans and
 * four contracts made by the fixture. The tests follow the tool's use: the lists offered for
 * choosing, a complete move, the choices it refuses, and a move in which one contract is locked.
 * Each contract is handled by itself, so a locked one is logged and counted while the rest still
 * move. The log holds two heading lines, then one line for each contract.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ToolTestSupport.h"
#include "tools/MudarPlano.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class MudarPlanoTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& [id, nome] : std::vector<std::pair<int, std::string>>{{1, "TV BASICO"}, {2, "COMBO"},
                                                                              {3, "SEM CONTRATOS"}})
            exec("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO, VL_PLANO) VALUES (?, ?, 50)", {id, nome});
        // subscriber 8 has two contracts of plan 1; contracts in any situation move
        for (int c : {4, 6, 8}) cliente(c, "O", "C" + std::to_string(c));
        // Numbers the contracts 1 to 4 in list order. Plan 1 gets contracts 1, 2 and 3, plan 2
        // gets contract 4 and plan 3 none; contract 2, of subscriber 4, is the one locked in the
        // last test.
        int id = 0;
        for (const auto& [cliente, plano, situacao] :
             std::vector<std::tuple<int, int, std::string>>{{8, 1, "A"}, {4, 1, "X"}, {8, 1, "C"}, {6, 2, "A"}})
            exec("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO, TP_SITUACAO, VL_MENSALIDADE) "
                 "VALUES (?, ?, ?, ?, 61.5)",
                 {++id, cliente, plano, situacao});
    }
    // An empty optional stands for a plan not chosen yet.
    int mudar(std::optional<int64_t> origem, std::optional<int64_t> destino) {
        MudarPlano tool(ctx());
        return tool.mudar(origem, destino);
    }
    int64_t contratosDoPlano(int plano) {
        return scalar("SELECT COUNT(*) FROM CAB_CONTRATOS WHERE ID_PLANO = ?", {plano}).asInt64();
    }
    // Leaves out the two heading lines and sorts the rest as text. Call it only after a run that
    // logged both headings: with fewer entries, begin() + 2 would pass the end.
    std::vector<std::string> clientesLogados() {
        std::vector<std::string> v(ui.logs.begin() + 2, ui.logs.end());
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(MudarPlanoTest, ListsShowPlansWithContractsAndEveryPlan) {
    MudarPlano tool(ctx());
    const auto origem = tool.planosOrigem();
    ASSERT_EQ(origem.size(), 2u);   // the plan without contracts is not offered as origin
    // The positions rest on order by description: COMBO, SEM CONTRATOS, TV BASICO. Without
    // contracts the middle one drops out, which puts plan 1 at index 1 here.
    EXPECT_EQ(origem[0].descricao, "COMBO");
    EXPECT_EQ(origem[0].quantidade, 1);
    EXPECT_EQ(origem[1].id, 1);
    EXPECT_EQ(origem[1].quantidade, 3);
    const auto destino = tool.planosDestino();
    ASSERT_EQ(destino.size(), 3u);
    EXPECT_EQ(destino[1].descricao, "SEM CONTRATOS");
}

TEST_F(MudarPlanoTest, EveryContractOfTheOriginMovesAndOnlyItsPlanChanges) {
    EXPECT_EQ(mudar(1, 3), 3);
    EXPECT_EQ(contratosDoPlano(1), 0);
    EXPECT_EQ(contratosDoPlano(3), 3);
    EXPECT_EQ(contratosDoPlano(2), 1);
    // Contract 2 is the only one in situation X, so finding it with its 61.5 shows that the move
    // left both columns alone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_CONTRATOS WHERE VL_MENSALIDADE = 61.5 AND TP_SITUACAO = 'X'").asInt64(), 1);
    ASSERT_EQ(ui.logs.size(), 5u);
    EXPECT_EQ(ui.logs[0], "Assinantes: 3");
    EXPECT_EQ(ui.logs[1], "");
    // The log has a line for each contract, not for each person: subscriber 8 has two contracts
    // and appears twice, and the heading's 3 counts the same way.
    EXPECT_EQ(clientesLogados(), (std::vector<std::string>{"4", "8", "8"}));
    ASSERT_FALSE(ui.statuses.empty());
    EXPECT_EQ(ui.statuses.back(), W("Mudança de plano concluída: 3 contratos mudados."));
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(MudarPlanoTest, RefusedUntilTwoDifferentPlansAreChosenAndExist) {
    struct Caso {
        std::optional<int64_t> origem, destino;
        const char* mensagem;
    };
    const Caso casos[] = {
        {std::nullopt, 2, "Escolha o plano de origem e o plano de destino."},
        {1, std::nullopt, "Escolha o plano de origem e o plano de destino."},
        {77, 2, "O plano de origem não existe (ID_PLANO 77)."},
        {1, 78, "O plano de destino não existe (ID_PLANO 78)."},
        {1, 1, "O plano de destino é o mesmo plano de origem: escolha outro plano de destino."},
    };
    for (const Caso& c : casos) {
        try {
            mudar(c.origem, c.destino);
            ADD_FAILURE() << "no error for " << c.mensagem;
        } catch (const Error& e) {
            // The whole text is compared, including the identifier that was not found; W brings
            // the literal to the encoding of the message.
            EXPECT_EQ(std::string(e.what()), W(c.mensagem));
        }
    }
    // Not even the headings were logged, so the refusals come before the run starts.
    EXPECT_TRUE(ui.logs.empty());
    EXPECT_EQ(contratosDoPlano(1), 3);
}

TEST_F(MudarPlanoTest, LockedContractIsReportedAndTheOthersMove) {
    // Kept in a variable because recusados() is asked of the same object after the run.
    MudarPlano tool(ctx());
    comLinhaTravada("UPDATE CAB_CONTRATOS SET TP_SITUACAO = 'A' WHERE ID_CONTRATO = 2",
                    [&] { EXPECT_EQ(tool.mudar(1, 2), 2); });
    EXPECT_EQ(tool.recusados(), 1);
    EXPECT_EQ(contratosDoPlano(1), 1);
    // The locked contract keeps its old plan; the other two of plan 1 make up the 2 returned.
    EXPECT_EQ(scalar("SELECT ID_PLANO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 2").asInt64(), 1);
    const auto linhas = clientesLogados();
    ASSERT_EQ(linhas.size(), 3u);
    // Digits sort before letters, so the error comes after the two lines of subscriber 8.
    EXPECT_EQ(linhas[2].rfind("Erro: 4 - ", 0), 0u) << linhas[2];
    EXPECT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_TRUE(frontEnd.endings.empty());
}

}  // namespace
}  // namespace mk::test
