// Start-up of the modules in order on the real server: store and school start-up work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "data/Startup.h"
#include "data/dtmSchool.h"
#include "support/TestDatabase.h"
#include "util/Text.h"

using mk::W;

namespace {

// Runs the whole start-up against a real database and compares the tables before and after. SetUp
// empties the tables concerned and writes the ini and settings files that start-up reads; a test
// then seeds rows, calls iniciar and checks the result through its own connection. The database is
// shared by the suite, while the folder, front end and Startup object belong to one test. Seeding
// must come before iniciar, and several tests call it twice to show what a second start leaves
// alone.
class StartupTest : public ::testing::Test {
protected:
    // Created once for all tests of the suite, so rows left by one test are still there for the
    // next until SetUp deletes them.
    static void SetUpTestSuite() { db_ = std::make_unique<mk::test::TestDatabase>(); }
    static void TearDownTestSuite() { db_.reset(); }

    void SetUp() override { usarBanco(*db_); }

    // Start-up and the checks work on this database from now on.
    void usarBanco(const mk::test::TestDatabase& db)
    {
        // Replaces the earlier connection, so a second call moves the seeding and the checks to
        // the other database as well.
        conn_ = db.connect();
        // SIS_CODIGOS holds the key counters. With it emptied, new keys are predictable: the first
        // series gets 1.
        for (const char* t : {"STR_PRODUTOS", "STR_TIPOS", "STR_SERIES", "STR_CONFIGURACAO", "STR_VENDAS",
                              "STR_PONTOSVENDA", "SCH_CONFIGURACAO", "SIS_CODIGOS"})
            conn_->run(std::string("DELETE FROM ") + t);
        // The temporary stream is closed at the end of this statement, so the ini is complete on
        // disk before start-up reads it. Binary mode keeps the line ends exactly as written.
        std::ofstream(dir_.path() + "sistema.ini", std::ios::binary)
            << "[Dados]\r\nDir=" << db.connectionString() << "\r\n[Sistema]\r\nAjustarDataHora=0\r\n";
        // The database password goes into the settings file, apart from the connection string in
        // the ini; start-up is given the folder that holds both.
        mk::Settings s;
        s.set(mk::Settings::kSenhaBanco, db.password());
        s.set(mk::Settings::kSenhaAdministrador, "adm");
        s.save(dir_.path() + "marrowkite.conf");
    }

    // Gives nullopt when start-up ran to its end and the exit code when it ended the program.
    // Other exceptions pass through and fail the test.
    std::optional<int> iniciar(const mk::Startup::Ganchos& ganchos = {})
    {
        mk::ParametrosSistema p;
        p.dirSistema = dir_.path();
        p.iniSuite = dir_.path() + "quintavelor.ini";
        p.ambiente = mk::Ambiente::fixo();
        // Destroys the previous Startup first. Assigning the new one alone would construct it
        // while the old one was still alive.
        startup.reset();
        startup = std::make_unique<mk::Startup>(fe, p);
        try {
            startup->executar(ganchos);
        } catch (const mk::ProgramEnded& e) {
            return e.exitCode;
        }
        return std::nullopt;
    }
    // The text is pasted after FROM, so a caller may add a WHERE clause to the table name.
    int64_t contar(const std::string& tabela) { return conn_->selectValue("SELECT COUNT(*) FROM " + tabela).asInt64(); }
    mk::Value valor(const std::string& sql) { return conn_->selectValue(sql); }

