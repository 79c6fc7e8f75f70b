// Connection error handler: the log entry, the message table with errors provoked for real on
// the test server, the lost connection on a private server of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include "db/ErrorHandler.h"
#include "db/Session.h"
#include "support/LinkProxy.h"
#include "support/TestDatabase.h"
#include "support/Umask.h"
#include "util/Text.h"

using namespace mk;
using mk::test::RecordingFrontEnd;

namespace {

const std::string kRede = W("Por favor, contacte o administrador da rede.");
// Carriage returns alone, without line feeds, separate the paragraphs of a box; the comparisons
// below are exact, so these must match the program's text byte for byte.
const std::string kGeneric = W("Ocorreu uma inconsistência ao realizar esta operação.") + "\r\r" +
                             W("A execução do sistema será interrompida neste momento.") + "\r\r" +
                             W("Por favor, comunique esta ocorrência ao administrador do sistema.");

// ---------------------------------------------------------------- the log itself

TEST(ErrorLog, EntryHasTheExactLayout) {
    SystemValues v;
    v.Modulo = "MARROWKITE";
    v.Formulario = "frmRenumerarProtocolos";
    v.VersaoPrograma = "2.80.2.0";
    // The first of the two codes is the one that goes into the entry, while both messages are
    // written, one to a line. The line break inside the statement becomes a single space, as the
    // expected text shows.
    DbError e({335544665, 335545072},
              {"violation of PRIMARY or UNIQUE KEY constraint \"PK_T\" on table \"T\"", "-Problematic key value is (\"ID\" = 1)"},
              "INSERT INTO T (ID)\r\nVALUES (?)");
    // The user is not set, so its label ends the heading with nothing after it. The entry opens
    // with an empty line and closes with 82 equal signs.
    const std::string expected =
        "\r\n" + W("15/03/2024 08:05:09 - Módulo: MARROWKITE - Formulário: frmRenumerarProtocolos - Versão: 2.80.2.0 - "
                   "Computador: PC-01 - Usuário: ") +
        "\r\n"
        "\r\n"
        "ISC ERROR CODE:335544665\r\n"
        "\r\n"
        "ISC ERROR MESSAGE:\r\n"
        "violation of PRIMARY or UNIQUE KEY constraint \"PK_T\" on table \"T\"\r\n"
        "-Problematic key value is (\"ID\" = 1)\r\n"
        "\r\n"
        "STATEMENT:\r\n"
        "INSERT INTO T (ID) VALUES (?)\r\n"
        "\r\n" +
        std::string(82, '=') + "\r\n";
    EXPECT_EQ(errorLogEntry(DateTime::ofDate(2024, 3, 15, 8, 5, 9), v, "PC-01", e), expected);
}

// An error raised while connecting has no statement, and then the STATEMENT block is left out
// altogether. Empty values keep their labels, so the heading has the same shape in every entry.
TEST(ErrorLog, EntryWithoutStatementAndEmptyValues) {
    DbError e({335544721, 335544722}, {"Unable to complete network request to host \"x\".", "-Failed to establish a connection."});
    const std::string expected = "\r\n" +
                                 W("01/01/2025 00:00:00 - Módulo:  - Formulário:  - Versão:  - Computador:  - Usuário: ") +
                                 "\r\n\r\nISC ERROR CODE:335544721\r\n\r\nISC ERROR MESSAGE:\r\n"
                                 "Unable to complete network request to host \"x\".\r\n"
                                 "-Failed to establish a connection.\r\n\r\n" +
                                 std::string(82, '=') + "\r\n";
    EXPECT_EQ(errorLogEntry(DateTime::ofDate(2025, 1, 1), SystemValues(), "", e), expected);
}

TEST(ErrorLog, OneFilePerDayEntriesAppended) {
    mk::test::TempDir dir;
    SystemValues v;
    v.DirSistema = dir.path();
    RecordingFrontEnd fe;
    ConnectionErrorHandler h(v, fe);
    h.computerName = [] { return std::string("PC"); };
    DateTime now = DateTime::ofDate(2024, 3, 15, 23, 59, 58);
    // Reads the variable by reference, so giving `now` a new value below moves the handler past
    // midnight without waiting.
    h.clock = [&] { return now; };
    const DbError dup({335544665}, {"dup"}, "INSERT");
    h(dup);
    h(dup);
    now = DateTime::ofDate(2024, 3, 16, 0, 0, 1);
    h(dup);
    // The day in the file name comes from the clock: two entries at 23:59:58 go into
    // log_20240315.txt, and the one three seconds later starts log_20240316.txt.
    EXPECT_EQ(errorLogPath(dir.path(), now), dir.path() + "log/log_20240316.txt");
    const std::string day1 = mk::test::readFile(dir.path() + "log/log_20240315.txt");
    const std::string day2 = mk::test::readFile(dir.path() + "log/log_20240316.txt");
    const std::string entry1 = errorLogEntry(DateTime::ofDate(2024, 3, 15, 23, 59, 58), v, "PC", dup);
    // Two identical errors in the same second give two entries: nothing is merged and the second
    // does not replace the first.
    EXPECT_EQ(day1, entry1 + entry1);
    EXPECT_EQ(day2, errorLogEntry(now, v, "PC", dup));
    EXPECT_EQ(fe.boxes.size(), 3u);
}

// The installed program keeps its log in the folder of its own files, not beside sistema.ini.
TEST(ErrorLog, LogInDirArquivosWhenSet) {
    mk::test::TempDir sistema, arquivos;
    SystemValues v;
    v.DirSistema = sistema.path();
    // Given without its final separator, so the handler has to add one; otherwise the log folder's
    // name would be glued to the folder before it.
    v.DirArquivos = arquivos.path().substr(0, arquivos.path().size() - 1);   // without the separator
    RecordingFrontEnd fe;
    ConnectionErrorHandler h(v, fe);
    const DateTime now = DateTime::ofDate(2024, 3, 15, 10, 0, 0);
    h.clock = [&] { return now; };
    h(DbError({335544665}, {"dup"}, "INSERT"));
    EXPECT_FALSE(std::filesystem::exists(sistema.path() + "log"));
    EXPECT_NE(mk::test::readFile(arquivos.path() + "log/log_20240315.txt").find("335544665"), std::string::npos);
}

// The folder for the program's own files falls back to the system folder when it is not set. A
// missing final separator is added and an existing one is not doubled; when both are empty the
// result stays empty and does not turn into the root folder.
TEST(ErrorLog, PastaArquivos) {
    struct Caso { std::string sistema, arquivos, esperada; };
    const std::vector<Caso> casos = {
        {"/opt/mk/", "", "/opt/mk/"},
        {"/etc/marrowkite/", "/home/u/.local/share/marrowkite", "/home/u/.local/share/marrowkite/"},
        {"/etc/marrowkite/", "/dados/", "/dados/"},
        {"", "", ""},
    };
    for (const Caso& c : casos) {
        SystemValues v;
        v.DirSistema = c.sistema;
        v.DirArquivos = c.arquivos;
        EXPECT_EQ(pastaArquivos(v), c.esperada) << c.sistema << " | " << c.arquivos;
    }
}

TEST(ErrorLog, UnwritableLogRaisesFileErrorAndShowsNothing) {
    mk::test::TempDir dir;
    SystemValues v;
    v.DirSistema = dir.path() + "arquivo/";
    { std::ofstream(dir.path() + "arquivo") << "x"; }   // a file where the folder should be
    RecordingFrontEnd fe;
    ConnectionErrorHandler h(v, fe);
    // The log is written before the user is told anything, so when writing fails the file error
    // goes to the caller, no box is shown and the program is not ended.
    EXPECT_THROW(h(DbError({335544665}, {"dup"})), FileError);
    EXPECT_TRUE(fe.boxes.empty());
    EXPECT_TRUE(fe.endings.empty());
}

// The log may hold statements with subscribers' data: mode 0640 in a 0750 folder (less the
// umask), and never written through a link planted at its name or to something not a file.
TEST(ErrorLog, PrivateModesAndNoLinks) {
    const DateTime dia = DateTime::ofDate(2024, 3, 15, 10);
    struct Modos {
        mode_t umask;
        int arquivo, pasta;
    };
    // The umask removes bits from 0640 and 0750. With 022 nothing changes, with 077 they become
    // 0600 and 0700, and with 0 the modes must still not be wider than asked for.
    for (const Modos& m : {Modos{022, 0640, 0750}, Modos{077, 0600, 0700}, Modos{0, 0640, 0750}}) {
        SCOPED_TRACE(m.umask);
        // Created before the umask is changed, so the test's own folder does not depend on the
        // mask under test.
        mk::test::TempDir dir;
        {
            mk::test::Umask u(m.umask);
            appendErrorLog(dir.path(), dia, "a");
        }
        // The second entry goes into an existing file outside the block with the special mask, and
        // the mode checked afterwards is still the one from its creation.
        appendErrorLog(dir.path(), dia, "b");
        EXPECT_EQ(mk::test::readFile(errorLogPath(dir.path(), dia)), "ab");
        EXPECT_EQ(mk::test::modo(errorLogPath(dir.path(), dia)), m.arquivo);
        EXPECT_EQ(mk::test::modo(dir.path() + "log"), m.pasta);
    }

    struct Armadilha {
        const char* nome;
        std::function<void(const std::string& log, const std::string& alvo)> plantar;
    };
    // Each entry puts something other than a plain file where the day's log belongs. For the
    // dangling link, writing through it would create the ".novo" file, which is checked below. For
    // the fifo, a plain open for writing would wait for a reader, so it must be refused without
    // hanging.
    const Armadilha armadilhas[] = {
        {"link to a file", [](const std::string& log, const std::string& alvo) {
             std::filesystem::create_symlink(alvo, log);
         }},
        {"dangling link", [](const std::string& log, const std::string& alvo) {
             std::filesystem::create_symlink(alvo + ".novo", log);
         }},
        {"fifo", [](const std::string& log, const std::string&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"folder", [](const std::string& log, const std::string&) { std::filesystem::create_directory(log); }},
    };
    for (const Armadilha& a : armadilhas) {
        SCOPED_TRACE(a.nome);
        mk::test::TempDir dir;
        const std::string alvo = dir.path() + "alvo";
        { std::ofstream(alvo) << "intacto"; }
        // No entry has been written yet, so the folder has to exist before something can be placed
        // in it.
        std::filesystem::create_directories(dir.path() + "log");
        a.plantar(errorLogPath(dir.path(), dia), alvo);
        EXPECT_THROW(appendErrorLog(dir.path(), dia, "entrada"), FileError);
        EXPECT_EQ(mk::test::readFile(alvo), "intacto");
        EXPECT_FALSE(std::filesystem::exists(alvo + ".novo"));
    }
}

// Checks the choice of message and outcome without a server: the error's list of codes goes in,
// and the code that decided, the kind of box, the text and what follows come out.
TEST(ErrorLog, ReactionTable) {
    struct Row {
        std::vector<long> codes;
        // The code that decides, which need not be the first. In {335544721, 335544704, 335544706}
        // the general network error comes first, but the second code is more precise and selects
        // the message about the IP address. Codes 335544726 and 335544727 are both treated as
        // 335544741, the lost connection.
        long looked;
        ErrorReaction::Then then;
        BoxKind box;
        std::string message;
    };
    const std::string sistema = W("Por favor, contacte o administrador do sistema.");
    const std::vector<Row> rows = {
        {{335544333}, 335544333, ErrorReaction::EndProgram, BoxKind::Plain, W("O banco de dados parece estar inconsistente.") + "\r\r" + sistema},
        {{335544335}, 335544335, ErrorReaction::EndProgram, BoxKind::Plain, W("O banco de dados parece estar corrompido.") + "\r\r" + sistema},
        {{335544336, 335544451, 335544878}, 335544336, ErrorReaction::Return, BoxKind::Plain, W("Este registro está em uso por outro usuário. Clique OK para continuar")},
        {{335544345}, 335544345, ErrorReaction::Return, BoxKind::Plain, W("Ocorreu uma atualização simultânea de registro.")},
        {{335544375}, 335544375, ErrorReaction::EndProgram, BoxKind::Plain, W("Servidor de banco de dados Firebird não disponível.") + "\r" + sistema},
        {{335544404}, 335544404, ErrorReaction::EndProgram, BoxKind::Plain, W("O banco de dados está corrompido.") + "\r\r" + sistema},
        {{335544466, 335544838}, 335544466, ErrorReaction::Return, BoxKind::Plain, W("Houve uma violação de integridade no sistema. Não é possível realizar esta operação.")},
        {{335544665, 335545072}, 335544665, ErrorReaction::Return, BoxKind::Plain, W("Não é possível confirmar um registro duplicado. Clique OK para continuar")},
        {{335544704}, 335544704, ErrorReaction::EndProgram, BoxKind::Plain, W("O endereço IP do servidor especificado no arquivo INI não foi encontrado.") + "\r\r" + kRede},
        {{335544721, 335544704, 335544706}, 335544704, ErrorReaction::EndProgram, BoxKind::Plain, W("O endereço IP do servidor especificado no arquivo INI não foi encontrado.") + "\r\r" + kRede},
        {{335544721, 335544722}, 335544721, ErrorReaction::EndProgram, BoxKind::Plain, W("Não foi possível conectar ao banco:srv/3050:c:\\db.fdb") + "\r\r" + kRede},
        {{335544741}, 335544741, ErrorReaction::AskReconnect, BoxKind::Plain, W("A conexão com o banco de dados foi perdida. Deseja reconectar?")},
        {{335544726}, 335544741, ErrorReaction::AskReconnect, BoxKind::Plain, W("A conexão com o banco de dados foi perdida. Deseja reconectar?")},
        {{335544727}, 335544741, ErrorReaction::AskReconnect, BoxKind::Plain, W("A conexão com o banco de dados foi perdida. Deseja reconectar?")},
        {{335544472}, 335544472, ErrorReaction::EndProgram, BoxKind::Error, kGeneric},
        {{335544569, 335544436}, 335544569, ErrorReaction::EndProgram, BoxKind::Error, kGeneric},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.codes.front());
        // The connection string is used in the message for 335544721, which repeats it as given so
        // the user can see what was tried. Codes without an entry of their own get the general
        // text, an error box and the end of the program.
        ErrorReaction got = errorReaction(DbError(r.codes, {"x"}), "srv/3050:c:\\db.fdb");
        EXPECT_EQ(got.code, r.looked);
        EXPECT_EQ(got.then, r.then);
        EXPECT_EQ(got.box, r.box);
        EXPECT_EQ(got.message, r.message);
    }
}

// ---------------------------------------------------------------- errors provoked on the server

// Front end that also keeps what the log held when each box was shown.
class LogCheckingFrontEnd : public RecordingFrontEnd {
public:
    std::function<std::string()> log;
    std::vector<std::string> logAtBox;
    void showMessage(BoxKind kind, const std::string& text, const std::string& title = {}) override {
        // The log is read before the box is recorded, so what is kept here is its content at the
        // moment the user would see the message. An entry written later would be missing from it.
        logAtBox.push_back(log ? log() : std::string());
        RecordingFrontEnd::showMessage(kind, text, title);
    }
};

class HandlerTest : public mk::test::DatabaseTest {
protected:
    // The parent row 1 'um' is stored once for the suite and not restored between tests, so each
    // test must leave it unchanged: the provoked statements fail, and the locking test rolls its
    // update back.
    static void SetUpTestSuite() {
        DatabaseTest::SetUpTestSuite();
        try {
            database().runScript(
                "CREATE TABLE T_PAI (ID INTEGER NOT NULL PRIMARY KEY, TX VARCHAR(10));"
                "CREATE TABLE T_FILHO (ID INTEGER NOT NULL PRIMARY KEY, ID_PAI INTEGER REFERENCES T_PAI (ID));"
                "INSERT INTO T_PAI (ID, TX) VALUES (1, 'um');");
        } catch (...) {
        }
    }

