// System data module on the real server: connection step, version check, clock, first rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>

#include "db/Configuracao.h"
#include "db/Sistema.h"
#include "support/TestDatabase.h"
#include "util/Text.h"

using mk::W;
using mk::test::RecordingFrontEnd;

namespace {

// Starts the system data module against a real test database and checks what it stores, shows and
// refuses. SetUp empties the tables and writes the two configuration files; a test then adjusts
// rows, files or environment and calls iniciar(). That helper turns a ProgramEnded exception into
// an exit code, with nothing returned for a normal start. Message boxes are recorded in the front
// end, clock changes in a list, and the stored rows are read through a connection of the fixture's
// own.
const char* const kSenhaAdmin = "Adm;in\\1";

// Creating a database is slow, so one serves the whole suite and SetUp clears its tables instead.
// The module is declared last and therefore destroyed first, while the front end and the clock
// list it reports to still exist.
class SistemaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db_ = std::make_unique<mk::test::TestDatabase>(); }
    static void TearDownTestSuite() { db_.reset(); }

    void SetUp() override
    {
        conn_ = db_->connect();
        // Rows from earlier tests would otherwise remain, as the database outlives them.
        // SIS_CODIGOS is on the list because it holds the counters for new identifiers, and tests
        // expect exact numbers.
        for (const char* t : {"SIS_GRUPOS_ACESSOS", "SIS_ACESSOS", "SIS_USUARIOS", "SIS_GRUPOS", "SIS_EMPRESA",
                              "SIS_VERSAO", "SIS_INTERNET", "SIS_BACKUP", "SIS_CODIGOS"})
            conn_->run(std::string("DELETE FROM ") + t);
        // The clock adjustment is turned off here; the clock test writes the file again to turn it
        // on.
        sistemaIni("[Dados]\r\nDir=" + db_->connectionString() + "\r\n[Sistema]\r\nAjustarDataHora=0\r\n");
        mk::Settings s;
        s.set(mk::Settings::kSenhaBanco, db_->password());
        s.set(mk::Settings::kSenhaAdministrador, kSenhaAdmin);
        s.save(dir_.path() + "marrowkite.conf");
    }

    // Opening the stream replaces the previous content, so callers must pass the complete file,
    // including the database entry.
    void sistemaIni(const std::string& text) { std::ofstream(dir_.path() + "sistema.ini", std::ios::binary) << text; }

    // Creates the module as the program does; the exit code when it ended the program.
    std::optional<int> iniciar(mk::VersionResource versao = mk::VersionResource::program())
    {
        mk::ParametrosSistema p;
        p.dirSistema = dir_.path();
        p.iniSuite = dir_.path() + "quintavelor.ini";
        // The callback records the time it is given, so no test changes the clock of the machine.
        p.ajustarRelogio = [this](const mk::DateTime& t) { relogio.push_back(t); };
        p.versao = std::move(versao);
        // The map is read at each start, so a test changes the environment by editing ambiente
        // before calling iniciar().
        p.ambiente = mk::Ambiente::fixo(ambiente);
        // The old module is destroyed before the new one is built. Assigning directly would
        // construct the second while the first was still alive, with its connection.
        sistema.reset();
        sistema = std::make_unique<mk::TdtmSistema>(fe, p);
        try {
            sistema->DataModuleCreate();
        } catch (const mk::ProgramEnded& e) {
            // The module is kept after the program ends, so a test can still look at its values
            // and its connection.
            return e.exitCode;
        }
        return std::nullopt;
    }

    mk::Rows linhas(const std::string& sql) { return conn_->select(sql); }
    int64_t contar(const std::string& tabela) { return conn_->selectValue("SELECT COUNT(*) FROM " + tabela).asInt64(); }

    static std::unique_ptr<mk::test::TestDatabase> db_;
    mk::test::TempDir dir_;
    std::unique_ptr<mk::Connection> conn_;
    RecordingFrontEnd fe;
    std::map<std::string, std::string> ambiente;   // the only environment variables the module sees
    std::vector<mk::DateTime> relogio;
    std::unique_ptr<mk::TdtmSistema> sistema;
};

std::unique_ptr<mk::test::TestDatabase> SistemaTest::db_;

