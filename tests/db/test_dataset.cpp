// Editable dataset on the real server: events, posts committed at once, keys not selected,
// only changed columns written, calculated fields, navigation, master and detail.
#include <gtest/gtest.h>
#include "db/Dataset.h"
#include "db/Identificadores.h"
#include "support/TestDatabase.h"
#include "util/Errors.h"
#include "util/Text.h"

using namespace mk;

namespace {

// Checks a dataset against a real server by working on two connections at once: the dataset under
// test writes through the session's connection, while the fixture's second connection reads the
// stored rows or changes them in the meantime. Since the second connection sees committed rows, a
// value it reads proves that a post was committed. The tables are created once for the suite and
// refilled before each test with customers 1 ANA 10, 2 BRUNO 20 and 3 CARLA 30, on which the
// expected numbers rest. A derived fixture adds six more customers for results read in pages.
class DatasetTest : public mk::test::DatabaseTest {
protected:
    static void SetUpTestSuite() {
        DatabaseTest::SetUpTestSuite();
        try {
            database().runScript(R"(
                CREATE TABLE T_CLI (ID_CLI INTEGER NOT NULL, TX_NOME VARCHAR(60) NOT NULL, TL_OBS BLOB SUB_TYPE TEXT,
                  VL_LIMITE DOUBLE PRECISION, DT_CADASTRO DATE, TP_SITUACAO CHAR(1) DEFAULT 'A' NOT NULL,
                  ID_USUARIO INTEGER, DT_ATUALIZACAO DATE, CONSTRAINT PK_T_CLI PRIMARY KEY (ID_CLI));
                CREATE TABLE T_ITEM (ID_ITEM INTEGER NOT NULL PRIMARY KEY, ID_CLI INTEGER REFERENCES T_CLI (ID_CLI),
                  TX_DESCRICAO VARCHAR(40));
                CREATE TABLE T_DUPLA (K1 VARCHAR(5) NOT NULL, K2 INTEGER NOT NULL, TX VARCHAR(10),
                  CONSTRAINT PK_T_DUPLA PRIMARY KEY (K1, K2));
                CREATE TABLE T_SEMCHAVE (A INTEGER, B VARCHAR(10));
            )");
        } catch (...) {
        }
    }
    void SetUp() override {
        DatabaseTest::SetUp();
        other = database().connect();
        // T_ITEM is emptied before T_CLI because its foreign key refers to T_CLI; in the other
        // order a leftover item would make the delete fail. Tables outside this list, such as
        // SIS_CODIGOS, keep what earlier tests wrote.
        for (const char* t : {"T_ITEM", "T_CLI", "T_DUPLA", "T_SEMCHAVE"}) other->run(std::string("DELETE FROM ") + t);
        other->run("INSERT INTO T_CLI (ID_CLI, TX_NOME, VL_LIMITE) VALUES (1, 'ANA', 10)");
        other->run("INSERT INTO T_CLI (ID_CLI, TX_NOME, VL_LIMITE) VALUES (2, 'BRUNO', 20)");
        other->run("INSERT INTO T_CLI (ID_CLI, TX_NOME, VL_LIMITE) VALUES (3, 'CARLA', 30)");
    }
    // Takes the first value of the select as stored on the server, not as the dataset holds it in
    // memory, so the two can be compared.
    Value fromOther(const std::string& sql) { return other->selectValue(sql); }

    // The tests open no transaction on it, so they count on run() being committed when it returns;
    // otherwise the dataset's connection would not see the rows.
    std::unique_ptr<Connection> other;
};

TEST_F(DatasetTest, AppendRunsEventsInOrderAndCommitsAtOnce) {
    Dataset ds(session->connection(), "tblCli");
    ds.setSql("SELECT * FROM T_CLI ORDER BY ID_CLI");
    std::vector<std::string> events;
    // Defaults are put into the new row before onNewRecord runs: the event already reads 5.5,
    // which asString() writes with a decimal comma, hence "onNewRecord:5,5" in the expected list.
    ds.setDefault("VL_LIMITE", 5.5);
    ds.beforeInsert = [&](Dataset&) { events.push_back("beforeInsert"); };
    ds.onNewRecord = [&](Dataset& d) {
        events.push_back("onNewRecord:" + d["VL_LIMITE"].asString());
        d["ID_CLI"] = session->ProximoCodigo("T_CLI");   // the counter holds 10
    };
    ds.afterInsert = [&](Dataset&) { events.push_back("afterInsert"); };
    // The stamps are set here, while the row can still be changed, so they go to the server in the
    // same insert as the typed values.
    ds.beforePost = [&](Dataset& d) {
        events.push_back("beforePost");
        session->applyAuditStamps(d);
    };
    ds.afterPost = [&](Dataset& d) {
        events.push_back("afterPost");
        // committed before afterPost: another connection sees the row
        EXPECT_EQ(fromOther("SELECT TX_NOME FROM T_CLI WHERE ID_CLI = " + d["ID_CLI"].asString()).asString(), "DIEGO");
    };
    // SetUp does not clear this table, so the counter row may or may not exist. UPDATE OR INSERT
    // leaves it at 10 in both cases, and ProximoCodigo then hands out 11.
    other->run("UPDATE OR INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('T_CLI', 10) MATCHING (TX_TABELA)");
    ASSERT_TRUE(ds.open());
    EXPECT_EQ(ds.recordCount(), 3);
    ds.append();
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 11);
    ds["TX_NOME"] = "DIEGO";
    // If the post fails, the assertion prints the first message box, turned from Windows-1252 into
    // UTF-8, and the day's error log, which tell why the server refused the row.
    ASSERT_TRUE(ds.post()) << (frontEnd.boxes.empty() ? "" : win1252ToUtf8(frontEnd.boxes[0].text)) << todayLog();
    EXPECT_EQ(events, (std::vector<std::string>{"beforeInsert", "onNewRecord:5,5", "afterInsert", "beforePost", "afterPost"}));
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 4);
    // Record numbers start at 1. The new row is placed after the three existing ones and stays
    // current, even though the select has an ORDER BY.
    EXPECT_EQ(ds.recNo(), 4);
    // values the database filled come back into the row
    EXPECT_EQ(ds["TP_SITUACAO"].asString(), "A");
    EXPECT_EQ(ds["ID_USUARIO"].asInteger(), 0);
    EXPECT_FALSE(ds["DT_ATUALIZACAO"].isNull());
    EXPECT_DOUBLE_EQ(fromOther("SELECT VL_LIMITE FROM T_CLI WHERE TX_NOME = 'DIEGO'").asFloat(), 5.5);
}

