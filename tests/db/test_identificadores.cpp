// Identifier and numbering services: the values for one program, and other programs working
// on the same counters at the same time.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "db/Identificadores.h"
#include "support/TestDatabase.h"
#include "util/Errors.h"
#include "util/Text.h"

using namespace mk;

namespace {

class IdentificadoresTest : public mk::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        other = database().connect();
    }
    Value codigo(const std::string& key) {
        return other->selectValue("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = ?", {key});
    }
    Rows numeracao(const std::string& key) {
        return other->run("SELECT CD_NUMERACAO, TP_AUTOMATICO, ID_USUARIO, DT_ATUALIZACAO FROM SIS_NUMERACAO "
                          "WHERE TX_TABELA = ?",
                          {key});
    }
    // Another program holds an uncommitted change for a while, then commits it.
    void holdThenCommit(const std::string& sql, const Params& p, std::thread& t, std::atomic<bool>& ready) {
        t = std::thread([this, sql, p, &ready] {
            auto c = database().connect();
            c->startTransaction();
            c->run(sql, p);
            ready = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            c->commit();
        });
        while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::unique_ptr<Connection> other;
};

TEST_F(IdentificadoresTest, ProximoCodigoCountsFromOnePerKey) {
    const DateTime before = DateTime::now();
    EXPECT_EQ(session->ProximoCodigo("PC_NOVA"), 1);
    EXPECT_EQ(codigo("PC_NOVA").asInteger(), 1);
    Value dt = other->selectValue("SELECT DT_ATUALIZACAO FROM SIS_CODIGOS WHERE TX_TABELA = 'PC_NOVA'");
    EXPECT_GE(dt.asDateTime().dayNumber(), before.dayNumber());
    EXPECT_EQ(session->ProximoCodigo("PC_NOVA"), 2);
    // keys are compared exactly
    EXPECT_EQ(session->ProximoCodigo("pc_nova"), 1);
    EXPECT_EQ(session->ProximoCodigo("PC_NOVA"), 3);
    // an empty counter counts as 0
    other->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('PC_VAZIA', NULL)");
    EXPECT_EQ(session->ProximoCodigo("PC_VAZIA"), 1);
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(IdentificadoresTest, ProximaNumeracaoEdgeCases) {
    values.IdUsuario = 0;
    EXPECT_EQ(session->ProximaNumeracao("CAB_PLANOS"), "00001");
    Rows r = numeracao("CAB_PLANOS");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][1].asString(), "S");
    EXPECT_EQ(r.rows[0][2].asInteger(), 0);
    EXPECT_FALSE(r.rows[0][3].isNull());
    EXPECT_EQ(session->ProximaNumeracao("CAB_PLANOS"), "00002");
    EXPECT_EQ(session->ProximaNumeracao("cab_planos"), "00001");

    struct Row {
        std::string key, cd, tp, expected, stored;
    };
    const std::vector<Row> rows = {
        {"NUM_N", "00041", "N", "", "00041"},          // not automatic: nothing handed out
        {"NUM_MINUSCULA", "00041", "s", "", "00041"},
        {"NUM_SEM_TIPO", "00041", "", "", "00041"},
        {"NUM_99999", "99999", "S", "100000", "100000"},
        {"NUM_SETE", "7", "S", "00008", "00008"},
        {"NUM_123456", "123456", "S", "123457", "123457"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES (?, ?, ?)",
                   {row.key, row.cd, row.tp.empty() ? Value() : Value(row.tp)});
        EXPECT_EQ(session->ProximaNumeracao(row.key), row.expected);
        EXPECT_EQ(numeracao(row.key).rows[0][0].asString(), row.stored);
    }
    // monthly keys of the fiscal notes start again at 00001
    EXPECT_EQ(session->ProximaNumeracao("CAB_NOTAS_2403"), "00001");
    EXPECT_EQ(session->ProximaNumeracao("CAB_NOTAS_2403"), "00002");
    EXPECT_EQ(session->ProximaNumeracao("CAB_NOTAS_2404"), "00001");
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(IdentificadoresTest, NumeracaoThatIsNotANumberRaisesConversionError) {
    other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES ('NUM_TEXTO', 'abc', 'S')");
    other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES ('NUM_NULO', NULL, 'S')");
    EXPECT_THROW(session->ProximaNumeracao("NUM_TEXTO"), ConversionError);
    EXPECT_THROW(session->ProximaNumeracao("NUM_NULO"), ConversionError);
    EXPECT_EQ(numeracao("NUM_TEXTO").rows[0][0].asString(), "abc");
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(IdentificadoresTest, TwoProgramsInterleavingNeverShareAValue) {
    std::vector<int> codes;
    std::vector<std::string> numbers;
    for (int i = 0; i < 5; ++i) {
        codes.push_back(session->ProximoCodigo("PC_DUAS"));
        codes.push_back(ProximoCodigo(*other, "PC_DUAS"));
        numbers.push_back(session->ProximaNumeracao("NUM_DUAS"));
        numbers.push_back(ProximaNumeracao(*other, "NUM_DUAS", 0));
    }
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(numbers.front(), "00001");
    EXPECT_EQ(numbers.back(), "00010");
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_LT(numbers[i - 1], numbers[i]);
}

TEST_F(IdentificadoresTest, FirstRowCreatedByAnotherProgramAtTheSameTime) {
    std::thread t;
    std::atomic<bool> ready{false};
    // the other program has created the counter and not committed yet
    holdThenCommit("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES (?, 1)", {"PC_CORRIDA"}, t, ready);
    EXPECT_EQ(session->ProximoCodigo("PC_CORRIDA"), 2);
    t.join();
    EXPECT_EQ(codigo("PC_CORRIDA").asInteger(), 2);

    std::atomic<bool> ready2{false};
    holdThenCommit("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES (?, '00001', 'S')",
                   {"NUM_CORRIDA"}, t, ready2);
    EXPECT_EQ(session->ProximaNumeracao("NUM_CORRIDA"), "00002");
    t.join();
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(IdentificadoresTest, CounterHeldByAnotherProgramIsWaitedFor) {
    other->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('PC_PRESA', 4)");
    other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES ('NUM_PRESA', '00004', 'S')");
    std::thread t;
    std::atomic<bool> ready{false};
    holdThenCommit("UPDATE SIS_CODIGOS SET ID_CODIGO = 5 WHERE TX_TABELA = ?", {"PC_PRESA"}, t, ready);
    EXPECT_EQ(session->ProximoCodigo("PC_PRESA"), 6);
    t.join();
    std::atomic<bool> ready2{false};
    holdThenCommit("UPDATE SIS_NUMERACAO SET CD_NUMERACAO = '00005' WHERE TX_TABELA = ?", {"NUM_PRESA"}, t, ready2);
    EXPECT_EQ(session->ProximaNumeracao("NUM_PRESA"), "00006");
    t.join();
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(IdentificadoresTest, CounterThatStaysLockedGoesToTheHandlerAndGivesNothing) {
    other->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('PC_TRAVADA', 4)");
    other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES ('NUM_TRAVADA', '00004', 'S')");
    other->startTransaction();
    other->run("UPDATE SIS_CODIGOS SET ID_CODIGO = 40 WHERE TX_TABELA = 'PC_TRAVADA'");
    other->run("UPDATE SIS_NUMERACAO SET CD_NUMERACAO = '00040' WHERE TX_TABELA = 'NUM_TRAVADA'");
    EXPECT_EQ(session->ProximoCodigo("PC_TRAVADA"), 0);
    EXPECT_EQ(session->ProximaNumeracao("NUM_TRAVADA"), "");
    other->rollback();
    ASSERT_EQ(frontEnd.boxes.size(), 2u);
    EXPECT_EQ(frontEnd.boxes[0].text, W("Este registro está em uso por outro usuário. Clique OK para continuar"));
    EXPECT_TRUE(frontEnd.endings.empty());
    EXPECT_EQ(codigo("PC_TRAVADA").asInteger(), 4);
    EXPECT_EQ(numeracao("NUM_TRAVADA").rows[0][0].asString(), "00004");
    EXPECT_NE(todayLog().find("ISC ERROR CODE:335544336"), std::string::npos);
}

}  // namespace
