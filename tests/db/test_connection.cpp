// Connection layer on the real server: types, text, blobs, parameters, transactions.
#include <gtest/gtest.h>
#include "db/Connection.h"
#include "support/TestDatabase.h"
#include "util/Text.h"

using namespace mk;
using mk::test::TestDatabase;

namespace {

// One database serves the whole suite, and each test gets its own connection. Rows stay in T_TIPOS
// between tests, so each test keeps to its own IDs; a new test should pick unused ones.
class ConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // When creating the database throws, db stays null and the text is kept, so that SetUp can
        // fail each test with the cause.
        try {
            db = new TestDatabase(false);
            db->runScript(
                "CREATE TABLE T_TIPOS (ID INTEGER NOT NULL PRIMARY KEY, TX VARCHAR(20), CH CHAR(5), "
                "DT DATE, FL DOUBLE PRECISION, NU NUMERIC(15,2), N9 NUMERIC(9,2), N18 NUMERIC(18,4), "
                "TL BLOB SUB_TYPE TEXT, BL BLOB SUB_TYPE 0);");
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(db) << "no test database: " << error;
        // googletest builds a new fixture object for each test, so an error handler or an open
        // transaction does not reach the next one.
        c = db->connect();
    }
    static TestDatabase* db;
    static std::string error;
    std::unique_ptr<Connection> c;
};
TestDatabase* ConnectionTest::db = nullptr;
std::string ConnectionTest::error;

TEST_F(ConnectionTest, CreatedDatabaseIsDialectOneWin1252) {
    // The subquery brings both settings back in a single row.
    Rows r = c->run("SELECT MON$SQL_DIALECT, (SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE) FROM MON$DATABASE");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asInteger(), 1);
    EXPECT_EQ(r.rows[0][1].asString(), "WIN1252");
}

TEST_F(ConnectionTest, ValuesOfEveryKindRoundTrip) {
    // Six characters, among them the euro sign, which WIN1252 has and ISO 8859-1 lacks.
    const std::string text = W("AÇÃO €");
    // Longer than the 65535 bytes one blob segment can hold, so it has to be written and read in
    // pieces. The accented last letter would reveal a lost tail.
    const std::string memo = W("Linha 1\r\nLinha 2 ção ") + std::string(70000, 'x') + W("ü");
    // The explicit length keeps the leading zero byte; without it the string would be empty.
    const std::string bytes("\x00\x01\xFF\x80zz", 6);
    const DateTime dt = DateTime::ofDate(2024, 3, 15, 14, 37, 52, 125);
    // The SQL names its parameters in capitals and the values are set in lower case, so this also
    // checks that case does not matter. fromRaw counts ten-thousandths: 35000 is 3.5 and -98765 is
    // -9.8765.
    c->run("INSERT INTO T_TIPOS (ID, TX, CH, DT, FL, NU, N9, N18, TL, BL) VALUES (:ID, :TX, :CH, :DT, :FL, :NU, :N9, :N18, :TL, :BL)",
           Params()
               .set("id", 1)
               .set("tx", text)
               .set("ch", "ab")
               .set("dt", dt)
               .set("fl", 1234.5678)
               .set("nu", Currency::fromRaw(123456))   // 12,3456 into a dialect-1 numeric (double)
               .set("n9", Currency::fromRaw(35000))
               .set("n18", Currency::fromRaw(-98765))
               .set("tl", memo)
               .set("bl", bytes));
    Rows r = c->run("SELECT ID, TX, CH, DT, FL, NU, N9, N18, TL, BL FROM T_TIPOS WHERE ID = ?", {1});
    ASSERT_EQ(r.rows.size(), 1u);
    const auto& row = r.rows[0];
    EXPECT_EQ(row[0].kind(), Value::Kind::Integer);
    EXPECT_EQ(row[1].asString(), text);
    EXPECT_EQ(row[2].asString(), "ab");   // CHAR comes back without its padding
    // In dialect 1 a DATE column holds the time too, so the whole moment must come back,
    // milliseconds included.
    EXPECT_EQ(row[3].asDateTime(), dt);
    EXPECT_DOUBLE_EQ(row[4].asFloat(), 1234.5678);
    // All four decimals survive in a column declared with two, because dialect 1 stores this
    // precision as a double.
    EXPECT_EQ(row[5].asCurrency(), Currency::fromRaw(123456));
    EXPECT_EQ(row[6].kind(), Value::Kind::Currency);
    EXPECT_EQ(row[6].asCurrency(), Currency::fromRaw(35000));
    EXPECT_EQ(row[7].asCurrency(), Currency::fromRaw(-98765));
    EXPECT_EQ(row[8].asString(), memo);
    EXPECT_EQ(row[9].asString(), bytes);
    // the text is stored as WIN1252 characters, not as bytes of another set
    Value len = c->selectValue("SELECT CHAR_LENGTH(TX) FROM T_TIPOS WHERE ID = 1");
    EXPECT_EQ(len.asInteger(), 6);
    // The text is already in capitals, so UPPER must leave it alone, and the accented parameter
    // must match the stored value.
    Value upper = c->selectValue("SELECT UPPER(TX) FROM T_TIPOS WHERE TX = ?", {text});
    EXPECT_EQ(upper.asString(), text);
}