// The row is changed by the second connection between the read and the post, so a dataset that
// wrote its whole row back would undo that change and the checks on the server would show it.
TEST_F(DatasetTest, EditWritesOnlyTheChangedColumns) {
    Dataset ds(session->connection());
    ds.setSql("SELECT ID_CLI, TX_NOME, VL_LIMITE, TL_OBS FROM T_CLI WHERE ID_CLI = :ID");
    ds.setParam("ID", 2);
    ASSERT_TRUE(ds.open());
    // another program changes the row after it was read
    other->run("UPDATE T_CLI SET VL_LIMITE = 99, TL_OBS = 'deles' WHERE ID_CLI = 2");
    ds.edit();
    ds["TX_NOME"] = "BRUNA";
    // The server holds 99 by now, but the comparison is with the 20 read at open. The column
    // therefore counts as unchanged and stays out of the update, which keeps the 99.
    ds["VL_LIMITE"] = 20.0;   // same value as read: not a change
    EXPECT_TRUE(ds.fieldChanged("TX_NOME"));
    EXPECT_FALSE(ds.fieldChanged("VL_LIMITE"));
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(fromOther("SELECT TX_NOME FROM T_CLI WHERE ID_CLI = 2").asString(), "BRUNA");
    EXPECT_DOUBLE_EQ(fromOther("SELECT VL_LIMITE FROM T_CLI WHERE ID_CLI = 2").asFloat(), 99);
    EXPECT_EQ(fromOther("SELECT TL_OBS FROM T_CLI WHERE ID_CLI = 2").asString(), "deles");
    // a post without changes writes nothing at all
    other->run("UPDATE T_CLI SET TX_NOME = 'OUTRO' WHERE ID_CLI = 2");
    // The row in memory still says BRUNA while the server says OUTRO. Posting without an
    // assignment must leave OUTRO alone, and still report success.
    ds.edit();
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(fromOther("SELECT TX_NOME FROM T_CLI WHERE ID_CLI = 2").asString(), "OUTRO");
}

// The select names no key column, yet the dataset must be able to tell which row to write. It
// reads ID_CLI along with the row and keeps it out of fieldCount() and hasField(), so callers see
// just the column they asked for.
TEST_F(DatasetTest, KeyColumnsLeftOutOfTheSelectAreReadHidden) {
    Dataset ds(session->connection());
    ds.setSql("SELECT c.TX_NOME FROM T_CLI c WHERE c.VL_LIMITE >= :MIN ORDER BY c.TX_NOME DESC");
    // A limit of at least 15 leaves BRUNO (20) and CARLA (30); with names in descending order
    // CARLA, key 3, comes first.
    ds.setParam("MIN", 15);
    ASSERT_TRUE(ds.open());
    EXPECT_FALSE(ds.readOnly());
    EXPECT_EQ(ds.fieldCount(), 1);
    EXPECT_FALSE(ds.hasField("ID_CLI"));
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds["TX_NOME"].asString(), "CARLA");
    ds.edit();
    ds["TX_NOME"] = "CARLOTA";
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(fromOther("SELECT TX_NOME FROM T_CLI WHERE ID_CLI = 3").asString(), "CARLOTA");
    // Exactly one row may carry the new name: the update has to be narrowed by the hidden key and
    // not touch the other customers.
    EXPECT_EQ(fromOther("SELECT COUNT(*) FROM T_CLI WHERE TX_NOME = 'CARLOTA'").asInteger(), 1);
    ds.next();
    EXPECT_EQ(ds["TX_NOME"].asString(), "BRUNO");
    // The delete relies on the hidden key as well: customer 2 goes, and of the three customers two
    // remain.
    ASSERT_TRUE(ds.deleteRecord());
    EXPECT_EQ(fromOther("SELECT COUNT(*) FROM T_CLI WHERE ID_CLI = 2").asInteger(), 0);
    EXPECT_EQ(fromOther("SELECT COUNT(*) FROM T_CLI").asInteger(), 2);
}