TEST_F(SistemaTest, FreshDatabaseGetsItsFirstRowsOnce)
{
    // The counter stands at 7, so the first group must take 8. A fixed first number would not
    // pass.
    conn_->run("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('SIS_GRUPOS', 7)");
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_TRUE(fe.boxes.empty());
    EXPECT_EQ(sistema->valores().VersaoPrograma, MARROWKITE_VERSION);
    EXPECT_EQ(sistema->valores().BancoDados, db_->connectionString());

    const mk::Rows g = linhas("SELECT ID_GRUPO, TX_DESCRICAO, ID_USUARIO, DT_ATUALIZACAO FROM SIS_GRUPOS");
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(g.value(0, "ID_GRUPO").asInteger(), 8);   // from the counter
    EXPECT_EQ(g.value(0, "TX_DESCRICAO").asString(), "ADMINISTRADOR DO SISTEMA");
    EXPECT_EQ(g.value(0, "ID_USUARIO").asInteger(), 0);
    EXPECT_FALSE(g.value(0, "DT_ATUALIZACAO").isNull());

    const mk::Rows u = linhas("SELECT * FROM SIS_USUARIOS");
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.value(0, "ID_USUARIO").asInteger(), 1);
    EXPECT_EQ(u.value(0, "TX_NOME").asString(), "MASTER");
    EXPECT_EQ(u.value(0, "TX_USUARIO").asString(), "MASTER");
    EXPECT_EQ(u.value(0, "TX_DESCRICAO").asString(), "ADMINISTRADOR DO SISTEMA");
    // The semicolon and backslash of the password must come through the settings file and the
    // insert unchanged.
    EXPECT_EQ(u.value(0, "TX_SENHA").asString(), kSenhaAdmin);
    EXPECT_EQ(u.value(0, "TX_SENHA2").asString(), kSenhaAdmin);
    // The first user is put in the group that was just created, using the number drawn from the
    // counter.
    EXPECT_EQ(u.value(0, "ID_GRUPO").asInteger(), 8);
    EXPECT_FALSE(u.value(0, "DT_ATUALIZACAO").isNull());

    const mk::Rows e = linhas("SELECT * FROM SIS_EMPRESA");
    ASSERT_EQ(e.rows.size(), 1u);
    EXPECT_EQ(e.value(0, "ID_EMPRESA").asInteger(), 1);
    EXPECT_EQ(e.value(0, "TX_NOME").asString(), "NOME DA EMPRESA");
    EXPECT_EQ(e.value(0, "ID_USUARIO").asInteger(), 0);
    EXPECT_FALSE(e.value(0, "DT_ATUALIZACAO").isNull());

    const mk::Rows i = linhas("SELECT * FROM SIS_INTERNET");
    ASSERT_EQ(i.rows.size(), 1u);
    EXPECT_EQ(i.value(0, "ID_INTERNET").asInteger(), 1);
    // The new company row has no mail account, so there is nothing to copy and the field stays
    // null.
    EXPECT_TRUE(i.value(0, "TX_EMAIL_CONTA").isNull());

    EXPECT_EQ(linhas("SELECT ID_BACKUP FROM SIS_BACKUP").rows.size(), 1u);
    EXPECT_EQ(conn_->selectValue("SELECT ID_BACKUP FROM SIS_BACKUP").asInteger(), 1);
    EXPECT_EQ(contar("SIS_VERSAO"), 0);   // no version row is made up

    // The rights and the user tables stay open; the others are closed.
    EXPECT_TRUE(sistema->tblAcessos().active());
    EXPECT_TRUE(sistema->tblGrupos().active());
    EXPECT_TRUE(sistema->tblUsuarios().active());
    EXPECT_TRUE(sistema->tblGruposAcessos().active());
    EXPECT_FALSE(sistema->tblEmpresa().active());
    EXPECT_FALSE(sistema->tblVersao().active());
    EXPECT_FALSE(sistema->tblInternet().active());
    EXPECT_FALSE(sistema->tblBackup().active());

    // The parentheses are empty because SIS_VERSAO has no row; with a version they hold its text.
    EXPECT_EQ(sistema->textoStatusDados(), "Dados: " + db_->connectionString() + " ()");
    EXPECT_EQ(sistema->nomeEmpresa(), "NOME DA EMPRESA");

    // A second start adds nothing and draws no identifier.
    const mk::Rows antes = linhas("SELECT TX_TABELA, ID_CODIGO FROM SIS_CODIGOS ORDER BY TX_TABELA");
    sistema.reset();
    ASSERT_EQ(iniciar(), std::nullopt);
    for (const char* t : {"SIS_GRUPOS", "SIS_USUARIOS", "SIS_EMPRESA", "SIS_INTERNET", "SIS_BACKUP"})
        EXPECT_EQ(contar(t), 1) << t;
    // Comparing the counters as well as the row counts would reveal an identifier drawn for a row
    // that was not inserted.
    EXPECT_EQ(linhas("SELECT TX_TABELA, ID_CODIGO FROM SIS_CODIGOS ORDER BY TX_TABELA").rows, antes.rows);
}

