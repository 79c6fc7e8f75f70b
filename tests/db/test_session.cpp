// Main session on a database made from db/schema.sql: shared objects and server time.
#include <gtest/gtest.h>
#include "db/Session.h"
#include "support/TestDatabase.h"
#include "util/Text.h"

using namespace mk;

namespace {

// Runs the main session against a test database and checks what reaches the caller, the front end
// and the log. A query object shared by the session does plain and editable statements, and a
// separate connection confirms the stored result. Script failures come back as -1, while a second
// connection throws them as exceptions.
class SessionTest : public mk::test::DatabaseTest {};

TEST_F(SessionTest, ServerTimeComesFromTheServer) {
    const DateTime before = DateTime::now();
    const DateTime server = session->DataHoraServidor();
    EXPECT_FALSE(server.isNull());
    // Only the day is compared, with one day of slack, because the two clocks may differ or the
    // readings may fall on either side of midnight.
    EXPECT_LE(std::llabs(server.dayNumber() - before.dayNumber()), 1);
    EXPECT_FALSE(session->tblServerDateTime().active());
}

TEST_F(SessionTest, QryConsultaRunsWhateverTextItIsGiven) {
    Dataset& q = session->qryConsulta();
    q.setSql("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('QRY_TESTE', 41)");
    EXPECT_EQ(q.execute(), 1);
    q.setSql("SELECT TX_TABELA, ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = :T");
    q.setParam("T", "QRY_TESTE");
    ASSERT_TRUE(q.open());
    ASSERT_EQ(q.recordCount(), 1);
    q.edit();
    q["ID_CODIGO"] = 42;
    EXPECT_TRUE(q.post());
    q.close();
    // A separate connection sees committed data only, so reading 42 here proves that post()
    // committed the edit and did not just change the row in memory.
    auto other = database().connect();
    EXPECT_EQ(other->selectValue("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = 'QRY_TESTE'").asInteger(), 42);
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(SessionTest, ScriptFailuresPassSilently) {
    Script& s = session->IB_Script();
    s.setSql("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1");
    EXPECT_EQ(s.execute(), -1);
    s.setSql("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('SCRIPT', 1)");
    EXPECT_EQ(s.execute(), 1);
    EXPECT_EQ(s.execute(), -1);   // duplicate key: silent too
    s.setSql("SELEC");
    EXPECT_EQ(s.execute(), -1);
    EXPECT_TRUE(frontEnd.boxes.empty());
    EXPECT_TRUE(frontEnd.endings.empty());
    EXPECT_EQ(todayLog(), "");
}

TEST_F(SessionTest, SecondConnectionThrowsItsErrors) {
    auto second = session->openSecondConnection();
    ASSERT_TRUE(second->connected());
    EXPECT_THROW(second->execute("DELETE FROM NAO_EXISTE"), DbError);
    Dataset ds(*second);
    ds.setSql("SELECT * FROM NAO_EXISTE");
    EXPECT_THROW(ds.open(), DbError);
    ds.setSql("SELECT TX_TABELA, ID_CODIGO FROM SIS_CODIGOS");
    ASSERT_TRUE(ds.open());
    ds.append();
    ds["TX_TABELA"] = "SEGUNDA";
    ASSERT_TRUE(ds.post());
    // The first row was accepted without an ID_CODIGO. This one repeats its TX_TABELA, which is
    // enough to break the key.
    ds.append();
    ds["TX_TABELA"] = "SEGUNDA";
    try {
        ds.post();
        FAIL() << "duplicate accepted";
    } catch (const mk::Error& e) {
        EXPECT_NE(std::string(e.what()).find("PRIMARY or UNIQUE KEY"), std::string::npos);
    }
    EXPECT_EQ(ds.state(), DatasetState::Insert);   // the row stays for the caller to fix or cancel
    ds.cancel();
    EXPECT_TRUE(frontEnd.boxes.empty());
    EXPECT_EQ(todayLog(), "");
}

}  // namespace