// Covers how a row is identified when there is no single key column: by both parts of a composite
// key, by the whole row when the table has no key, and not at all when part of such a row is
// missing.
TEST_F(DatasetTest, CompositeKeyAndTableWithoutKey) {
    other->run("INSERT INTO T_DUPLA (K1, K2, TX) VALUES ('A', 1, 'a1')");
    other->run("INSERT INTO T_DUPLA (K1, K2, TX) VALUES ('A', 2, 'a2')");
    Dataset ds(session->connection());
    ds.setSql("SELECT TX FROM T_DUPLA ORDER BY K2");
    ASSERT_TRUE(ds.open());
    // Moves to the row with K2 = 2. Both rows share K1 = 'A', so an update that used just the
    // first key column would overwrite 'a1' too.
    ds.last();
    ds.edit();
    ds["TX"] = "novo";
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(fromOther("SELECT TX FROM T_DUPLA WHERE K1 = 'A' AND K2 = 2").asString(), "novo");
    EXPECT_EQ(fromOther("SELECT TX FROM T_DUPLA WHERE K1 = 'A' AND K2 = 1").asString(), "a1");

    // without a primary key the whole row tells it apart, one row at a time
    other->run("INSERT INTO T_SEMCHAVE (A, B) VALUES (1, 'x')");
    // A deliberate twin of the row before it. No condition on the columns can separate the two, so
    // the post must limit itself to one row; afterwards one 'x' is left.
    other->run("INSERT INTO T_SEMCHAVE (A, B) VALUES (1, 'x')");
    other->run("INSERT INTO T_SEMCHAVE (A, B) VALUES (2, NULL)");
    Dataset nk(session->connection());
    nk.setSql("SELECT * FROM T_SEMCHAVE ORDER BY A");
    ASSERT_TRUE(nk.open());
    EXPECT_FALSE(nk.readOnly());
    nk.edit();
    nk["B"] = "y";
    ASSERT_TRUE(nk.post());
    EXPECT_EQ(fromOther("SELECT COUNT(*) FROM T_SEMCHAVE WHERE B = 'x'").asInteger(), 1);
    // The row found here has a null B. In SQL a comparison with = NULL is not true, so the delete
    // has to test that column with IS NULL to find the row. The count then falls from 3 to 2.
    ASSERT_TRUE(nk.locate("A", 2));
    ASSERT_TRUE(nk.deleteRecord());
    EXPECT_EQ(fromOther("SELECT COUNT(*) FROM T_SEMCHAVE").asInteger(), 2);
    // only some of its columns: rows cannot be told apart, so they are read-only
    Dataset part(session->connection());
    part.setSql("SELECT B FROM T_SEMCHAVE");
    ASSERT_TRUE(part.open());
    EXPECT_TRUE(part.readOnly());
    // The refusal comes at edit(), before a value can be typed, and not later at the post.
    EXPECT_THROW(part.edit(), mk::Error);
}

// A join has no single table to write to, so it opens read-only until the caller names one.
// Columns of the other tables may then be assigned, but they do not reach the server.
TEST_F(DatasetTest, JoinsWriteOnlyTheUpdateTable) {
    other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (10, 1, 'cabo')");
    Dataset ds(session->connection());
    ds.setSql("SELECT i.ID_ITEM, i.TX_DESCRICAO, c.TX_NOME FROM T_ITEM i JOIN T_CLI c ON c.ID_CLI = i.ID_CLI");
    ASSERT_TRUE(ds.open());
    EXPECT_TRUE(ds.readOnly());
    EXPECT_THROW(ds.edit(), mk::Error);
    // The select is opened again after this call, since the table to write to is taken into
    // account on opening.
    ds.setUpdateTable("T_ITEM");
    ASSERT_TRUE(ds.open());
    ds.edit();
    ds["TX_DESCRICAO"] = "modem";
    // Accepted in memory without an error, though TX_NOME belongs to T_CLI; the last check shows
    // that customer 1 is still ANA.
    ds["TX_NOME"] = "nao gravado";
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(fromOther("SELECT TX_DESCRICAO FROM T_ITEM WHERE ID_ITEM = 10").asString(), "modem");
    EXPECT_EQ(fromOther("SELECT TX_NOME FROM T_CLI WHERE ID_CLI = 1").asString(), "ANA");
}

// Cancel events fire both for an edit and for a new row, which explains the two pairs in the
// expected list. A cancelled edit gets its old value back and a cancelled new row disappears,
// leaving three rows with the first one current.
TEST_F(DatasetTest, DeleteAndCancelEvents) {
    Dataset ds(session->connection());
    ds.setSql("SELECT ID_CLI, TX_NOME FROM T_CLI ORDER BY ID_CLI");
    std::vector<std::string> events;
    ds.beforeDelete = [&](Dataset& d) { events.push_back("beforeDelete:" + d["ID_CLI"].asString()); };
    ds.afterDelete = [&](Dataset&) { events.push_back("afterDelete"); };
    ds.beforeCancel = [&](Dataset&) { events.push_back("beforeCancel"); };
    ds.afterCancel = [&](Dataset&) { events.push_back("afterCancel"); };
    ASSERT_TRUE(ds.open());
    ds.edit();
    ds["TX_NOME"] = "X";
    ds.cancel();
    EXPECT_EQ(ds["TX_NOME"].asString(), "ANA");
    ds.append();
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 3);
    // deleting while walking: the loop ends after the last row
    while (!ds.eof()) {
        // After a delete the following row becomes current, so next() is called just for the row
        // that is kept; calling it after a delete too would skip a row. Walk: delete 1, step over
        // 2, delete 3, end.
        if (ds["ID_CLI"].asInteger() != 2) ASSERT_TRUE(ds.deleteRecord());
        else ds.next();
    }
    EXPECT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"beforeCancel", "afterCancel", "beforeCancel", "afterCancel",
                                                "beforeDelete:1", "afterDelete", "beforeDelete:3", "afterDelete"}));
    EXPECT_EQ(fromOther("SELECT COUNT(*) FROM T_CLI").asInteger(), 1);
    // The loop ended past the last row, so the walk goes back to the surviving customer 2 before
    // deleting it.
    ds.first();
    ASSERT_TRUE(ds.deleteRecord());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    // With no current row a delete is a caller's error and throws, where an ordinary refusal would
    // be a false result.
    EXPECT_THROW(ds.deleteRecord(), mk::Error);
}