TEST_F(SistemaTest, FilledTablesAreLeftUnchanged)
{
    // ZETA comes first both by insertion and by number, so reaching ALFA below can only result
    // from sorting by description.
    conn_->run("INSERT INTO SIS_GRUPOS (ID_GRUPO, TX_DESCRICAO, ID_USUARIO) VALUES (5, 'ZETA', 3)");
    conn_->run("INSERT INTO SIS_GRUPOS (ID_GRUPO, TX_DESCRICAO, ID_USUARIO) VALUES (9, 'ALFA', 3)");
    conn_->run("INSERT INTO SIS_ACESSOS (ID_ACESSO, TX_DESCRICAO) VALUES (1, 'A')");
    conn_->run("INSERT INTO SIS_ACESSOS (ID_ACESSO, TX_DESCRICAO) VALUES (2, 'B')");
    conn_->run("INSERT INTO SIS_GRUPOS_ACESSOS (ID_GRUPO, ID_ACESSO, TP_ACESSO) VALUES (9, 1, 'S')");
    conn_->run("INSERT INTO SIS_GRUPOS_ACESSOS (ID_GRUPO, ID_ACESSO, TP_ACESSO) VALUES (9, 2, 'S')");
    conn_->run("INSERT INTO SIS_GRUPOS_ACESSOS (ID_GRUPO, ID_ACESSO, TP_ACESSO) VALUES (5, 1, 'N')");
    conn_->run("INSERT INTO SIS_USUARIOS (ID_USUARIO, TX_NOME, TX_SENHA) VALUES (4, 'JOSE', 'x')");
    conn_->run("INSERT INTO SIS_EMPRESA (ID_EMPRESA, TX_NOME, TX_EMAIL_CONTA) VALUES (3, 'ACME', 'c@acme')");
    conn_->run("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80')");
    conn_->run("INSERT INTO SIS_INTERNET (ID_INTERNET, TX_EMAIL_CONTA) VALUES (2, 'outro')");
    conn_->run("INSERT INTO SIS_BACKUP (ID_BACKUP, TX_DIRETORIO) VALUES (6, '/b')");
    // The queries that return several rows have an ORDER BY, since the server promises no order
    // without one and the comparison goes row by row. SIS_CODIGOS is included to show that no
    // counter was created.
    const std::vector<std::string> consultas = {
        "SELECT * FROM SIS_GRUPOS ORDER BY ID_GRUPO",  "SELECT * FROM SIS_USUARIOS", "SELECT * FROM SIS_EMPRESA",
        "SELECT * FROM SIS_VERSAO",   "SELECT * FROM SIS_INTERNET", "SELECT * FROM SIS_BACKUP",
        "SELECT * FROM SIS_GRUPOS_ACESSOS ORDER BY ID_GRUPO, ID_ACESSO", "SELECT * FROM SIS_CODIGOS"};
    std::vector<mk::Rows> antes;
    for (const auto& c : consultas)
        antes.push_back(linhas(c));

    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_TRUE(fe.boxes.empty());
    for (size_t n = 0; n < consultas.size(); ++n)
        EXPECT_EQ(linhas(consultas[n]).rows, antes[n].rows) << consultas[n];

    // The groups are read by description: the current group is ALFA, and its rights are open.
    EXPECT_EQ(sistema->tblGrupos().value("ID_GRUPO").asInteger(), 9);
    // Two of the three rights inserted belong to group 9; the third belongs to group 5 and must
    // not appear.
    EXPECT_EQ(sistema->tblGruposAcessos().recordCount(), 2);
    EXPECT_EQ(sistema->textoStatusDados(), "Dados: " + db_->connectionString() + " (2.80)");
    EXPECT_EQ(sistema->nomeEmpresa(), "ACME");
}