    static std::unique_ptr<mk::test::TestDatabase> db_;
    // Declared before conn_ and startup: members are destroyed in reverse order, so both are gone
    // before this database is. For the same reason fe outlives the Startup that was built on it.
    std::unique_ptr<mk::test::TestDatabase> proprio_;   // a test that changes the tables themselves
    mk::test::TempDir dir_;
    std::unique_ptr<mk::Connection> conn_;
    mk::test::RecordingFrontEnd fe;
    std::unique_ptr<mk::Startup> startup;
};

std::unique_ptr<mk::test::TestDatabase> StartupTest::db_;

TEST_F(StartupTest, ModulesAreCreatedInOrderAroundTheHooks)
{
    std::vector<std::string> ordem;
    mk::Startup::Ganchos g;
    // Sets the module name that the second hook reads back, which shows that both hooks see the
    // same system values.
    g.janelaPrincipal = [&](mk::TdtmSistema& s) {
        s.valores().Modulo = "MARROWKITE";
        // The system data module is complete; no data module exists yet.
        ordem.push_back("janela:" + std::to_string(contar("SIS_USUARIOS")) + "," + std::to_string(contar("STR_SERIES")));
    };
    g.janelasOcultas = [&](mk::Startup& st) {
        ordem.push_back("ocultas:" + std::to_string(contar("STR_SERIES")) + "," +
                        std::to_string(contar("SCH_CONFIGURACAO")) + "," + st.sistema().valores().Modulo);
    };
    ASSERT_EQ(iniciar(g), std::nullopt);
    EXPECT_TRUE(fe.boxes.empty());
    // The series count goes from 0 to 1 between the two hooks, so the store's work falls between
    // them. The school row is there by the second hook too.
    EXPECT_EQ(ordem, (std::vector<std::string>{"janela:1,0", "ocultas:1,1,MARROWKITE"}));
}

TEST_F(StartupTest, StoreStartUpWork)
{
    // A counter at 10 makes the five new types 11 to 15. The next two counters carry singular
    // table names that start-up renames to the plural.
    conn_->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('STR_TIPOS', 10)");
    conn_->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('STR_ORCAMENTO', 44)");
    conn_->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('STR_ESTOQUE', 55)");
    struct Produto {
        int id;
        const char* tp;   // nullptr: null
    };
    // Covers each known type code, a null, an unknown code and a lower-case one.
    for (const Produto& p : {Produto{1, "R"}, Produto{2, nullptr}, Produto{3, "F"}, Produto{4, "M"},
                             Produto{5, "C"}, Produto{6, "S"}, Produto{7, "X"}, Produto{8, "r"}})
        conn_->run("INSERT INTO STR_PRODUTOS (ID_PRODUTO, TP_PRODUTO, ID_TIPO) VALUES (?, ?, NULL)",
                   {p.id, p.tp ? mk::Value(p.tp) : mk::Value()});
    // From here on rows come in pairs, one with a null and one with a value: start-up may fill the
    // first but must keep the second.
    conn_->run("INSERT INTO STR_CONFIGURACAO (ID_CONFIGURACAO, TP_APLICACAO) VALUES (1, NULL)");
    conn_->run("INSERT INTO STR_CONFIGURACAO (ID_CONFIGURACAO, TP_APLICACAO) VALUES (2, 'X')");
    conn_->run("INSERT INTO STR_VENDAS (ID_VENDA, ID_SERIE) VALUES (1, NULL)");
    conn_->run("INSERT INTO STR_VENDAS (ID_VENDA, ID_SERIE) VALUES (2, 7)");
    conn_->run("INSERT INTO STR_PONTOSVENDA (ID_PONTOVENDA, TP_VENDA_INICIO) VALUES (1, NULL)");
    conn_->run("INSERT INTO STR_PONTOSVENDA (ID_PONTOVENDA, TP_VENDA_INICIO) VALUES (2, 'A')");

    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_TRUE(fe.boxes.empty());

    const mk::Rows series = conn_->select("SELECT * FROM STR_SERIES");
    ASSERT_EQ(series.rows.size(), 1u);
    EXPECT_EQ(series.value(0, "CD_SERIE").asString(), "A-1");
    EXPECT_EQ(series.value(0, "ID_SERIE").asInteger(), 1);
    EXPECT_EQ(series.value(0, "ID_USUARIO").asInteger(), 0);
    EXPECT_FALSE(series.value(0, "DT_ATUALIZACAO").isNull());

    const mk::Rows tipos = conn_->select("SELECT ID_TIPO, TX_DESCRICAO, ID_USUARIO, DT_ATUALIZACAO FROM STR_TIPOS ORDER BY ID_TIPO");
    ASSERT_EQ(tipos.rows.size(), 5u);
    const std::vector<std::string> nomes = {"Revenda", "Fabricado", W("Matéria-Prima"), "Componente", "Consumo"};
    for (size_t i = 0; i < 5; ++i) {
        // Keys follow the counter: index 0 gives 11 and index 4 gives 15.
        EXPECT_EQ(tipos.value(i, "ID_TIPO").asInteger(), int(11 + i));
        EXPECT_EQ(tipos.value(i, "TX_DESCRICAO").asString(), nomes[i]);
        EXPECT_FALSE(tipos.value(i, "DT_ATUALIZACAO").isNull());
    }
    struct Esperado {
        int produto;
        std::optional<int> tipo;
    };
    // A null code counts as R and gets type 11. X and the lower-case r match nothing and stay
    // without a type, so the comparison is case-sensitive.
    for (const Esperado& e : {Esperado{1, 11}, Esperado{2, 11}, Esperado{3, 12}, Esperado{4, 13}, Esperado{5, 14},
                              Esperado{6, 15}, Esperado{7, std::nullopt}, Esperado{8, std::nullopt}}) {
        SCOPED_TRACE(e.produto);
        const mk::Value v = conn_->selectValue("SELECT ID_TIPO FROM STR_PRODUTOS WHERE ID_PRODUTO = ?", {e.produto});
        if (e.tipo)
            EXPECT_EQ(v.asInteger(), *e.tipo);
        else
            EXPECT_TRUE(v.isNull());
    }

    EXPECT_EQ(valor("SELECT TP_APLICACAO FROM STR_CONFIGURACAO WHERE ID_CONFIGURACAO = 1").asString(), "C");
    EXPECT_EQ(valor("SELECT TP_APLICACAO FROM STR_CONFIGURACAO WHERE ID_CONFIGURACAO = 2").asString(), "X");
    // The rename carries the counter's value along, 44 and 55, so numbering goes on where it
    // stopped; the old names must be gone.
    EXPECT_EQ(valor("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = 'STR_ORCAMENTOS'").asInteger(), 44);
    EXPECT_EQ(valor("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = 'STR_ESTOQUES'").asInteger(), 55);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM SIS_CODIGOS WHERE TX_TABELA IN ('STR_ORCAMENTO', 'STR_ESTOQUE')").asInteger(), 0);
    EXPECT_EQ(valor("SELECT ID_SERIE FROM STR_VENDAS WHERE ID_VENDA = 1").asInteger(), 1);
    EXPECT_EQ(valor("SELECT ID_SERIE FROM STR_VENDAS WHERE ID_VENDA = 2").asInteger(), 7);
    EXPECT_EQ(valor("SELECT TP_VENDA_INICIO FROM STR_PONTOSVENDA WHERE ID_PONTOVENDA = 1").asString(), "B");
    EXPECT_EQ(valor("SELECT TP_VENDA_INICIO FROM STR_PONTOSVENDA WHERE ID_PONTOVENDA = 2").asString(), "A");

    // A second start adds nothing and leaves the products' types alone.
    conn_->run("UPDATE STR_PRODUTOS SET ID_TIPO = 99 WHERE ID_PRODUTO = 1");
    // Product 2 has a null code and would get 11 again if the assignment were repeated; product 1
    // would lose its 99.
    conn_->run("UPDATE STR_PRODUTOS SET ID_TIPO = NULL WHERE ID_PRODUTO = 2");
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_EQ(contar("STR_SERIES"), 1);
    EXPECT_EQ(contar("STR_TIPOS"), 5);
    EXPECT_EQ(valor("SELECT ID_TIPO FROM STR_PRODUTOS WHERE ID_PRODUTO = 1").asInteger(), 99);
    EXPECT_TRUE(valor("SELECT ID_TIPO FROM STR_PRODUTOS WHERE ID_PRODUTO = 2").isNull());
    // Still 15: the second start drew no further keys from the counter.
    EXPECT_EQ(valor("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = 'STR_TIPOS'").asInteger(), 15);
}

TEST_F(StartupTest, FailuresOfTheStoreCorrectionsPassSilently)
{
    // Both counters exist: the rename violates the key and is skipped without a message.
    conn_->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('STR_ESTOQUE', 3)");
    conn_->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('STR_ESTOQUES', 8)");
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_TRUE(fe.boxes.empty());
    // Both rows keep their own value, 3 and 8; nothing is merged or overwritten.
    EXPECT_EQ(valor("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = 'STR_ESTOQUE'").asInteger(), 3);
    EXPECT_EQ(valor("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = 'STR_ESTOQUES'").asInteger(), 8);
    EXPECT_EQ(contar("SCH_CONFIGURACAO"), 1);   // the start went on
    // The skipped rename leaves no error log either, so the failure shows neither on screen nor on
    // disk.
    EXPECT_EQ(mk::test::errorLogs(dir_.path()), "");
}

TEST_F(StartupTest, SchoolConfigurationRow)
{
    ASSERT_EQ(iniciar(), std::nullopt);
    const mk::Rows r = conn_->select("SELECT * FROM SCH_CONFIGURACAO");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.value(0, "ID_CONFIGURACAO").asInteger(), 1);
    for (const char* c : {"NR_PESO_1", "NR_PESO_2", "NR_PESO_3", "NR_PESO_4"})
        EXPECT_EQ(r.value(0, c).asInteger(), 1) << c;
    EXPECT_EQ(r.value(0, "NR_MEDIA").asFloat(), 5.0);
    EXPECT_EQ(r.value(0, "NR_FREQUENCIA").asFloat(), 75.0);
    EXPECT_FALSE(r.value(0, "DT_ATUALIZACAO").isNull());
    EXPECT_EQ(contar("SIS_CODIGOS WHERE TX_TABELA = 'SCH_CONFIGURACAO'"), 0);   // no key drawn