// The order matters: beforePost runs first, so an event can still fill a required column before
// the dataset looks for missing values. The check raises an error to the caller and shows no
// message box.
TEST_F(DatasetTest, RequiredColumnsAreCheckedAfterBeforePost) {
    Dataset ds(session->connection());
    ds.setSql("SELECT ID_CLI, TX_NOME, TP_SITUACAO FROM T_CLI");
    bool stamped = false;
    ds.beforePost = [&](Dataset&) { stamped = true; };
    ASSERT_TRUE(ds.open());
    ds.append();
    ds["ID_CLI"] = 50;
    try {
        ds.post();
        // Reached when post() returns instead of throwing, which means a row without TX_NOME got
        // through.
        FAIL() << "accepted";
    } catch (const mk::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Campo 'TX_NOME' deve ter um valor");
    }
    EXPECT_TRUE(stamped);
    // Staying in Insert lets the same row be completed and posted again: TX_NOME is added below
    // and the second post succeeds without typing ID_CLI anew.
    EXPECT_EQ(ds.state(), DatasetState::Insert);   // the row stays as typed
    ds["TX_NOME"] = "ELISA";                       // TP_SITUACAO has a default: not required
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(fromOther("SELECT TP_SITUACAO FROM T_CLI WHERE ID_CLI = 50").asString(), "A");
    EXPECT_TRUE(frontEnd.boxes.empty());
}

// Takes values of different types through assignment, post and a read by the other connection, to
// show that nothing is altered on the way: accented text, line breaks, a long memo, money, a date
// and a number given as text.
TEST_F(DatasetTest, TextMemoAndTypesThroughFields) {
    Dataset ds(session->connection());
    ds.setSql("SELECT * FROM T_CLI WHERE ID_CLI = 1");
    ASSERT_TRUE(ds.open());
    const std::string nome = W("AÇÃO € ção");
    // With more than 40000 characters the memo is longer than a Firebird VARCHAR can be, so it
    // tests the blob path and would expose a cut at that size.
    const std::string memo = W("observação\r\nsegunda linha ü ") + std::string(40000, 'z');
    ds.edit();
    ds["TX_NOME"] = nome;
    ds["TL_OBS"] = memo;
    // The column is a double, so the amount must survive the trip to floating point and back with
    // the same raw count of 123456.
    ds["VL_LIMITE"] = Currency::fromRaw(123456);
    // Text is read as day, month, year and becomes the date 2024-03-15.
    ds["DT_CADASTRO"] = "15/03/2024";
    ds["ID_USUARIO"] = "7";
    EXPECT_EQ(ds["ID_USUARIO"].value().kind(), Value::Kind::Integer);
    // A text that is no number fails at the assignment and not at the post. The 7 set just before
    // stays in the field and is what the server receives.
    EXPECT_THROW(ds["ID_USUARIO"] = "sete", ConversionError);
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(fromOther("SELECT TX_NOME FROM T_CLI WHERE ID_CLI = 1").asString(), nome);
    EXPECT_EQ(fromOther("SELECT TL_OBS FROM T_CLI WHERE ID_CLI = 1").asString(), memo);
    EXPECT_EQ(fromOther("SELECT VL_LIMITE FROM T_CLI WHERE ID_CLI = 1").asCurrency(), Currency::fromRaw(123456));
    EXPECT_EQ(fromOther("SELECT DT_CADASTRO FROM T_CLI WHERE ID_CLI = 1").asDateTime(), DateTime::ofDate(2024, 3, 15));
    EXPECT_EQ(fromOther("SELECT ID_USUARIO FROM T_CLI WHERE ID_CLI = 1").asInteger(), 7);
    ASSERT_TRUE(ds.refresh());
    EXPECT_EQ(ds["TL_OBS"].asString(), memo);
    EXPECT_THROW(ds["NAO_EXISTE"], mk::Error);
    // The post above ended the edit, so the dataset is browsing again and an assignment must throw
    // instead of changing a row that nobody would post.
    EXPECT_THROW(ds["TX_NOME"] = "fora de edição", mk::Error);
}

// A calculated field is worked out again for the current row whenever the walk moves or a value is
// edited: limits 10 and 20 give 20 and 40, and typing 7.5 gives 15 before anything is posted.
TEST_F(DatasetTest, CalculatedFieldsFollowEachRow) {
    Dataset ds(session->connection());
    ds.setSql("SELECT ID_CLI, TX_NOME, VL_LIMITE FROM T_CLI ORDER BY ID_CLI");
    ds.addCalcField("CALC_DOBRO");
    ds.onCalcFields = [](Dataset& d) { d["CALC_DOBRO"] = d["VL_LIMITE"].asFloat() * 2; };
    ASSERT_TRUE(ds.open());
    // Three selected columns and the calculated one, which counts as a field like the others.
    EXPECT_EQ(ds.fieldCount(), 4);
    EXPECT_DOUBLE_EQ(ds["CALC_DOBRO"].asFloat(), 20);
    ds.next();
    EXPECT_DOUBLE_EQ(ds["CALC_DOBRO"].asFloat(), 40);
    ds.edit();
    ds["VL_LIMITE"] = 7.5;
    EXPECT_DOUBLE_EQ(ds["CALC_DOBRO"].asFloat(), 15);
    ds.cancel();
    // a calculation may set only calculated fields
    ds.onCalcFields = [](Dataset& d) { d["TX_NOME"] = "x"; };
    // Refreshing runs the calculation for the rows it reads, so the new handler is called here and
    // its write to a stored column is refused.
    EXPECT_THROW(ds.refresh(), mk::Error);
}