TEST_F(SistemaTest, FirstUserJoinsTheFirstGroupByDescription)
{
    conn_->run("INSERT INTO SIS_GRUPOS (ID_GRUPO, TX_DESCRICAO, ID_USUARIO) VALUES (5, 'ZETA', 3)");
    conn_->run("INSERT INTO SIS_GRUPOS (ID_GRUPO, TX_DESCRICAO, ID_USUARIO) VALUES (9, 'ALFA', 3)");
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_EQ(contar("SIS_GRUPOS"), 2);
    // ALFA has the higher number, 9, but is first by description, so the new user joins it. No
    // third group is created.
    EXPECT_EQ(conn_->selectValue("SELECT ID_GRUPO FROM SIS_USUARIOS WHERE TX_USUARIO = 'MASTER'").asInteger(), 9);
    EXPECT_EQ(contar("SIS_USUARIOS"), 1);
}

TEST_F(SistemaTest, EmptyInternetRowTakesTheCompanyMailSettings)
{
    conn_->run("INSERT INTO SIS_EMPRESA (ID_EMPRESA, TX_NOME, TX_EMAIL_CONTA, TX_EMAIL_USUARIO, TX_EMAIL_SENHA, "
               "TX_EMAIL_SMTP, TX_EMAIL_POP) VALUES (1, 'ACME', 'conta@acme', 'usuario', 's\xE9nha', 'smtp.acme', "
               "'pop.acme')");
    ASSERT_EQ(iniciar(), std::nullopt);
    const mk::Rows i = linhas("SELECT * FROM SIS_INTERNET");
    ASSERT_EQ(i.rows.size(), 1u);
    // SIS_INTERNET was empty, so its first row is created with the mail fields of the existing
    // company row.
    EXPECT_EQ(i.value(0, "ID_INTERNET").asInteger(), 1);
    EXPECT_EQ(i.value(0, "TX_EMAIL_CONTA").asString(), "conta@acme");
    EXPECT_EQ(i.value(0, "TX_EMAIL_USUARIO").asString(), "usuario");
    // The byte E9 must arrive as it was stored, not as a UTF-8 pair.
    EXPECT_EQ(i.value(0, "TX_EMAIL_SENHA").asString(), "s\xE9nha");
    EXPECT_EQ(i.value(0, "TX_EMAIL_SMTP").asString(), "smtp.acme");
    EXPECT_EQ(i.value(0, "TX_EMAIL_POP").asString(), "pop.acme");
    EXPECT_EQ(contar("SIS_EMPRESA"), 1);
}

TEST_F(SistemaTest, VersionCheck)
{
    struct Caso {
        std::optional<std::string> cdVersao;   // nothing: no row
        std::string versaoPrograma;
        bool aceita;
    };
    for (const Caso& c : {Caso{"2.80", "2.80.2.0", true}, Caso{"2.8", "2.80.2.0", true},
                          Caso{"", "2.80.2.0", true}, Caso{std::nullopt, "2.80.2.0", true},
                          Caso{"2.80.2.0", "2.80.2.0", true}, Caso{"2.81", "2.80.2.0", false},
                          Caso{"2.80.2.01", "2.80.2.0", false}, Caso{"2.80 ", "2.80.2.0", false},
                          Caso{"2.81", "", true}}) {
        SCOPED_TRACE(c.cdVersao.value_or("(no row)") + " / " + c.versaoPrograma);
        conn_->run("DELETE FROM SIS_VERSAO");
        // Clearing the groups makes their count show how far the start went: 1 when the first rows
        // were added, 0 when it ended at the version check.
        conn_->run("DELETE FROM SIS_GRUPOS");
        if (c.cdVersao)
            conn_->run("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES (?)", {*c.cdVersao});
        // Boxes accumulate in the front end, so those of the previous case must be removed before
        // counting.
        fe.clear();
        mk::VersionResource r = mk::VersionResource::program();
        r.FileVersion = c.versaoPrograma;
        const auto fim = iniciar(r);
        EXPECT_EQ(sistema->valores().VersaoPrograma, c.versaoPrograma);
        if (c.aceita) {
            EXPECT_EQ(fim, std::nullopt);
            EXPECT_TRUE(fe.boxes.empty());
            EXPECT_EQ(contar("SIS_GRUPOS"), 1);
        } else {
            EXPECT_EQ(fim, 1);
            ASSERT_EQ(fe.boxes.size(), 1u);
            EXPECT_EQ(fe.boxes[0].kind, mk::BoxKind::Warning);
            EXPECT_EQ(fe.boxes[0].title, "Aviso");
            EXPECT_EQ(fe.boxes[0].text, W("A versão do banco de dados (") + *c.cdVersao +
                                            W(") é diferente da versão do programa (2.80.2.0). Por favor atualize o seu sistema."));
            EXPECT_EQ(contar("SIS_GRUPOS"), 0);   // ended before the first rows
        }
    }
}