    // An existing row is kept as it is and gives the defaults.
    conn_->run("UPDATE SCH_CONFIGURACAO SET NR_MEDIA = 6, TX_NACIONALIDADE = 'Brasileira', "
               "TX_NATURALIDADE = 'S\xE3o Paulo'");
    // A new Startup is built here, so the defaults checked below were read from the updated row
    // and not kept from the first start.
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_EQ(contar("SCH_CONFIGURACAO"), 1);
    EXPECT_EQ(valor("SELECT NR_MEDIA FROM SCH_CONFIGURACAO").asFloat(), 6.0);
    EXPECT_EQ(startup->school().NacionalidadePadrao, "Brasileira");
    // Compared as raw bytes, without conversion: the byte E3 in the database must reach the
    // default unchanged.
    EXPECT_EQ(startup->school().NaturalidadePadrao, "S\xE3o Paulo");
}

// A suite database without the columns that start-up does not need still starts.
TEST_F(StartupTest, OptionalColumnsMayBeMissing)
{
    proprio_ = std::make_unique<mk::test::TestDatabase>();   // the suite's database keeps its columns
    // Points the connection, the ini and the settings at the private database. The files SetUp
    // wrote are overwritten, so this must come before iniciar.
    usarBanco(*proprio_);
    for (const char* ddl : {"ALTER TABLE SCH_CONFIGURACAO DROP TX_NACIONALIDADE",
                            "ALTER TABLE SCH_CONFIGURACAO DROP TX_NATURALIDADE",
                            "ALTER TABLE SIS_GRUPOS_ACESSOS DROP TP_ACESSO",
                            "ALTER TABLE SIS_GRUPOS_ACESSOS DROP ID_USUARIO",
                            "ALTER TABLE SIS_GRUPOS_ACESSOS DROP DT_ATUALIZACAO",
                            "ALTER TABLE SIS_ACESSOS DROP TX_DESCRICAO",
                            "ALTER TABLE SIS_ACESSOS DROP TX_MODULO"})
        conn_->run(ddl);
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_EQ(contar("SCH_CONFIGURACAO"), 1);
    // A missing column gives an empty default instead of stopping the start.
    EXPECT_EQ(startup->school().NacionalidadePadrao, "");
}

}  // namespace