TEST_F(DatasetTest, NavigationAndLocate) {
    Dataset ds(session->connection());
    ds.setSql("SELECT ID_CLI, TX_NOME FROM T_CLI ORDER BY ID_CLI");
    int scrolls = 0;
    ds.afterScroll = [&](Dataset&) { ++scrolls; };
    ASSERT_TRUE(ds.open());
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    std::vector<int> seen;
    for (ds.first(); !ds.eof(); ds.next()) seen.push_back(ds["ID_CLI"].asInteger());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // Going past the last row sets eof() but leaves row 3 current, so its fields can still be read
    // after the loop.
    EXPECT_EQ(ds.recNo(), 3);
    // The first option ignores case and the second accepts the beginning of a value. Here the
    // whole name must match in any case; without options "bruno" does not find BRUNO.
    EXPECT_TRUE(ds.locate("TX_NOME", "bruno", {true, false}));
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 2);
    EXPECT_FALSE(ds.locate("TX_NOME", "bruno"));
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 2);   // a failed locate does not move
    EXPECT_TRUE(ds.locate("TX_NOME", "CAR", {false, true}));
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 3);
    // Several fields must match together, and the text "1" is compared as a number with the
    // integer column.
    EXPECT_TRUE(ds.locate({{"ID_CLI", "1"}, {"TX_NOME", "ANA"}}));
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_GT(scrolls, 5);
    // refresh sees other programs' rows and keeps the current row
    ds.locate("ID_CLI", 2);
    // ID 0 sorts before the current row, which moves from position 2 to 3. Finding customer 2
    // current after the refresh shows that the row is kept by its identity and not by its number.
    other->run("INSERT INTO T_CLI (ID_CLI, TX_NOME) VALUES (0, 'ZERO')");
    ASSERT_TRUE(ds.refresh());
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 2);
    // an empty result
    ds.setSql("SELECT ID_CLI FROM T_CLI WHERE ID_CLI < 0");
    ASSERT_TRUE(ds.open());
    EXPECT_TRUE(ds.isEmpty());
    // An empty result is at both ends at once, so a walk in either direction does not start. Its
    // fields read as null instead of throwing.
    EXPECT_TRUE(ds.eof() && ds.bof());
    EXPECT_TRUE(ds["ID_CLI"].isNull());
}

// The detail's :ID_CLI parameter is filled from the master's current row, so opening or moving the
// master opens the detail again. Customers 1, 2 and 3 have two, one and no items.
TEST_F(DatasetTest, DetailFollowsItsMaster) {
    other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (1, 1, 'a')");
    other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (2, 1, 'b')");
    other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (3, 2, 'c')");
    Dataset master(session->connection()), detail(session->connection());
    master.setSql("SELECT ID_CLI, TX_NOME FROM T_CLI ORDER BY ID_CLI");
    detail.setSql("SELECT ID_ITEM, ID_CLI, TX_DESCRICAO FROM T_ITEM WHERE ID_CLI = :ID_CLI ORDER BY ID_ITEM");
    detail.setMaster(&master, {"ID_CLI"});
    ASSERT_TRUE(master.open());
    // Nobody called open() on the detail: opening the master did it.
    ASSERT_TRUE(detail.active());
    EXPECT_EQ(detail.recordCount(), 2);
    master.next();
    EXPECT_EQ(detail.recordCount(), 1);
    EXPECT_EQ(detail["TX_DESCRICAO"].asString(), "c");
    master.next();
    EXPECT_TRUE(detail.isEmpty());
    // master-first: a detail row added while the master is new
    detail.beforeInsert = [&](Dataset&) {
        if (master.state() == DatasetState::Insert) {
            master.post();
            master.edit();
        }
    };
    master.append();
    master["ID_CLI"] = 9;
    master["TX_NOME"] = "NOVO";
    EXPECT_TRUE(detail.isEmpty());
    // Fires beforeInsert: the master goes from Insert through the post to Edit before the new
    // detail row exists.
    detail.append();
    EXPECT_EQ(master.state(), DatasetState::Edit);
    detail["ID_ITEM"] = 90;
    detail["ID_CLI"] = master["ID_CLI"];
    ASSERT_TRUE(detail.post());   // the foreign key holds: the master was stored first
    EXPECT_EQ(fromOther("SELECT COUNT(*) FROM T_ITEM WHERE ID_CLI = 9").asInteger(), 1);
}

// Within its scope the DetailsUnlinked object takes the details off the master, so moving the
// master costs no queries. One detail can be linked again by hand, and the end of the scope links
// both again and opens them on the row reached by then.
TEST_F(DatasetTest, DetailsUnlinkedDoNotFollowUntilLinkedAgain) {
    other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (1, 1, 'a')");
    other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (2, 3, 'c')");
    Dataset master(session->connection()), um(session->connection()), dois(session->connection());
    master.setSql("SELECT ID_CLI, TX_NOME FROM T_CLI ORDER BY ID_CLI");
    for (Dataset* d : {&um, &dois}) {
        d->setSql("SELECT ID_ITEM, ID_CLI, TX_DESCRICAO FROM T_ITEM WHERE ID_CLI = :ID_CLI");
        d->setMaster(&master, {"ID_CLI"});
    }
    ASSERT_TRUE(master.open());
    int aberturas = 0;
    // Set after the first opening, so the counter starts with the unlinked stretch. It stays at 0
    // during the two moves and reaches 1 when the scope ends.
    um.afterOpen = [&](Dataset&) { ++aberturas; };
    {
        DetailsUnlinked soltos(master);
        EXPECT_EQ(um.master(), nullptr);
        EXPECT_TRUE(master.details().empty());
        master.next();
        master.next();
        EXPECT_EQ(aberturas, 0);
        EXPECT_EQ(um["TX_DESCRICAO"].asString(), "a");   // still on the first subscriber
        soltos.link(dois);                                // follows again, opened on the current row
        EXPECT_EQ(dois.master(), &master);
        EXPECT_EQ(dois["TX_DESCRICAO"].asString(), "c");
        // Unlinked once more, this detail keeps the 'c' of customer 3 while the master goes back
        // to 2. The end of the scope still links it again.
        soltos.unlink(dois);
        master.prior();
        EXPECT_EQ(dois["TX_DESCRICAO"].asString(), "c");
    }
    // afterwards every one follows the master again, opened on its row
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(um.master(), &master);
    EXPECT_EQ(dois.master(), &master);
    EXPECT_EQ(master["ID_CLI"].asInteger(), 2);
    // The master stands on customer 2, who has no items; an empty detail proves that it was really
    // opened again and not left with its old row.
    EXPECT_TRUE(um.isEmpty());
    EXPECT_TRUE(dois.isEmpty());
    master.next();
    EXPECT_EQ(um["TX_DESCRICAO"].asString(), "c");
    EXPECT_EQ(dois["TX_DESCRICAO"].asString(), "c");
}