TEST_F(SistemaTest, ReconnectionChecksTheVersionAgain)
{
    // This start uses the program's own version, so 2.80 must be accepted by it and 2.81 refused.
    // Both literals have to follow when that version changes.
    conn_->run("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80')");
    ASSERT_EQ(iniciar(), std::nullopt);
    conn_->run("UPDATE SIS_VERSAO SET CD_VERSAO = '2.81'");
    // The call goes to the session without the help of iniciar(), so the exception itself reaches
    // the test.
    EXPECT_THROW(sistema->sessao().reconnect(), mk::ProgramEnded);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, mk::TdtmSistema::mensagemVersao("2.81", MARROWKITE_VERSION));
}

TEST_F(SistemaTest, ClockIsSetFromTheServerOnlyWhenConfigured)
{
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_TRUE(relogio.empty());   // AjustarDataHora=0

    sistemaIni("[Dados]\r\nDir=" + db_->connectionString() + "\r\n[Sistema]\r\nAjustarDataHora=sim\r\n");
    // The limits are read from the server before and after the start, so a difference between its
    // clock and the local one does not matter.
    const mk::DateTime antes = conn_->selectValue("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE").asDateTime();
    ASSERT_EQ(iniciar(), std::nullopt);
    const mk::DateTime depois = conn_->selectValue("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE").asDateTime();
    ASSERT_EQ(relogio.size(), 1u);
    EXPECT_EQ(relogio[0].msec, 0);
    // The clock is set to a whole second, so the lower limit must lose its milliseconds too: a
    // start at 10:00:05.730 gives 10:00:05.000, which is before the untouched limit. The upper
    // limit needs no change, since dropping milliseconds only makes a time earlier.
    mk::DateTime antesSeg = antes;
    antesSeg.msec = 0;
    EXPECT_LE(antesSeg, relogio[0]);
    EXPECT_LE(relogio[0], depois);
}

TEST_F(SistemaTest, DatabaseThatCannotBeReachedEndsTheProgramWithAMessage)
{
    struct Caso {
        const char* nome;
        std::string banco;
        std::string senha;
        std::string inicioMensagem;
    };
    const std::string generica = W("Ocorreu uma inconsistência ao realizar esta operação.");
    const std::string servidor = db_->settings().host;
    // A server that answers but refuses the file or the password gives the general message. When
    // no connection can be made, as on port 1, the message names the database instead.
    for (const Caso& c : {Caso{"missing file", servidor + ":" + db_->settings().dbdir + "/nao_existe.fdb",
                               db_->password(), generica},
                          Caso{"wrong password", db_->connectionString(), db_->password() + "x", generica},
                          Caso{"closed port", "127.0.0.1/1:/tmp/nada.fdb", db_->password(),
                               W("Não foi possível conectar ao banco:") + "127.0.0.1/1:/tmp/nada.fdb"}}) {
        SCOPED_TRACE(c.nome);
        // Each case has its own folder, so the log read below holds that case alone.
        mk::test::TempDir outro;
        std::ofstream(outro.path() + "sistema.ini", std::ios::binary) << "[Dados]\r\nDir=" << c.banco << "\r\n";
        mk::Settings s;
        s.set(mk::Settings::kSenhaBanco, c.senha);
        s.save(outro.path() + "marrowkite.conf");
        mk::ParametrosSistema p;
        p.dirSistema = outro.path();
        p.iniSuite = outro.path() + "q.ini";
        p.ambiente = mk::Ambiente::fixo();
        fe.clear();
        // The module is built here directly because iniciar() is tied to the folder of the
        // fixture.
        mk::TdtmSistema sis(fe, p);
        EXPECT_THROW(sis.DataModuleCreate(), mk::ProgramEnded);
        ASSERT_EQ(fe.boxes.size(), 1u);
        EXPECT_EQ(fe.boxes[0].text.rfind(c.inicioMensagem, 0), 0u) << mk::win1252ToUtf8(fe.boxes[0].text);
        EXPECT_EQ(fe.endings, std::vector<int>{1});
        // Logged before the message, with empty module, form and version.
        const std::string log = mk::test::errorLogs(outro.path());
        EXPECT_NE(log.find(W(" - Módulo:  - Formulário:  - Versão:  - Computador: ")), std::string::npos) << log;
        EXPECT_EQ(log.find(c.senha), std::string::npos);
    }
}

