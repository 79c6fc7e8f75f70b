/*
 * Checks the routine that deletes the parallel subscribers (TP_CADASTRO 'P') with their dependent
 * rows and leaves the others ('O') alone. The fixture seeds one row per table for a subscriber; a
 * test then sets the answer to the confirmation and runs the tool. The outcome is read back in
 * three ways: the rows left, the lines in ui.logs and whether constraint R_2449 is still in the
 * schema. A completed run removes that constraint, so the fixture has to restore it before the
 * next test.
 */
#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "tools/ApagarParalelos.h"
#include "tools/Simulacao.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class ApagarParalelosTest : public ToolTest {
protected:
    // Every test starts with the constraint in the schema, as a database of the suite has it.
    void SetUp() override {
        ToolTest::SetUp();
        // A fatal failure inside the base SetUp returns from that function only, so it has to be
        // tested here before any SQL runs.
        if (HasFatalFailure()) return;
        // The constraint may or may not be there, as a run of the routine drops it. Firebird
        // refuses a second constraint of the same name, so it is added only when absent.
        if (!temR2449())
            exec("ALTER TABLE CTR_CLIENTES ADD CONSTRAINT R_2449 FOREIGN KEY (ID_PLANOCONTA) "
                 "REFERENCES CTR_PLANOCONTAS (ID_PLANOCONTA)");
        // Without this, the later checks that the routine removed the constraint could pass with
        // nothing to remove.
        ASSERT_TRUE(temR2449());
    }
    // Subscriber id with everything that can hang on it; rows keyed id * 10 + n.
    void assinanteCompleto(int id, const std::string& tipo) {
        // The account goes in first because the subscriber refers to it through R_2449; both carry
        // the same id.
        exec("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (?, ?)", {id, "CONTA"});
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE, ID_PLANOCONTA) VALUES (?, ?, ?, ?)",
             {id, tipo, "C" + std::to_string(id), id});
        // The last digit fixes keys that the tests use directly: for subscriber 40 the order is
        // 401, the call 402, the receivable 403, the contract 404, its adjustment 405, the
        // observation 406 and the cheque 407.
        exec("INSERT INTO CAB_ORDENS (ID_ORDEM, ID_CLIENTE) VALUES (?, ?)", {id * 10 + 1, id});
        atendimento(id * 10 + 2, id, DateTime::ofDate(2009, 3, 5, 10), "P" + std::to_string(id));
        exec("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, ID_CONTA_DEBITO) VALUES (?, ?)", {id * 10 + 3, id});
        contrato(id * 10 + 4, id, 1, DateTime::ofDate(2001, 1, 1), "K" + std::to_string(id));
        exec("INSERT INTO CAB_CONTRATOS_REAJUSTES (ID_ITEM, ID_CONTRATO) VALUES (?, ?)", {id * 10 + 5, id * 10 + 4});
        exec("INSERT INTO CAB_OBSERVACOES (ID_OBSERVACAO, ID_CLIENTE) VALUES (?, ?)", {id * 10 + 6, id});
        exec("INSERT INTO CTR_CLIENTES_CHEQUES (ID_CHEQUE, ID_CLIENTE) VALUES (?, ?)", {id * 10 + 7, id});
    }
    // Table and column are joined into the text because a SQL parameter cannot stand for an
    // identifier; the id is bound.
    int64_t contar(const std::string& tabela, const std::string& coluna, int id) {
        return scalar("SELECT COUNT(*) FROM " + tabela + " WHERE " + coluna + " = ?", {id}).asInt64();
    }
    // Rows left of subscriber id in each table.
    std::vector<int64_t> restos(int id) {
        // The expected vectors depend on this order: subscriber, orders, calls, receivables,
        // contracts, adjustments, observations, cheques, plan account. The adjustment is counted
        // by its own key, so it would still show up if its contract had gone without it.
        return {contar("CTR_CLIENTES", "ID_CLIENTE", id),       contar("CAB_ORDENS", "ID_CLIENTE", id),
                contar("CAB_ATENDIMENTOS", "ID_CLIENTE", id),   contar("CTR_RECEBIMENTOS", "ID_CONTA_DEBITO", id),
                contar("CAB_CONTRATOS", "ID_CLIENTE", id),      contar("CAB_CONTRATOS_REAJUSTES", "ID_ITEM", id * 10 + 5),
                contar("CAB_OBSERVACOES", "ID_CLIENTE", id),    contar("CTR_CLIENTES_CHEQUES", "ID_CLIENTE", id),
                contar("CTR_PLANOCONTAS", "ID_PLANOCONTA", id)};
    }
    bool temR2449() {
        return scalar("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'R_2449'")
                   .asInt64() > 0;
    }
    // Log of a complete run without errors. There are fewer headings than statements: the cancel
    // line counts 10 statements, while seven headings and the end line are written.
    static std::vector<std::string> linhas() {
        return {W("Apagando Ordens de Serviço..."), "Apagando Atendimentos...", "Apagando Recebimentos...",
                "Apagando Contratos...",          W("Apagando Observações..."), "Apagando Cheques...",
                "Apagando Assinantes...",         "Fim da Rotina"};
    }
};