// rowValue takes a record number counted from 1 and a field index counted from 0. Bad positions
// give a null value and no error, and reading neither moves the current row nor fires afterScroll.
TEST_F(DatasetTest, RowValueReadsAStoredRowWithoutMoving) {
    Dataset ds(session->connection());
    ds.setSql("SELECT ID_CLI, TX_NOME FROM T_CLI ORDER BY ID_CLI");
    EXPECT_TRUE(ds.rowValue(1, 0).isNull());   // closed
    ASSERT_TRUE(ds.open());
    int scrolls = 0;
    ds.afterScroll = [&](Dataset&) { ++scrolls; };
    const int nome = ds.fieldIndex("TX_NOME");
    EXPECT_EQ(ds.rowValue(3, nome).asString(), "CARLA");
    EXPECT_EQ(ds.rowValue(1, nome).asString(), "ANA");
    // With three rows stored, 0 and -1 lie before the first and 4 lies after the last.
    for (int fora : {0, 4, -1}) EXPECT_TRUE(ds.rowValue(fora, nome).isNull()) << fora;
    EXPECT_TRUE(ds.rowValue(1, 7).isNull());
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(scrolls, 0);
}

// ---- large results: only the keys kept, rows read again by key a page at a time

class PagedDatasetTest : public DatasetTest {
protected:
    void SetUp() override {
        DatasetTest::SetUp();
        const char* nomes[] = {"DIEGO", "ELISA", "FABIO", "GABI", "HUGO", "IARA"};
        // Adds customers 4 DIEGO with 40 to 9 IARA with 90. Names and keys rise together, so an
        // order by name descending is also the order of keys 9 to 1.
        for (int i = 0; i < 6; ++i)
            other->run("INSERT INTO T_CLI (ID_CLI, TX_NOME, VL_LIMITE) VALUES (?, ?, ?)",
                       {4 + i, nomes[i], 10.0 * (4 + i)});
    }
    // ID_CLI, TX_NOME, VL_LIMITE and a calculated field of every row, walking forward
    static std::vector<std::string> linhas(Dataset& ds) {
        std::vector<std::string> out;
        for (ds.first(); !ds.eof(); ds.next())
            out.push_back(ds["ID_CLI"].asString() + " " + ds["TX_NOME"].asString() + " " +
                          ds["VL_LIMITE"].asString() + " " + ds["CALC"].asString());
        return out;
    }
    // Has to be called before the dataset is opened. CALC depends on TX_NOME, so in a paged
    // dataset it comes out right only if the row was read before its calculation ran.
    static void calculado(Dataset& ds) {
        ds.addCalcField("CALC");
        ds.onCalcFields = [](Dataset& d) { d["CALC"] = d["TX_NOME"].asString() + "!"; };
    }
};

// The same select is opened whole and paged, and the whole one serves as the model: both must give
// the same rows, calculated values, positions and search results.
TEST_F(PagedDatasetTest, PagedRowsComeInSelectOrderWithTheirCalculatedFields) {
    // pages of 2 rows, and of 200 (a jump reads a few rows, more as the walk goes on)
    for (const int pagina : {2, 200}) {
        SCOPED_TRACE(pagina);
        const std::string sql = "SELECT * FROM T_CLI ORDER BY TX_NOME DESC";
        Dataset inteiro(session->connection()), paginado(session->connection());
        for (Dataset* d : {&inteiro, &paginado}) {
            d->setSql(sql);
            calculado(*d);
        }
        // Nine rows are past the limit of 3, so this dataset pages. A page of 2 forces several
        // reads during the walk, while 200 is larger than the whole result.
        paginado.setPaging(3, pagina);
        ASSERT_TRUE(inteiro.open());
        ASSERT_TRUE(paginado.open());
        EXPECT_FALSE(inteiro.paged());
        EXPECT_TRUE(paginado.paged());
        EXPECT_EQ(paginado.recordCount(), 9);
        const std::vector<std::string> esperado = linhas(inteiro);
        ASSERT_EQ(esperado.size(), 9u);
        EXPECT_EQ(esperado.front(), "9 IARA 90 IARA!");
        EXPECT_EQ(linhas(paginado), esperado);
        // backwards, and each stored row without moving
        std::vector<std::string> volta;
        // bof() becomes true when prior() finds no row before the first, not on reaching the
        // first, so IARA is still collected before the loop ends.
        for (paginado.last(); !paginado.bof(); paginado.prior()) volta.push_back(paginado["TX_NOME"].asString());
        EXPECT_EQ(volta, (std::vector<std::string>{"ANA", "BRUNO", "CARLA", "DIEGO", "ELISA", "FABIO", "GABI", "HUGO", "IARA"}));
        const int nome = paginado.fieldIndex("TX_NOME"), calc = paginado.fieldIndex("CALC");
        for (int r = 1; r <= 9; ++r) {
            EXPECT_EQ(paginado.rowValue(r, nome).asString(), inteiro.rowValue(r, nome).asString()) << r;
            EXPECT_EQ(paginado.rowValue(r, calc).asString(), inteiro.rowValue(r, calc).asString()) << r;
        }
        // locate and lookups by the key (a number, or a text holding one) and by other fields
        for (Dataset* d : {&inteiro, &paginado}) {
            SCOPED_TRACE(d->paged() ? "paginado" : "inteiro");
            EXPECT_TRUE(d->locate("ID_CLI", "5"));
            EXPECT_EQ((*d)["TX_NOME"].asString(), "ELISA");
            // The key is an integer, so 5.5 must find nothing; rounding it would wrongly land on a
            // neighbouring customer. "x" is likewise a miss and not a conversion error.
            EXPECT_FALSE(d->locate("ID_CLI", 5.5));
            EXPECT_FALSE(d->locate("ID_CLI", "x"));
            EXPECT_EQ((*d)["TX_NOME"].asString(), "ELISA");
            EXPECT_TRUE(d->locate("TX_NOME", "bru", {true, true}));
            EXPECT_EQ((*d)["ID_CLI"].asInteger(), 2);
            EXPECT_TRUE(d->locate({{"ID_CLI", 8}, {"TX_NOME", "HUGO"}}));
            // In descending order IARA is row 1 and HUGO row 2. The lookups that follow must leave
            // this position as it is.
            EXPECT_EQ(d->recNo(), 2);
            EXPECT_EQ(d->lookupValue("ID_CLI", 3, "TX_NOME").asString(), "CARLA");
            EXPECT_EQ(d->lookupValue("TX_NOME", "GABI", "ID_CLI").asInteger(), 7);
            EXPECT_TRUE(d->lookupValue("ID_CLI", 99, "TX_NOME").isNull());
            EXPECT_EQ(d->recNo(), 2);
        }
    }
}