    // What provoke() hands back: whether the action was cut short by the end of the program, and
    // the whole log as it stood afterwards.
    struct Outcome {
        bool ended = false;
        std::string log;
    };
    // Runs the action on a fresh session whose front end checks the log at every box.
    Outcome provoke(const std::string& bancoDados, const std::function<void(Session&)>& action,
                    bool connectFirst = true) {
        // provoke() runs once per case on the same front end, so boxes from the case before must
        // go first or the check for exactly one box would fail.
        fe.clear();
        fe.logAtBox.clear();
        SystemValues v = values;
        v.BancoDados = bancoDados;
        v.Modulo = "MARROWKITE";
        v.Formulario = "frmTeste";
        v.VersaoPrograma = "2.80.2.0";
        // Refers to the local settings, and is set again at each call before the session that may
        // show a box exists. It uses the same clock as the handler, so both name the same day's
        // file.
        fe.log = [&] { return mk::test::readFile(errorLogPath(v.DirSistema, logClock())); };
        // Starts each case without a log, so that a code found later was written by this action.
        std::filesystem::remove_all(v.DirSistema + "log");
        Session s(v, fe);
        s.errorHandler().clock = logClock;
        Outcome o;
        try {
            // Left out for the cases in which connecting is itself the operation that fails; there
            // the action calls connect().
            if (connectFirst) {
                EXPECT_TRUE(s.connect(database().password()));
            }
            // An error that ends the program arrives here as ProgramEnded, thrown out of the
            // failing call, so the rest of the action does not run. After other errors the call
            // returns and the action goes on.
            action(s);
        } catch (const ProgramEnded&) {
            o.ended = true;
        }
        o.log = fe.log();
        return o;
    }