TEST_F(ApagarParalelosTest, NoOnTheConfirmationDeletesNothing) {
    plano(1, "C");
    assinanteCompleto(40, "P");
    ui.answers = {false};
    ApagarParalelos tool(ctx());
    EXPECT_FALSE(tool.executar());
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], ApagarParalelos::pergunta());
    // The question comes before the first heading, so a refusal leaves the log empty.
    EXPECT_TRUE(ui.logs.empty());
    // Parentheses matter here: (9, 1) is nine counts of 1, while {9, 1} would be a vector of two
    // elements.
    EXPECT_EQ(restos(40), std::vector<int64_t>(9, 1));
    EXPECT_TRUE(temR2449());
}

TEST_F(ApagarParalelosTest, FailuresAreLoggedWithTheDatabaseMessageAndTheRoutineGoesOn) {
    plano(1, "C");
    assinanteCompleto(40, "P");
    // A cost split keeps the receivable; a lock held elsewhere keeps the observation, and with
    // it the subscriber.
    exec("INSERT INTO CTR_RECEBIMENTOS_CUSTOS (ID_CUSTO, ID_RECEBIMENTO) VALUES (1, 403)");
    ui.answers = {true};
    ApagarParalelos tool(ctx());
    // Neither failure goes to the connection error handler.
    comLinhaTravada("UPDATE CAB_OBSERVACOES SET ID_USUARIO = 9 WHERE ID_OBSERVACAO = 406",
                    [&] { EXPECT_TRUE(tool.executar()); }, 0);

    // Eight regular lines plus three errors, each error right after the heading of its step. The
    // run still returns true.
    ASSERT_EQ(ui.logs.size(), 11u);
    EXPECT_EQ(ui.logs[2], "Apagando Recebimentos...");
    // rfind with position 0 compares at the start only, so this tests the beginning of the line.
    EXPECT_EQ(ui.logs[3].rfind("Erro: DELETE FROM CTR_RECEBIMENTOS WHERE ID_CONTA_DEBITO IN ", 0), 0u) << ui.logs[3];
    EXPECT_NE(ui.logs[3].find("FOREIGN KEY"), std::string::npos) << ui.logs[3];
    EXPECT_EQ(ui.logs[5], W("Apagando Observações..."));
    EXPECT_EQ(ui.logs[6].rfind("Erro: DELETE FROM CAB_OBSERVACOES", 0), 0u) << ui.logs[6];
    EXPECT_EQ(ui.logs[8], "Apagando Assinantes...");
    EXPECT_EQ(ui.logs[9].rfind("Erro: DELETE FROM CTR_CLIENTES WHERE TP_CADASTRO = 'P'", 0), 0u) << ui.logs[9];
    EXPECT_EQ(ui.logs[10], "Fim da Rotina");
    // Neither failure went to the connection error handler.
    EXPECT_TRUE(frontEnd.boxes.empty());
    // Left over are the subscriber, the receivable and the observation; the steps after each
    // failure still emptied the other tables.
    EXPECT_EQ(restos(40), (std::vector<int64_t>{1, 0, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_FALSE(temR2449());
}

TEST_F(ApagarParalelosTest, WholeParallelBaseGoesAndTheMainBaseStays) {
    plano(1, "C");
    assinanteCompleto(10, "O");
    assinanteCompleto(40, "P");
    assinanteCompleto(50, "P");
    ui.answers = {true};
    ApagarParalelos tool(ctx());
    EXPECT_TRUE(tool.executar());
    EXPECT_EQ(ui.logs, linhas());
    EXPECT_EQ(restos(40), std::vector<int64_t>(9, 0));
    EXPECT_EQ(restos(50), std::vector<int64_t>(9, 0));
    // The subscriber of the main base has the same kinds of rows, so a delete that missed its
    // filter would show up as a 0 here.
    EXPECT_EQ(restos(10), std::vector<int64_t>(9, 1));
    EXPECT_FALSE(temR2449());

    // Again: nothing left to delete and the constraint already gone; no error line.
    ui.clear();
    // The second run needs an answer of its own to get past the confirmation.
    ui.answers = {true};
    EXPECT_TRUE(tool.executar());
    EXPECT_EQ(ui.logs, linhas());
    EXPECT_EQ(restos(10), std::vector<int64_t>(9, 1));
}

// A cancel stops the routine after the statement it came in: the statements before it did their
// deletions, the later ones did not run ("Fim da Rotina" is not written).
TEST_F(ApagarParalelosTest, CancelStopsAfterTheCurrentStatement) {
    // After 2 statements only the order and the call are gone. After 9 the constraint and the plan
    // account are gone too, but the subscriber is still there: the accounts are deleted while
    // subscribers still refer to them, which is why R_2449 has to be dropped first.
    const struct Caso {
        long apos;
        std::vector<int64_t> restos;   // of the parallel subscriber
        bool restricao;                // R_2449 still in the schema
        std::vector<std::string> linhas;
    } casos[] = {
        {2, {1, 0, 0, 1, 1, 1, 1, 1, 1}, true, {W("Apagando Ordens de Serviço..."), "Apagando Atendimentos..."}},
        {9, {1, 0, 0, 0, 0, 0, 0, 0, 0}, false, {W("Apagando Ordens de Serviço..."), "Apagando Atendimentos...",
                                                  "Apagando Recebimentos...", "Apagando Contratos...",
                                                  W("Apagando Observações..."), "Apagando Cheques...",
                                                  "Apagando Assinantes..."}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.apos);
        // Called by hand so that each case seeds ids 10 and 40 afresh and has R_2449 back. The
        // calls stay paired, because the framework's own TearDown closes the last SetUp.
        TearDown();
        SetUp();
        // A new recorder keeps the log, the answers and the cancel point of the previous case out
        // of this one.
        ui = RecordingUi();
        plano(1, "C");
        assinanteCompleto(10, "O");
        assinanteCompleto(40, "P");
        ui.answers = {true};
        ui.cancelarNaPergunta = caso.apos;
        ApagarParalelos tool(ctx());
        EXPECT_THROW(tool.executar(), Cancelado);
        EXPECT_TRUE(ui.parada);
        // The tool must not stay marked as running when the cancel leaves executar as an
        // exception.
        EXPECT_FALSE(tool.running());
        std::vector<std::string> esperadas = caso.linhas;
        esperadas.push_back(W("Cancelado pelo usuário após ") + std::to_string(caso.apos) + " de 10");
        EXPECT_EQ(ui.logs, esperadas);
        EXPECT_EQ(restos(40), caso.restos);
        EXPECT_EQ(restos(10), std::vector<int64_t>(9, 1));
        EXPECT_EQ(temR2449(), caso.restricao);
    }
}

}  // namespace
}  // namespace mk::test