TEST_F(PagedDatasetTest, PagedRowsAreEditedAppendedAndDeleted) {
    Dataset ds(session->connection());
    ds.setSql("SELECT * FROM T_CLI ORDER BY ID_CLI");
    calculado(ds);
    ds.setPaging(3, 2);
    ASSERT_TRUE(ds.open());
    ASSERT_TRUE(ds.paged());
    // an edit is written and kept when the walk comes back to the row
    ds.setRecNo(5);
    ds.edit();
    ds["TX_NOME"] = "ELIS";
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(ds["CALC"].asString(), "ELIS!");
    EXPECT_EQ(fromOther("SELECT TX_NOME FROM T_CLI WHERE ID_CLI = 5").asString(), "ELIS");
    // The jump to the end leaves the page of two rows that holds row 5, so coming back shows
    // whether the edit survived.
    ds.last();
    ds.setRecNo(5);
    EXPECT_EQ(ds["TX_NOME"].asString(), "ELIS");
    EXPECT_EQ(ds["CALC"].asString(), "ELIS!");
    // rows are read when the walk reaches them: a row gone meanwhile keeps only its key
    other->run("DELETE FROM T_CLI WHERE ID_CLI = 7");
    other->run("UPDATE T_CLI SET TX_NOME = 'HUGUINHO' WHERE ID_CLI = 8");
    ds.first();
    ds.setRecNo(8);
    EXPECT_EQ(ds["TX_NOME"].asString(), "HUGUINHO");
    ds.prior();
    // The key was kept when the dataset was opened, but the row is gone from the server, so its
    // other columns read as null. Posting an edit then finds no row to update and throws.
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 7);
    EXPECT_TRUE(ds["TX_NOME"].isNull());
    ds.edit();
    ds["TX_NOME"] = "VOLTOU";
    EXPECT_THROW(ds.post(), mk::Error);
    // a row whose key changed is read again by the new key, and found by it
    ds.setRecNo(3);
    ds.edit();
    // The update has to look for the row by the old key 3. Afterwards the position stays 3, but
    // the stored key is 30, so a search for 3 fails and one for 30 succeeds.
    ds["ID_CLI"] = 30;
    ASSERT_TRUE(ds.post());
    ds.last();
    ds.first();
    ds.setRecNo(3);
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 30);
    EXPECT_EQ(ds["TX_NOME"].asString(), "CARLA");
    EXPECT_FALSE(ds.locate("ID_CLI", 3));
    ASSERT_TRUE(ds.locate("ID_CLI", 30));
    EXPECT_EQ(ds.recNo(), 3);
    ds.edit();
    // Puts the key back, since the later checks expect customer 3 in the list.
    ds["ID_CLI"] = 3;
    ASSERT_TRUE(ds.post());
    // a new row goes to the end and is read again by its key
    ds.append();
    ds["ID_CLI"] = 50;
    ds["TX_NOME"] = "NOVO";
    ASSERT_TRUE(ds.post());
    EXPECT_EQ(ds.recordCount(), 10);
    EXPECT_EQ(ds.recNo(), 10);
    ds.first();
    ds.last();
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 50);
    EXPECT_EQ(ds["CALC"].asString(), "NOVO!");
    // a deleted row leaves the walk
    ds.setRecNo(2);
    ASSERT_TRUE(ds.deleteRecord());
    EXPECT_EQ(ds.recordCount(), 9);
    EXPECT_EQ(ds["ID_CLI"].asInteger(), 3);
    EXPECT_EQ(fromOther("SELECT COUNT(*) FROM T_CLI WHERE ID_CLI = 2").asInteger(), 0);
    std::vector<int> ids;
    for (ds.first(); !ds.eof(); ds.next()) ids.push_back(ds["ID_CLI"].asInteger());
    // Customer 2 was deleted through the dataset and has left the list. Customer 7 was deleted by
    // the other connection and stays as a bare key until the refresh, which brings the count from
    // 9 to 8.
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 50}));
    // refresh keeps the current row
    ds.locate("ID_CLI", 6);
    ASSERT_TRUE(ds.refresh());
    EXPECT_TRUE(ds.paged());
    EXPECT_EQ(ds.recordCount(), 8);
    EXPECT_EQ(ds["TX_NOME"].asString(), "FABIO");
}