TEST_F(SistemaTest, MissingSecretsStopTheStartWithAClearMessage)
{
    // No database password: nothing is tried.
    mk::Settings vazio;
    // Saving an empty object replaces the passwords written by SetUp.
    vazio.save(dir_.path() + "marrowkite.conf");
    EXPECT_EQ(iniciar(), 1);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].title, "Erro");
    // The message names the variable that can supply the missing value, so the user knows what to
    // set.
    EXPECT_NE(fe.boxes[0].text.find("MARROWKITE_DB_PASSWORD"), std::string::npos);

    // The environment gives it; the first user then needs the administrator's password.
    ambiente["MARROWKITE_DB_PASSWORD"] = db_->password();
    fe.clear();
    EXPECT_EQ(iniciar(), 1);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_NE(fe.boxes[0].text.find("MARROWKITE_ADMIN_PASSWORD"), std::string::npos);
    // The start stops before adding the user, so no account is left with an empty password.
    EXPECT_EQ(contar("SIS_USUARIOS"), 0);

    ambiente["MARROWKITE_ADMIN_PASSWORD"] = "DoAmbiente";
    fe.clear();
    EXPECT_EQ(iniciar(), std::nullopt);
    // The two earlier failures do not prevent a later start, which completes the missing user with
    // the password from the environment.
    EXPECT_EQ(conn_->selectValue("SELECT TX_SENHA FROM SIS_USUARIOS").asString(), "DoAmbiente");
}

TEST_F(SistemaTest, DataFolderComesFromTheEnvironmentItIsGiven)
{
    ambiente["MARROWKITE_DATA_DIR"] = dir_.path() + "dados";
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_EQ(sistema->valores().DirDados, dir_.path() + "dados");
    // Assigning a new map also removes MARROWKITE_DATA_DIR, so the folder is now derived from
    // HOME. The passwords still come from the settings file.
    ambiente = {{"HOME", "/home/x"}};
    ASSERT_EQ(iniciar(), std::nullopt);
    EXPECT_EQ(sistema->valores().DirDados, "/home/x/.local/share/marrowkite");
}

TEST_F(SistemaTest, SettingsFileOpenToOthersStopsTheStart)
{
    // SetUp saved the file as private; others are now allowed to read it, and that alone must stop
    // the start.
    ASSERT_EQ(::chmod((dir_.path() + "marrowkite.conf").c_str(), 0644), 0);
    EXPECT_EQ(iniciar(), 1);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].kind, mk::BoxKind::Error);
    EXPECT_NE(fe.boxes[0].text.find("chmod 600"), std::string::npos);
    EXPECT_EQ(fe.boxes[0].text.find(db_->password()), std::string::npos);
    EXPECT_EQ(contar("SIS_GRUPOS"), 0);
}

TEST_F(SistemaTest, ConfigurationErrorsEndBeforeConnecting)
{
    // The settings file is still there, so the missing sistema.ini is the only cause of the error.
    std::remove((dir_.path() + "sistema.ini").c_str());
    EXPECT_EQ(iniciar(), 1);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, mk::mensagemConfiguracao());
    EXPECT_FALSE(sistema->IBODatabase().connected());
}

}  // namespace