TEST_F(ConnectionTest, MemosShortAndLongKeepTheirCharacters) {
    // a short memo goes as a string and the server makes the blob; a long one is written in segments
    for (const size_t extra : {size_t(0), size_t(32765 - 18), size_t(32766 - 18), size_t(40000)}) {
        // The fixed part has 18 characters, one byte each in WIN1252, so the memos are 18, 32765,
        // 32766 and 40018 bytes long. The middle two sit on either side of the switch between the
        // two ways of sending.
        const std::string memo = W("Obs. ção ü € \r\nfim") + std::string(extra, 'y');
        // Frees the primary key, as each round inserts ID 5 again.
        c->run("DELETE FROM T_TIPOS WHERE ID = 5");
        c->run("INSERT INTO T_TIPOS (ID, TL) VALUES (5, ?)", {memo});
        EXPECT_EQ(c->selectValue("SELECT TL FROM T_TIPOS WHERE ID = 5").asString(), memo) << extra;
        EXPECT_EQ(c->selectValue("SELECT CHAR_LENGTH(TL) FROM T_TIPOS WHERE ID = 5").asInteger(),
                  int64_t(memo.size())) << extra;
        // One more character takes the 32765-byte memo to 32766, so that round changes from one
        // way of sending to the other.
        c->run("UPDATE T_TIPOS SET TL = ? WHERE ID = 5", {memo + "!"});
        EXPECT_EQ(c->selectValue("SELECT TL FROM T_TIPOS WHERE ID = 5").asString(), memo + "!") << extra;
    }
}

TEST_F(ConnectionTest, NullsAndUnassignedParameters) {
    // A default Value and a default DateTime are both sent as NULL.
    c->run("INSERT INTO T_TIPOS (ID, TX, DT, TL) VALUES (?, ?, ?, ?)", {2, Value(), DateTime(), Value()});
    // TX is named in the SQL but never set; it goes as NULL instead of raising an error.
    c->run("INSERT INTO T_TIPOS (ID, TX) VALUES (:ID, :TX)", Params().set("ID", 3));
    Rows r = c->run("SELECT TX, DT, TL FROM T_TIPOS WHERE ID IN (2, 3)");
    ASSERT_EQ(r.rows.size(), 2u);
    for (const auto& row : r.rows)
        for (const auto& v : row) EXPECT_TRUE(v.isNull());
}

TEST_F(ConnectionTest, ParametersInsideLiteralsAndCommentsAreText) {
    ParsedSql p = parseSql("SELECT ':X', \"?\" /* :Y ? */ FROM T -- :Z ?\n WHERE A = :A AND B = ? AND C=:A");
    // One entry for each marker, in order: an unnamed ? gives an empty name, and A is listed twice
    // because each use becomes its own ? in the text.
    EXPECT_EQ(p.names, (std::vector<std::string>{"A", "", "A"}));
    EXPECT_EQ(p.text, "SELECT ':X', \"?\" /* :Y ? */ FROM T -- :Z ?\n WHERE A = ? AND B = ? AND C=?");
    // PSQL bodies keep their variables
    EXPECT_TRUE(parseSql("CREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END").names.empty());
}