TEST_F(PagedDatasetTest, DetailFollowsAPagedMaster) {
    other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (1, 2, 'b')");
    other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (2, 9, 'i')");
    Dataset master(session->connection()), detail(session->connection());
    master.setSql("SELECT ID_CLI, TX_NOME FROM T_CLI ORDER BY ID_CLI");
    master.setPaging(3, 2);
    detail.setSql("SELECT ID_ITEM, ID_CLI, TX_DESCRICAO FROM T_ITEM WHERE ID_CLI = :ID_CLI");
    detail.setMaster(&master, {"ID_CLI"});
    ASSERT_TRUE(master.open());
    ASSERT_TRUE(master.paged());
    std::string visto;
    for (master.first(); !master.eof(); master.next())
        visto += detail.isEmpty() ? "-" : detail["TX_DESCRICAO"].asString();
    // One mark for each of the nine master rows: items exist for customers 2 and 9, so the letters
    // stand in the second and last places.
    EXPECT_EQ(visto, "-b------i");
    master.locate("ID_CLI", 2);
    EXPECT_EQ(detail["TX_DESCRICAO"].asString(), "b");
}

// Paging needs one table whose key is a single integer column. The other selects are read whole,
// and the caller gets the same rows in both cases.
TEST_F(PagedDatasetTest, OnlySelectsOfOneTableWithAnIntegerKeyArePaged) {
    // Five rows are past the limit of 3 set below, so a dataset that does not page does so because
    // of its select and not for lack of rows.
    for (int i = 0; i < 5; ++i) {
        other->run("INSERT INTO T_SEMCHAVE (A, B) VALUES (?, 'b')", {i});
        other->run("INSERT INTO T_DUPLA (K1, K2, TX) VALUES ('k', ?, 't')", {i});
        other->run("INSERT INTO T_ITEM (ID_ITEM, ID_CLI, TX_DESCRICAO) VALUES (?, 1, 'i')", {i});
    }
    struct Caso {
        const char* sql;
        bool paginado;
        int linhas;
    } casos[] = {
        {"SELECT C.TX_NOME, C.VL_LIMITE FROM T_CLI C WHERE C.ID_CLI > 1 ORDER BY C.TX_NOME", true, 8},
        {"SELECT TX_NOME FROM T_CLI AS C ORDER BY 1", true, 9},
        {"SELECT * FROM T_SEMCHAVE", false, 5},
        {"SELECT * FROM T_DUPLA", false, 5},
        {"SELECT I.*, C.TX_NOME FROM T_ITEM I JOIN T_CLI C ON C.ID_CLI = I.ID_CLI", false, 5},
        {"SELECT ID_CLI, TX_NOME, CAST(:SUFIXO AS VARCHAR(3)) AS SUFIXO FROM T_CLI", false, 9},
        {"SELECT FIRST 6 * FROM T_CLI ORDER BY ID_CLI", false, 6},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        Dataset ds(session->connection());
        ds.setSql(c.sql);
        // Set for each case although one statement uses it, so a parameter unknown to the
        // statement must be tolerated.
        ds.setParam("SUFIXO", "-");
        ds.setPaging(3, 2);
        ASSERT_TRUE(ds.open());
        EXPECT_EQ(ds.paged(), c.paginado);
        EXPECT_EQ(ds.recordCount(), c.linhas);
        int n = 0;
        // Counts rows whose first field has a value. In the paged cases this shows that the rows
        // were really read and not just their keys.
        for (ds.first(); !ds.eof(); ds.next()) n += ds.value(ds.fieldName(0)).isNull() ? 0 : 1;
        EXPECT_EQ(n, c.linhas);
    }
}

// The test sets no beforePost, so the padding of the number and the stamps come from the session.
// It changes the description alone, yet '7' is stored as '00007' and 'abc', which is no number, as
// '00000'.
TEST_F(DatasetTest, NumeracaoRuleRunsOnEveryPostOfTheTable) {
    other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES ('REGRA_A', '7', 'N')");
    other->run("INSERT INTO SIS_NUMERACAO (TX_TABELA, CD_NUMERACAO, TP_AUTOMATICO) VALUES ('REGRA_B', 'abc', 'N')");
    Dataset& q = session->qryConsulta();
    q.setSql("SELECT TX_TABELA, CD_NUMERACAO, TX_DESCRICAO, ID_USUARIO, DT_ATUALIZACAO FROM SIS_NUMERACAO "
             "WHERE TX_TABELA STARTING WITH 'REGRA_' ORDER BY TX_TABELA");
    ASSERT_TRUE(q.open());
    for (q.first(); !q.eof(); q.next()) {
        q.edit();
        q["TX_DESCRICAO"] = "teste";
        ASSERT_TRUE(q.post());
    }
    EXPECT_EQ(fromOther("SELECT CD_NUMERACAO FROM SIS_NUMERACAO WHERE TX_TABELA = 'REGRA_A'").asString(), "00007");
    EXPECT_EQ(fromOther("SELECT CD_NUMERACAO FROM SIS_NUMERACAO WHERE TX_TABELA = 'REGRA_B'").asString(), "00000");
    EXPECT_EQ(fromOther("SELECT ID_USUARIO FROM SIS_NUMERACAO WHERE TX_TABELA = 'REGRA_B'").asInteger(), 0);
    EXPECT_FALSE(fromOther("SELECT DT_ATUALIZACAO FROM SIS_NUMERACAO WHERE TX_TABELA = 'REGRA_A'").isNull());
}

}  // namespace