    // Common checks for a provoked error: a single box with the right text, an ending just when
    // one is expected, and a log entry that was complete when the box appeared.
    void expectOneBox(const Outcome& o, BoxKind kind, const std::string& text, bool ends, long code) {
        ASSERT_EQ(fe.boxes.size(), 1u);
        EXPECT_EQ(fe.boxes[0].kind, kind);
        EXPECT_EQ(fe.boxes[0].text, text) << win1252ToUtf8(fe.boxes[0].text);
        EXPECT_EQ(o.ended, ends);
        EXPECT_EQ(fe.endings.size(), ends ? 1u : 0u);
        // logged before the box was shown, with the code Firebird reported first
        ASSERT_EQ(fe.logAtBox.size(), 1u);
        // The line break is part of the search, so a longer number that starts with the same
        // digits does not pass for the code.
        EXPECT_NE(fe.logAtBox[0].find("ISC ERROR CODE:" + std::to_string(code) + "\r\n"), std::string::npos)
            << fe.logAtBox[0];
        EXPECT_NE(o.log.find(W(" - Módulo: MARROWKITE - Formulário: frmTeste - Versão: 2.80.2.0 - Computador: ")),
                  std::string::npos);
        // 86 characters are the 82 equal signs with a line break of two characters on either side;
        // the entry must end there, with nothing after it.
        EXPECT_EQ(o.log.substr(o.log.size() - 86), "\r\n" + std::string(82, '=') + "\r\n");
    }