TEST_F(ConnectionTest, AffectedRowsAndReturning) {
    c->run("INSERT INTO T_TIPOS (ID, TX) VALUES (10, 'a')");
    c->run("INSERT INTO T_TIPOS (ID, TX) VALUES (11, 'a')");
    // Exactly two holds only while no other test leaves a row with TX = 'a'.
    EXPECT_EQ(c->execute("UPDATE T_TIPOS SET TX = 'b' WHERE TX = 'a'"), 2);
    Rows r = c->run("UPDATE T_TIPOS SET TX = 'c' WHERE ID = 99 RETURNING TX");
    // An update that matches nothing must give no row at all, not one row of nulls.
    EXPECT_TRUE(r.rows.empty());
    r = c->run("UPDATE T_TIPOS SET TX = 'c' WHERE ID = 10 RETURNING TX");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asString(), "c");
}

TEST_F(ConnectionTest, ForEachHandsRowsInOrderAndSurvivesASinkThatThrows) {
    c->run("DELETE FROM T_TIPOS WHERE ID BETWEEN 30 AND 39");
    for (int k = 30; k < 35; ++k) c->run("INSERT INTO T_TIPOS (ID, TX) VALUES (?, ?)", {k, "r" + std::to_string(k)});
    std::vector<std::string> vistos;
    c->forEach("SELECT ID, TX FROM T_TIPOS WHERE ID BETWEEN ? AND 39 ORDER BY ID DESC", {31},
               [&](const std::vector<Value>& r) { vistos.push_back(r[0].asString() + r[1].asString()); });
    // Rows 34 down to 31, each written as ID followed by TX; 30 lies below the lower bound passed
    // as the parameter.
    EXPECT_EQ(vistos, (std::vector<std::string>{"34r34", "33r33", "32r32", "31r31"}));
    // a sink that throws: the exception reaches the caller, the connection goes on
    int chamadas = 0;
    EXPECT_THROW(c->forEach("SELECT ID FROM T_TIPOS WHERE ID BETWEEN 30 AND 39", {},
                            [&](const std::vector<Value>&) {
                                // Throws at the second of five rows, while the query still has
                                // rows to deliver. The count afterwards shows that the connection
                                // can still run statements.
                                if (++chamadas == 2) throw std::runtime_error("parou");
                            }),
                 std::runtime_error);
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(c->selectValue("SELECT COUNT(*) FROM T_TIPOS WHERE ID BETWEEN 30 AND 39").asInteger(), 5);
    EXPECT_THROW(c->forEach("SELECT NADA FROM T_TIPOS", {}, [](const std::vector<Value>&) {}), DbError);
}

TEST_F(ConnectionTest, EachStatementIsCommittedAtOnce) {
    auto other = db->connect();
    c->execute("INSERT INTO T_TIPOS (ID, TX) VALUES (20, 'visto')");
    EXPECT_EQ(other->selectValue("SELECT TX FROM T_TIPOS WHERE ID = 20").asString(), "visto");
    // an explicit transaction is seen by others only when committed
    c->startTransaction();
    c->run("UPDATE T_TIPOS SET TX = 'pendente' WHERE ID = 20");
    // The other connection must neither wait for the pending change nor see it; it reads the last
    // committed value.
    EXPECT_EQ(other->selectValue("SELECT TX FROM T_TIPOS WHERE ID = 20").asString(), "visto");
    c->commit();
    EXPECT_EQ(other->selectValue("SELECT TX FROM T_TIPOS WHERE ID = 20").asString(), "pendente");
}

