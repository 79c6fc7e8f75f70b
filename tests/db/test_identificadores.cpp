// Identifier and numbering services: the values for one program, and other programs working
// on the same counters at the same time.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include "db/Identificadores.h"
#include "support/TestDatabase.h"
#include "util/Errors.h"
#include "util/Text.h"

using namespace mk;

namespace {

// Fixture with two connections: the session from the base class, which is the program under test,
// and "other", which plays a second program and checks the stored rows from outside the session's
// own connection.
class IdentificadoresTest : public mk::test::DatabaseTest {
protected:
    // The base SetUp has to run first, because the second connection is opened on the database it
    // prepares.
    void SetUp() override {
        DatabaseTest::SetUp();
        other = database().connect();
    }
    Value codigo(const std::string& key) {
        return other->selectValue("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = ?", {key});
    }
    // The tests index the result by the order of this select: 0 is the number, 1 the automatic
    // flag, 2 the user, 3 the update time.
    Rows numeracao(const std::string& key) {
        return other->run("SELECT CD_NUMERACAO, TP_AUTOMATICO, ID_USUARIO, DT_ATUALIZACAO FROM SIS_NUMERACAO "
                          "WHERE TX_TABELA = ?",
                          {key});
    }
    std::unique_ptr<Connection> other;
};

// Another program holds an uncommitted change of a counter row until the call under test has met
// the lock and waited for it (espera() counts the waits and lets the holder commit).
class Holder {
public:
    // The constructor returns only once the thread has run its statement or failed, so the row is
    // already locked when the test goes on. sql and p are copied into the thread, but db is held
    // by reference and must outlive it.
    Holder(const mk::test::TestDatabase& db, const std::string& sql, const Params& p)
        : thread_([this, &db, sql, p] {
              std::unique_ptr<Connection> c;
              try {
                  c = db.connect();
                  c->startTransaction();
                  c->run(sql, p);
              } catch (const std::exception& e) {
                  error_ = e.what();
                  // Dropping the connection leaves c null, so the commit at the end is skipped
                  // after a failure.
                  c.reset();
              }
              std::unique_lock l(m_);
              // Set on failure too, otherwise the constructor would wait for ever. error_ is
              // written before this, so a test can read error() as soon as the constructor
              // returns.
              held_ = true;
              cv_.notify_all();
              // The limit of 20 seconds keeps a test that never releases from hanging: the change
              // is then committed anyway.
              cv_.wait_for(l, std::chrono::seconds(20), [this] { return released_; });
              l.unlock();
              if (c) c->commit();
          }) {
        std::unique_lock l(m_);
        cv_.wait(l, [this] { return held_; });
    }
    ~Holder() { join(); }
    // Releases first, so that joining does not sit out the 20 seconds. A second call does nothing,
    // which lets a test join explicitly and the destructor join again, also when an ASSERT leaves
    // the block early.
    void join() {
        release();
        if (thread_.joinable()) thread_.join();
    }
    // The callback captures this, so the Holder must still exist while the call that uses these
    // settings runs.
    EsperaContador espera() {
        EsperaContador e;
        e.tentativas = 2000;   // ample: the holder commits at the first wait
        // 2000 attempts with 5 ms between them come to about 10 seconds, which is less than the 20
        // seconds after which the holder commits by itself.
        e.pausa = std::chrono::milliseconds(5);
        e.aoEsperar = [this](int) {
            ++waits;
            release();
        };
        return e;
    }
    const std::string& error() const { return error_; }
    std::atomic<int> waits{0};

private:
    void release() {
        std::lock_guard l(m_);
        released_ = true;
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false, released_ = false;
    std::string error_;
    // Declared last, so the mutex, condition variable, flags and error_ are constructed before the
    // thread starts to use them.
    std::thread thread_;
};

TEST_F(IdentificadoresTest, ProximoCodigoCountsFromOnePerKey) {
    const DateTime before = DateTime::now();
    EXPECT_EQ(session->ProximoCodigo("PC_NOVA"), 1);
    EXPECT_EQ(codigo("PC_NOVA").asInteger(), 1);
    Value dt = other->selectValue("SELECT DT_ATUALIZACAO FROM SIS_CODIGOS WHERE TX_TABELA = 'PC_NOVA'");
    // Only the days are compared, and with "not earlier", so a run that crosses midnight still
    // passes.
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
    // Numbers are padded to at least five digits and grow beyond that: "7" gives "00008", while
    // "99999" gives "100000" instead of wrapping round.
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
        // An empty tp is stored as NULL, so NUM_SEM_TIPO covers a row without the automatic flag.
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
    // Unlike a code counter, where NULL counts as 0, a numbering without a value is an error.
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
    // Each round takes two values, one per connection: the first gives 1 and 2, the fifth 9 and
    // 10.
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(numbers.front(), "00001");
    EXPECT_EQ(numbers.back(), "00010");
    // Comparing as text matches numeric order here because all ten numbers have five digits.
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_LT(numbers[i - 1], numbers[i]);
}

TEST_F(IdentificadoresTest, FirstRowCreatedByAnotherProgramAtTheSameTime) {
    {
        // the other program has created the counter and not committed yet
        Holder h(database(), "INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES (?, 1)", {"PC_CORRIDA"});
        ASSERT_EQ(h.error(), "");
        // The answer is 2, not 1: the call must end up counting on from the row the holder commits
        // with 1.
        EXPECT_EQ(ProximoCodigo(session->connection(), "PC_CORRIDA", h.espera()), 2);
        h.join();
        // At least one, not exactly one: the callback only signals the holder, so another attempt
        // may still meet the lock before the commit is done.
        EXPECT_GE(h.waits, 1);
        EXPECT_EQ(codigo("PC_CORRIDA").asInteger(), 2);
    }
    {
        Holder h(database(),
                 "INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES (?, '00001', 'S')",
                 {"NUM_CORRIDA"});
        ASSERT_EQ(h.error(), "");
        EXPECT_EQ(ProximaNumeracao(session->connection(), "NUM_CORRIDA", 0, h.espera()), "00002");
        h.join();
        EXPECT_GE(h.waits, 1);
    }
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(IdentificadoresTest, CounterHeldByAnotherProgramIsWaitedFor) {
    other->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('PC_PRESA', 4)");
    other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES ('NUM_PRESA', '00004', 'S')");
    {
        Holder h(database(), "UPDATE SIS_CODIGOS SET ID_CODIGO = 5 WHERE TX_TABELA = ?", {"PC_PRESA"});
        ASSERT_EQ(h.error(), "");
        // The committed value is 4 and the pending one 5. An answer of 5 would mean the call had
        // counted from the old value and repeated the holder's number.
        EXPECT_EQ(ProximoCodigo(session->connection(), "PC_PRESA", h.espera()), 6);
        h.join();
        EXPECT_GE(h.waits, 1);
    }
    {
        Holder h(database(), "UPDATE SIS_NUMERACAO SET CD_NUMERACAO = '00005' WHERE TX_TABELA = ?", {"NUM_PRESA"});
        ASSERT_EQ(h.error(), "");
        EXPECT_EQ(ProximaNumeracao(session->connection(), "NUM_PRESA", 0, h.espera()), "00006");
        h.join();
        EXPECT_GE(h.waits, 1);
    }
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(IdentificadoresTest, CounterThatStaysLockedGoesToTheHandlerAndGivesNothing) {
    other->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('PC_TRAVADA', 4)");
    other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES ('NUM_TRAVADA', '00004', 'S')");
    // One transaction locks both rows and stays open during both calls, so waiting cannot help.
    other->startTransaction();
    other->run("UPDATE SIS_CODIGOS SET ID_CODIGO = 40 WHERE TX_TABELA = 'PC_TRAVADA'");
    other->run("UPDATE SIS_NUMERACAO SET CD_NUMERACAO = '00040' WHERE TX_TABELA = 'NUM_TRAVADA'");
    // a short budget: three attempts, so two waits each before the handler gets the error
    int waits = 0;
    EsperaContador curta;
    curta.tentativas = 3;
    curta.pausa = std::chrono::milliseconds(1);
    // This callback only counts and releases nothing, so the attempts run out.
    curta.aoEsperar = [&](int) { ++waits; };
    EXPECT_EQ(ProximoCodigo(session->connection(), "PC_TRAVADA", curta), 0);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(ProximaNumeracao(session->connection(), "NUM_TRAVADA", 0, curta), "");
    EXPECT_EQ(waits, 4);
    // Must come before the checks below: they read through this same connection, which would
    // otherwise see its own pending 40 and "00040".
    other->rollback();
    // One box for each of the two calls that gave up.
    ASSERT_EQ(frontEnd.boxes.size(), 2u);
    EXPECT_EQ(frontEnd.boxes[0].text, W("Este registro está em uso por outro usuário. Clique OK para continuar"));
    EXPECT_TRUE(frontEnd.endings.empty());
    EXPECT_EQ(codigo("PC_TRAVADA").asInteger(), 4);
    EXPECT_EQ(numeracao("NUM_TRAVADA").rows[0][0].asString(), "00004");
    EXPECT_NE(todayLog().find("ISC ERROR CODE:335544336"), std::string::npos);
}

}  // namespace