    LogCheckingFrontEnd fe;
};

TEST_F(HandlerTest, DuplicateKeyShowsMessageAndGoesOn) {
    bool after = false;
    Outcome o = provoke(database().connectionString(), [&](Session& s) {
        s.qryConsulta().setSql("INSERT INTO T_PAI (ID, TX) VALUES (1, 'dois')");
        EXPECT_EQ(s.errorHandler().falhas(), 0);
        // A reported error does not throw from execute(): it gives -1, and a caller that needs to
        // know can also compare falhas(), which goes from 0 to 1.
        EXPECT_EQ(s.qryConsulta().execute(), -1);
        EXPECT_EQ(s.errorHandler().falhas(), 1);   // each reported error counts as a failed operation
        after = true;
    });
    EXPECT_TRUE(after);
    expectOneBox(o, BoxKind::Plain, W("Não é possível confirmar um registro duplicado. Clique OK para continuar"), false,
                 335544665);
    EXPECT_NE(o.log.find("STATEMENT:\r\nINSERT INTO T_PAI (ID, TX) VALUES (1, 'dois')\r\n"), std::string::npos);
}

// Each error provoked on the server: one box with its message, logged before it is shown, then
// the failed call returns (the action goes on) or the program ends at once.
TEST_F(HandlerTest, EachErrorGivesItsBoxThenGoesOnOrEnds) {
    // The real server's host, needed for the case in which the server answers but the database
    // file does not exist.
    const std::string servidor = database().settings().host;
    struct Caso {
        const char* nome;
        std::string banco;          // the session's database string
        bool connectFirst;
        std::function<void(Session&)> action;
        BoxKind kind;
        std::string message;
        bool ends;
        long code;
        std::string notInLog;       // must not be logged
    };
    // Builds an action that only connects, with its own copy of the password, so it stays valid
    // after this function has returned.
    auto connectWith = [](const std::string& senha) { return [senha](Session& s) { s.connect(senha); }; };
    const std::string banco = database().connectionString();
    // The case needs port 3099 of the local machine to have no listener; the refused connection
    // then brings up the message that shows this string.
    const std::string portaFechada = "127.0.0.1/3099:" + database().path();
    const std::vector<Caso> casos = {
        {"duplicate key on a dataset post drops the row", banco, true,
         [](Session& s) {
             Dataset& q = s.qryConsulta();
             q.setSql("SELECT ID, TX FROM T_PAI ORDER BY ID");
             ASSERT_TRUE(q.open());
             const int before = q.recordCount();
             q.append();
             q["ID"] = 1;
             q["TX"] = "outro";
             // The refused post returns false and leaves no half-finished row: the dataset is
             // browsing again with as many rows as before, unlike a missing required value, which
             // keeps the row in Insert.
             EXPECT_FALSE(q.post());
             EXPECT_EQ(q.state(), DatasetState::Browse);
             EXPECT_EQ(q.recordCount(), before);
         },
         BoxKind::Plain, W("Não é possível confirmar um registro duplicado. Clique OK para continuar"), false, 335544665,
         ""},
        {"foreign key violation", banco, true,
         [](Session& s) {
             // No parent 99 exists, so the server refuses the child row.
             s.qryConsulta().setSql("INSERT INTO T_FILHO (ID, ID_PAI) VALUES (1, 99)");
             s.qryConsulta().execute();
         },
         BoxKind::Plain, W("Houve uma violação de integridade no sistema. Não é possível realizar esta operação."),
         false, 335544466, ""},
        {"syntax error", banco, true,
         [](Session& s) {
             s.qryConsulta().setSql("SELEC * FROM T_PAI");
             s.qryConsulta().open();
         },
         BoxKind::Error, kGeneric, true, 335544569, ""},
        {"missing column", banco, true,
         [](Session& s) {
             s.qryConsulta().setSql("UPDATE T_PAI SET NAO_EXISTE = 1");
             s.qryConsulta().execute();
         },
         BoxKind::Error, kGeneric, true, 335544569, ""},
        {"unreachable port: the connection string", portaFechada, false, connectWith(database().password()),
         BoxKind::Plain, W("Não foi possível conectar ao banco:") + portaFechada + "\r\r" + kRede, true, 335544721,
         "STATEMENT:"},
        {"unknown host: the IP message", "servidor-inexistente.invalid:" + database().path(), false,
         connectWith(database().password()), BoxKind::Plain,
         W("O endereço IP do servidor especificado no arquivo INI não foi encontrado.") + "\r\r" + kRede, true,
         335544721, ""},
        {"wrong password", banco, false, connectWith("senha-errada"), BoxKind::Error, kGeneric, true, 335544472,
         "senha-errada"},
        {"missing database file", servidor + ":" + database().settings().dbdir + "/nao_existe_mk.fdb", false,
         connectWith(database().password()), BoxKind::Error, kGeneric, true, 335544344, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        bool continued = false;
        Outcome o = provoke(
            c.banco,
            [&](Session& s) {
                c.action(s);
                // Reached if the failing call returned. When the program ends, the exception
                // leaves the action first and the flag stays false.
                continued = true;
            },
            c.connectFirst);
        EXPECT_EQ(continued, !c.ends);
        expectOneBox(o, c.kind, c.message, c.ends, c.code);
        // An empty text means there is nothing to look for. Otherwise the log must not hold it:
        // the password typed in the failed login, or a statement block where no statement was run.
        if (!c.notInLog.empty()) {
            EXPECT_EQ(o.log.find(c.notInLog), std::string::npos);
        }
    }
}

TEST_F(HandlerTest, RowLockedByAnotherConnectionGoesOn) {
    auto other = database().connect();
    // The update is left uncommitted, which keeps row 1 locked during the whole action.
    other->startTransaction();
    other->run("UPDATE T_PAI SET TX = 'travado' WHERE ID = 1");
    Outcome o = provoke(database().connectionString(), [&](Session& s) {
        Dataset& q = s.qryConsulta();
        q.setSql("SELECT ID, TX FROM T_PAI WHERE ID = 1");
        ASSERT_TRUE(q.open());
        q.edit();
        q["TX"] = "meu";
        // The lock is released after provoke() on this same thread, so the post has to report the
        // conflict at once; if it waited for the other transaction, the test would not end.
        EXPECT_FALSE(q.post());
        EXPECT_EQ(q["TX"].asString(), "um");   // the change was dropped
    });
    other->rollback();
    expectOneBox(o, BoxKind::Plain, W("Este registro está em uso por outro usuário. Clique OK para continuar"), false,
                 335544336);
    EXPECT_NE(o.log.find("update conflicts with concurrent update"), std::string::npos);
}

// ---------------------------------------------------------------- lost connection

// The link to the server dies while attached (a relay in front of the server is cut, as a
// stopped server would drop it): the reconnect question.
class LostConnection : public mk::test::DatabaseTest {
protected:
    // Opens a query through the relay, cuts the link and opens the query again. The argument is
    // the user's answer to the question: yes must give back a working session, no must end the
    // program.
    void run(bool reconnect) {
        const auto settings = database().settings();
        // The host may carry its port after a slash, as in "srv/3051"; without one the default
        // Firebird port 3050 is used.
        const auto slash = settings.host.find('/');
        mk::test::LinkProxy link(settings.host.substr(0, slash),
                                 slash == std::string::npos ? 3050 : std::stoi(settings.host.substr(slash + 1)));
        link.start();
        SystemValues v = values;
        v.BancoDados = link.host() + ":" + database().path();
        struct FE : RecordingFrontEnd {
            std::function<void()> onAsk;
            bool askYesNo(const std::string& text, const std::string& title) override {
                // Runs before the recorded answer is given, at the point where a user would be
                // looking at the question.
                if (onAsk) onAsk();
                return RecordingFrontEnd::askYesNo(text, title);
            }
        } fe;
        fe.answers.push_back(reconnect);
        std::string logAtQuestion;
        // Keeps the log as it was when the question appeared, which shows that the error had been
        // written by then. The relay is started again before the answer, or a yes would have no
        // server to connect to.
        fe.onAsk = [&] {
            logAtQuestion = mk::test::readFile(errorLogPath(v.DirSistema, logClock()));
            link.start();   // the server is back when the user answers
        };
        Session s(v, fe);
        s.errorHandler().clock = logClock;
        int connects = 0;
        // Set before the first connection, so that one is counted too: 1 after connecting, 2 after
        // a reconnection.
        s.afterConnect = [&] { ++connects; };
        ASSERT_TRUE(s.connect(settings.password));
        Dataset& q = s.qryConsulta();
        q.setSql("SELECT COUNT(*) AS N FROM RDB$DATABASE");
        ASSERT_TRUE(q.open());
        EXPECT_EQ(q["N"].asInteger(), 1);
        link.cut();

        bool ended = false;
        try {
            // With a yes the session reconnects, but the interrupted open is not repeated: it
            // returns false and the caller has to open again. With a no, ProgramEnded comes out of
            // this call.
            EXPECT_FALSE(q.open());
        } catch (const ProgramEnded&) {
            ended = true;
        }
        ASSERT_EQ(fe.boxes.size(), 1u);
        EXPECT_TRUE(fe.boxes[0].question);
        EXPECT_EQ(fe.boxes[0].text, W("A conexão com o banco de dados foi perdida. Deseja reconectar?"));
        EXPECT_EQ(fe.boxes[0].title, W("Confirmação"));
        // Either code may come first, depending on whether the broken link is noticed while
        // reading from it or while writing to it.
        EXPECT_TRUE(logAtQuestion.find("ISC ERROR CODE:335544726") != std::string::npos ||
                    logAtQuestion.find("ISC ERROR CODE:335544727") != std::string::npos)
            << logAtQuestion;
        EXPECT_EQ(ended, !reconnect);
        if (reconnect) {
            EXPECT_EQ(connects, 2);   // the after-connect step ran again
            EXPECT_TRUE(s.connection().connected());
            // The same dataset object works on the new connection without being set up again, with
            // its select still in place.
            ASSERT_TRUE(q.open());
            EXPECT_EQ(q["N"].asInteger(), 1);
        } else {
            // The program ended once, with exit code 1, and no second connection was tried.
            EXPECT_EQ(fe.endings, std::vector<int>{1});
            EXPECT_EQ(connects, 1);
        }
    }
};

TEST_F(LostConnection, SimReconnectsAndReturns) { run(true); }
TEST_F(LostConnection, NaoEndsTheProgram) { run(false); }

}  // namespace