TEST_F(ConnectionTest, ErrorsWithoutHandlerAreThrown) {
    try {
        c->run("SELEC 1 FROM RDB$DATABASE");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), 335544569);
        // The error carries the SQL as it was written, so a caller can show which statement
        // failed.
        EXPECT_EQ(e.statement(), "SELEC 1 FROM RDB$DATABASE");
        EXPECT_FALSE(e.messageLines().empty());
    }
    EXPECT_THROW(c->execute("INSERT INTO NAO_EXISTE VALUES (1)"), DbError);
    // the connection goes on working
    EXPECT_EQ(c->selectValue("SELECT 1 FROM RDB$DATABASE").asInteger(), 1);
}

TEST_F(ConnectionTest, HandlerTakesErrorsAndCallReturns) {
    std::vector<long> seen;
    c->setErrorHandler([&](const DbError& e) { seen.push_back(e.code()); });
    // -1 tells a handled failure from a statement that ran and affected 0 rows.
    EXPECT_EQ(c->execute("DELETE FROM NAO_EXISTE"), -1);
    EXPECT_TRUE(c->select("SELECT X FROM NAO_EXISTE").rows.empty());
    // One handler call for each of the two failures above.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_THROW(c->run("DELETE FROM NAO_EXISTE"), DbError);   // run() always throws
}

TEST_F(ConnectionTest, SchemaChangeDropsPreparedStatements) {
    c->run("CREATE TABLE T_TEMP (A INTEGER)");
    c->run("INSERT INTO T_TEMP (A) VALUES (1)");
    EXPECT_EQ(c->selectValue("SELECT COUNT(*) FROM T_TEMP").asInteger(), 1);
    // Firebird refuses to drop a table that a prepared statement still uses, so the statements
    // kept from the lines above must be released first.
    c->run("DROP TABLE T_TEMP");
    // Same text as the count before the drop: it has to be prepared again and fail, not run from a
    // kept statement.
    EXPECT_THROW(c->run("SELECT COUNT(*) FROM T_TEMP"), DbError);
}

TEST_F(ConnectionTest, TableInfoReadsKeysAndRequiredColumns) {
    c->run("CREATE TABLE T_INFO (A INTEGER NOT NULL, B VARCHAR(5) NOT NULL, C INTEGER DEFAULT 0 NOT NULL, "
           "D BLOB SUB_TYPE TEXT, E COMPUTED BY (A + 1), CONSTRAINT PK_T_INFO PRIMARY KEY (B, A))");
    // Looked up in lower case although the server stores the name in capitals.
    const TableInfo& t = c->tableInfo("t_info");
    // Key columns follow the order in the constraint, (B, A), not their order in the table.
    EXPECT_EQ(t.primaryKey, (std::vector<std::string>{"B", "A"}));
    ASSERT_EQ(t.columns.size(), 5u);
    EXPECT_TRUE(t.column("A")->notNull);
    EXPECT_TRUE(t.column("C")->hasDefault);
    EXPECT_TRUE(t.column("D")->blob);
    EXPECT_FALSE(t.column("D")->notNull);
    EXPECT_TRUE(t.column("E")->computed);
    // An unknown table is not an error: the result simply says that it does not exist.
    EXPECT_FALSE(c->tableInfo("NAO_EXISTE").exists());
}

}  // namespace

namespace {

TEST(EmbeddedConnection, PlainPathUsesTheEmbeddedEngine) {
    mk::test::TempDir dir;
    // A path with no host in front is what selects the embedded engine.
    const std::string path = dir.path() + "embutido.fdb";
    Connection::createDatabase(path, "SYSDBA", "", {8192, false});
    Connection c;
    ASSERT_TRUE(c.connect(path, "SYSDBA", ""));
    EXPECT_EQ(c.selectValue("SELECT MON$SQL_DIALECT FROM MON$DATABASE").asInteger(), 1);
    c.run("CREATE TABLE T (TX VARCHAR(10))");
    c.run("INSERT INTO T (TX) VALUES (?)", {W("ÇÃO")});
    EXPECT_EQ(c.selectValue("SELECT TX FROM T").asString(), W("ÇÃO"));
    c.dropDatabase();
    // Dropping the database also ends the connection, so c cannot be used again without a new
    // connect.
    EXPECT_FALSE(c.connected());
}

}  // namespace
