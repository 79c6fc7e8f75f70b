// Backup through the services manager: on the private server and with the embedded engine, the
// file restores with gbak into a database with the same rows; a cancelled or failed backup
// leaves no file in the folder.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

#include "db/Backup.h"
#include "support/LinkProxy.h"
#include "support/TestDatabase.h"
#include "support/Umask.h"
#include "util/Text.h"

using namespace mk;

namespace {

namespace fs = std::filesystem;

// Names come back in no fixed order and without descending into subfolders, which count as entries
// themselves. directory_iterator throws when the folder does not exist, so a test that expects an
// empty list here also needs the folder to have been created.
std::vector<std::string> arquivos(const std::string& pasta)
{
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta))
        r.push_back(e.path().filename().string());
    return r;
}

// Quotes a value for the shell that std::system starts. A single quote cannot be escaped inside
// single quotes, so each one closes the string, adds an escaped quote and opens it again: a'b
// becomes 'a'\''b'.
std::string aspas(const std::string& s)
{
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Restores with gbak -c (the password goes only to the child's environment).
void restaurar(const std::string& arquivo, const std::string& banco, const std::string& senha)
{
    const std::string cmd = "ISC_USER=SYSDBA ISC_PASSWORD=" + aspas(senha) + " gbak -c " + aspas(arquivo) + " " +
                            aspas(banco) + " >/dev/null 2>&1";
    // ASSERT_EQ returns from this helper only, not from the test that called it. After a failed
    // restore the test goes on and stops at its own assertion on connecting to the copy.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "gbak -c " << arquivo << " " << banco;
}

// The table name is joined into the SQL because a name cannot be a parameter, so pass only plain
// identifiers.
int64_t contar(Connection& c, const std::string& tabela)
{
    return c.selectValue("SELECT COUNT(*) FROM " + tabela).asInteger();
}

// What one backup produced: the path that executar returned and the progress reports in the order
// they arrived.
struct Execucao {
    std::string arquivo;
    std::vector<ProgressoBackup> passos;
};

Execucao fazer(const OrigemBackup& origem, const std::string& pasta)
{
    Execucao e;
    // The callback returns true to let the backup go on; false would cancel it. The fixed moment,
    // 9 March 2026 at 12:00:00, makes the file name predictable: it ends in _20260309_120000.fbk.
    e.arquivo = BackupBanco::executar(origem, pasta, [&](const ProgressoBackup& p) {
        e.passos.push_back(p);
        return true;
    }, DateTime::ofDate(2026, 3, 9, 12));
    return e;
}

// The tables listed, each "Gravando a tabela" line once, and the last report complete.
void conferirProgresso(const Execucao& e, const std::vector<std::string>& tabelas)
{
    // back() on an empty vector is undefined, so a run without reports has to stop here.
    ASSERT_FALSE(e.passos.empty());
    EXPECT_EQ(e.passos.back().feitas, e.passos.back().total);
    for (const std::string& t : tabelas) {
        int vezes = 0;
        // rfind with position 0 is a prefix test. The " (" after the name keeps a table from being
        // counted for another whose name merely starts the same way: ALFA does not match a line
        // about ALFA2.
        for (const auto& p : e.passos)
            if (p.linha.rfind("Gravando a tabela " + t + " (", 0) == 0)
                ++vezes;
        EXPECT_EQ(vezes, 1) << t;
    }
}

TEST(Backup, ServerBackupRestoresWithTheSameRows)
{
    test::TestDatabase db;
    db.runScript(
        "INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (1, 'C');"
        "INSERT INTO CAB_PLANOS (ID_PLANO, TP_INSTALACAO) VALUES (2, 'C');"
        "INSERT INTO CTR_CLIENTES (ID_CLIENTE, TP_CADASTRO, CD_CLIENTE) VALUES (7, 'O', 'A7');");
    test::TempDir dir;
    // The folder copias does not exist yet; the backup has to create it.
    const Execucao e = fazer({db.connectionString(), "SYSDBA", db.password()}, dir.path() + "copias");
    EXPECT_EQ(fs::path(e.arquivo).filename().string(),
              fs::path(db.path()).stem().string() + "_20260309_120000.fbk");
    EXPECT_EQ(arquivos(dir.path() + "copias").size(), 1u);
    conferirProgresso(e, {"CAB_PLANOS", "CTR_CLIENTES", "SIS_EMPRESA"});
    // a second backup in the same second keeps the first
    const auto tamanho = fs::file_size(e.arquivo);
    // Same folder and same fixed moment as the first run, so the plain name is taken and the new
    // file gets _2 before the extension. The size read beforehand shows that the first file was
    // not rewritten.
    const Execucao e2 = fazer({db.connectionString(), "SYSDBA", db.password()}, dir.path() + "copias");
    EXPECT_EQ(fs::path(e2.arquivo).filename().string(),
              fs::path(db.path()).stem().string() + "_20260309_120000_2.fbk");
    EXPECT_EQ(arquivos(dir.path() + "copias").size(), 2u);
    EXPECT_EQ(fs::file_size(e.arquivo), tamanho);

    // The restored database goes to the server's database folder, outside dir, and is reached
    // through host:path. That is why the test drops it itself at the end.
    const std::string restaurado = db.settings().dbdir + "/" + fs::path(db.path()).stem().string() + "_rest.fdb";
    const std::string conexao = db.settings().host + ":" + restaurado;
    restaurar(e.arquivo, conexao, db.password());
    Connection original, copia;
    ASSERT_TRUE(original.connect(db.connectionString(), "SYSDBA", db.password()));
    ASSERT_TRUE(copia.connect(conexao, "SYSDBA", db.password()));
    // Counts are compared with the source database, so the test need not know how many rows the
    // SIS_ tables start with.
    for (const char* t : {"CAB_PLANOS", "CTR_CLIENTES", "SIS_EMPRESA", "SIS_VERSAO"})
        EXPECT_EQ(contar(copia, t), contar(original, t)) << t;
    // Equal counts would also hold if both sides were empty; the two plans inserted above rule
    // that out.
    EXPECT_EQ(contar(copia, "CAB_PLANOS"), 2);
    copia.dropDatabase();
}

TEST(Backup, EmbeddedEngineBackupRestoresWithTheSameRows)
{
    test::TempDir dir;
    const std::string banco = dir.path() + "embutido.fdb";
    Connection::createDatabase(banco, "SYSDBA", "", {8192, false});
    {
        // This connection lives only inside the block, so it is gone before the backup opens the
        // same database file.
        Connection c;
        ASSERT_TRUE(c.connect(banco, "SYSDBA", ""));
        c.run("CREATE TABLE ALFA (A INTEGER, B VARCHAR(20))");
        c.run("CREATE TABLE BETA (A INTEGER)");
        // Rows are numbered 0 to 299, so A = 299 is the last one. Reading it back from the
        // restored copy checks the accented text as well as the count.
        for (int i = 0; i < 300; ++i)
            c.run("INSERT INTO ALFA (A, B) VALUES (?, ?)", {i, W("ação ") + std::to_string(i)});
        c.run("INSERT INTO BETA (A) VALUES (1)");
    }
    const Execucao e = fazer({banco, "SYSDBA", ""}, dir.path() + "backup");
    EXPECT_EQ(fs::path(e.arquivo).filename().string(), "embutido_20260309_120000.fbk");
    conferirProgresso(e, {"ALFA", "BETA"});
    // The total counts only the two tables created here, not the engine's system tables.
    EXPECT_EQ(e.passos.back().total, 2);

    const std::string restaurado = dir.path() + "restaurado.fdb";
    restaurar(e.arquivo, restaurado, "");
    Connection copia;
    ASSERT_TRUE(copia.connect(restaurado, "SYSDBA", ""));
    EXPECT_EQ(contar(copia, "ALFA"), 300);
    EXPECT_EQ(contar(copia, "BETA"), 1);
    EXPECT_EQ(copia.selectValue("SELECT B FROM ALFA WHERE A = 299").asString(), W("ação 299"));
}

// A backup holds every table: only its owner may read it, whatever the umask, in a folder
// created for the owner alone; a folder that exists keeps its mode.
TEST(Backup, OnlyItsOwnerCanReadTheFile)
{
    test::TempDir dir;
    const std::string banco = dir.path() + "modos.fdb";
    Connection::createDatabase(banco, "SYSDBA", "", {8192, false});
    {
        Connection c;
        ASSERT_TRUE(c.connect(banco, "SYSDBA", ""));
        c.run("CREATE TABLE ALFA (A INTEGER)");
    }
    // modoPasta is the mode expected after the backup; for a folder that already exists it is also
    // the mode given to it beforehand.
    struct Caso {
        mode_t umask;
        const char* pasta;
        bool existe;
        int modoPasta;
    };
    // An ordinary folder creation would give 0755 under umask 022 and 0777 under umask 0, so 0700
    // in those rows has to come from the backup code. The two-level names make it create a parent
    // folder as well, and the last row uses 0755 to show that an existing folder is not tightened.
    const Caso casos[] = {
        {022, "nova022/backup", false, 0700},
        {077, "nova077/backup", false, 0700},
        {0, "nova000/backup", false, 0700},
        {022, "existente", true, 0755},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pasta);
        const std::string pasta = dir.path() + c.pasta;
        if (c.existe) {
            fs::create_directories(pasta);
            // The mode is set explicitly because create_directories is subject to the process's
            // umask.
            fs::permissions(pasta, static_cast<fs::perms>(c.modoPasta));
        }
        std::string arquivo;
        {
            // The test umask covers only the backup call, so the folder prepared above does not
            // depend on the case's mask.
            test::Umask m(c.umask);
            arquivo = fazer({banco, "SYSDBA", ""}, pasta).arquivo;
        }
        EXPECT_EQ(test::modo(arquivo), 0600);
        EXPECT_EQ(test::modo(pasta), c.modoPasta);
    }
    // The folders above a new one are the owner's too.
    EXPECT_EQ(test::modo(dir.path() + "nova022"), 0700);

    // A link planted at the final name is replaced, not written through.
    const std::string alvo = dir.path() + "alvo";
    std::ofstream(alvo) << "intacto";
    const std::string pasta = dir.path() + "comlink/";
    fs::create_directories(pasta);
    // The link is named from the same database and moment that fazer uses, so it occupies the very
    // name the backup asks for first.
    fs::create_symlink(alvo, pasta + BackupBanco::nomeArquivo(banco, DateTime::ofDate(2026, 3, 9, 12)));
    const std::string arquivo = fazer({banco, "SYSDBA", ""}, pasta).arquivo;
    // Had the backup followed the link, its data would have replaced this text.
    EXPECT_EQ(test::readFile(alvo), "intacto");
    EXPECT_FALSE(fs::is_symlink(arquivo));
    EXPECT_EQ(test::modo(arquivo), 0600);
}

TEST(Backup, CancelledBackupLeavesNoFile)
{
    test::TestDatabase db;
    test::TempDir dir;
    // Cancelled at the first report, and at the first table written.
    for (int parar : {1, 2}) {
        int chamadas = 0;
        // The callback refuses on call number parar. With 1, the first call gives 1 < 1 and
        // cancels at once; with 2, the first call gives 1 < 2 and goes on, and the second gives 2
        // < 2 and cancels.
        EXPECT_THROW(BackupBanco::executar({db.connectionString(), "SYSDBA", db.password()}, dir.path(),
                                           [&](const ProgressoBackup&) { return ++chamadas < parar; },
                                           DateTime::now()),
                     BackupCancelado);
        // Equality also proves that no further report arrives once the callback has returned
        // false.
        EXPECT_EQ(chamadas, parar);
        EXPECT_TRUE(arquivos(dir.path()).empty());
    }
}

TEST(Backup, FailuresLeaveNoFileAndSayWhy)
{
    test::TestDatabase db;
    test::TempDir dir;
    // A regular file stands where the backup path needs a folder, so creating arquivo/backup under
    // it must fail.
    std::ofstream(dir.path() + "arquivo") << "x";
    try {
        // The empty callback is allowed: a caller that wants no progress passes {}.
        BackupBanco::executar({db.connectionString(), "SYSDBA", db.password()}, dir.path() + "arquivo/backup", {},
                              DateTime::now());
        FAIL() << "no error";
    } catch (const FileError& e) {
        // The message is WIN1252 text, so the expected literal goes through W() before the
        // comparison. The folder is reported with a closing slash although it was passed without
        // one.
        EXPECT_NE(std::string(e.what()).find(W("Não foi possível criar a pasta do backup ") + dir.path() +
                                             "arquivo/backup/"),
                  std::string::npos)
            << e.what();
    }
    // A database the server does not have.
    EXPECT_THROW(BackupBanco::executar({db.settings().host + ":" + db.settings().dbdir + "/nao_existe.fdb", "SYSDBA",
                                        db.password()},
                                       dir.path() + "b", {}, DateTime::now()),
                 DbError);
    // The listing would throw if b were absent, so this also shows that the folder itself stays
    // behind after the server refuses the database.
    EXPECT_TRUE(arquivos(dir.path() + "b").empty());
}

// A limit on the size of the files this process writes (writes past it fail with EFBIG instead
// of raising SIGXFSZ), restored at the end.
class LimiteArquivo {
public:
    // The old limit is saved first because the destructor needs it. The signal is ignored before
    // the limit drops, since the default action of SIGXFSZ ends the process. Only the soft limit
    // changes, so it can be raised again without privileges.
    explicit LimiteArquivo(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &antes_);
        sinal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = antes_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteArquivo()
    {
        // Reverse order of the constructor: the limit goes back before the signal does, so no
        // write meets the low limit with the old signal action in place.
        setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, sinal_);
    }

private:
    rlimit antes_{};
    void (*sinal_)(int) = nullptr;
};

// What a failed backup threw; fails the test when it did not fail that way.
template <class E>
std::string falha(const std::function<void()>& backup)
{
    // The handler for E comes first, so the general one sees only errors of another kind. Those,
    // and a backup that succeeds, record a failure and return an empty string. The text is
    // converted to UTF-8 so that callers can compare it with plain literals.
    try {
        backup();
        ADD_FAILURE() << "the backup did not fail";
    } catch (const E& e) {
        return win1252ToUtf8(e.what());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected error: " << win1252ToUtf8(e.what());
    }
    return {};
}

TEST(Backup, WriteFailureInTheMiddleOfTheStreamLeavesNoFile)
{
    test::TestDatabase db;
    test::TempDir dir;
    const DateTime quando = DateTime::ofDate(2026, 3, 9, 12);
    const std::string destino = dir.path() + "b/" + BackupBanco::nomeArquivo(db.connectionString(), quando);
    int relatos = 0;
    std::string erro;
    {
        // The limit holds for the whole process, so it lasts only for this block and is lifted
        // before the checks run. It is 16384 bytes.
        LimiteArquivo limite(16 * 1024);   // the schema alone is larger
        erro = falha<FileError>([&] {
            // ++relatos > 0 is true on each call: the callback counts reports and never cancels.
            BackupBanco::executar({db.connectionString(), "SYSDBA", db.password()}, dir.path() + "b",
                                  [&](const ProgressoBackup&) { return ++relatos > 0; }, quando);
        });
    }
    // The message must begin with the final path, followed by a colon and the reason, whose
    // wording is left unchecked.
    EXPECT_EQ(erro.rfind("Não foi possível gravar o backup em " + destino + ": ", 0), 0u) << erro;
    EXPECT_GT(relatos, 0);   // it failed while data was arriving
    EXPECT_TRUE(arquivos(dir.path() + "b").empty());
}

TEST(Backup, LinkLostAfterTheStreamStartedLeavesNoFile)
{
    test::TestDatabase db;
    test::TempDir dir;
    // The host setting may carry a port after a slash: srv/3055 gives srv and 3055. Without a
    // slash, substr takes the whole host and the port is 3050, Firebird's default.
    const auto barra = db.settings().host.find('/');
    test::LinkProxy link(db.settings().host.substr(0, barra),
                         barra == std::string::npos ? 3050 : std::stoi(db.settings().host.substr(barra + 1)));
    link.start();
    bool cortado = false;
    falha<DbError>([&] {
        BackupBanco::executar({link.host() + ":" + db.path(), "SYSDBA", db.password()}, dir.path() + "b",
                              [&](const ProgressoBackup& p) {
                                  // The cut waits for the first finished table, so the failure
                                  // falls inside the stream and not at connection time. cortado
                                  // keeps later reports from cutting again.
                                  if (p.feitas >= 1 && !cortado) {   // a table's data has come
                                      cortado = true;
                                      link.cut();
                                  }
                                  // Still true after the cut, so the error has to come from the
                                  // lost link and not from a cancellation.
                                  return true;
                              },
                              DateTime::ofDate(2026, 3, 9, 12));
    });
    // Without this check, an error before any data arrived would pass the test too.
    EXPECT_TRUE(cortado);
    EXPECT_TRUE(arquivos(dir.path() + "b").empty());
}

TEST(Backup, RenameFailureAtTheEndLeavesNoFile)
{
    test::TestDatabase db;
    test::TempDir dir;
    const DateTime quando = DateTime::ofDate(2026, 3, 9, 12);
    const std::string nome = BackupBanco::nomeArquivo(db.connectionString(), quando);
    // Every name the file may take ("_2" up to "_1000" after a name taken) is already a folder:
    // the final rename fails.
    const std::string base = nome.substr(0, nome.size() - 4);
    fs::create_directories(dir.path() + nome);
    for (int n = 2; n <= 1000; ++n)
        fs::create_directories(dir.path() + base + "_" + std::to_string(n) + ".fbk");
    bool dados = false;
    const std::string erro = falha<FileError>([&] {
        BackupBanco::executar({db.connectionString(), "SYSDBA", db.password()}, dir.path(),
                              [&](const ProgressoBackup& p) {
                                  // Once set, it stays set, whatever later reports say.
                                  dados = dados || p.feitas > 0;
                                  return true;
                              },
                              quando);
    });
    EXPECT_TRUE(dados);   // the whole stream had come
    // The path in the message is the last candidate, _1000, which shows that the numbering stops
    // there.
    EXPECT_EQ(erro.rfind("Não foi possível gravar o backup em " + dir.path() + base + "_1000.fbk: ", 0), 0u) << erro;
    size_t entradas = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        ++entradas;
        EXPECT_TRUE(e.is_directory()) << e.path();   // no backup file, no temporary left
    }
    // The plain name plus the 999 numbered from 2 to 1000.
    EXPECT_EQ(entradas, 1000u);
}

TEST(Backup, NamesAndServices)
{
    // One-digit parts of the moment show the zero padding: day 1, minute 5 and second 9 give
    // 20261201_130509.
    const DateTime quando = DateTime::ofDate(2026, 12, 1, 13, 5, 9);
    struct Caso {
        std::string banco, servico, caminho, arquivo;
    } casos[] = {
        {"srv:/dados/CABLE.FDB", "srv:service_mgr", "/dados/CABLE.FDB", "CABLE_20261201_130509.fbk"},
        {"10.0.0.1/3055:/d/x.y/base.fdb", "10.0.0.1/3055:service_mgr", "/d/x.y/base.fdb", "base_20261201_130509.fbk"},
        {"/var/db/demo.fdb", "service_mgr", "/var/db/demo.fdb", "demo_20261201_130509.fbk"},
        {"srv:cable", "srv:service_mgr", "cable", "cable_20261201_130509.fbk"},
        {"srv:C:\\Dados\\CABLE.FDB", "srv:service_mgr", "C:\\Dados\\CABLE.FDB", "CABLE_20261201_130509.fbk"},
        {"srv/3050:C:\\Dados\\CABLE.FDB", "srv/3050:service_mgr", "C:\\Dados\\CABLE.FDB",
         "CABLE_20261201_130509.fbk"},
        {"C:\\Dados\\CABLE.FDB", "service_mgr", "C:\\Dados\\CABLE.FDB", "CABLE_20261201_130509.fbk"},
        {"D:/dados/cable.fdb", "service_mgr", "D:/dados/cable.fdb", "cable_20261201_130509.fbk"},
        {"./rel/base.fdb", "service_mgr", "./rel/base.fdb", "base_20261201_130509.fbk"},
        {"cable", "service_mgr", "cable", "cable_20261201_130509.fbk"},
        {"inet://srv:3055//var/db/CABLE.FDB", "inet://srv:3055/service_mgr", "/var/db/CABLE.FDB",
         "CABLE_20261201_130509.fbk"},
        {"inet://srv/cable", "inet://srv/service_mgr", "cable", "cable_20261201_130509.fbk"},
        {"inet4://10.0.0.1:3050/C:\\Dados\\x.fdb", "inet4://10.0.0.1:3050/service_mgr", "C:\\Dados\\x.fdb",
         "x_20261201_130509.fbk"},
        {"inet6://[::1]:3050//d/b.fdb", "inet6://[::1]:3050/service_mgr", "/d/b.fdb", "b_20261201_130509.fbk"},
        {"xnet://cable", "xnet://service_mgr", "cable", "cable_20261201_130509.fbk"},
        {"[::1]:/var/db/v6.fdb", "[::1]:service_mgr", "/var/db/v6.fdb", "v6_20261201_130509.fbk"},
        {"[fe80::1]/3055:/var/db/v6.fdb", "[fe80::1]/3055:service_mgr", "/var/db/v6.fdb", "v6_20261201_130509.fbk"},
        {"\\\\srv\\cable", "\\\\srv\\service_mgr", "cable", "cable_20261201_130509.fbk"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(BackupBanco::servico(c.banco), std::make_pair(c.servico, c.caminho)) << c.banco;
        EXPECT_EQ(BackupBanco::nomeArquivo(c.banco, quando), c.arquivo) << c.banco;
    }
    EXPECT_EQ(BackupBanco::pastaPadrao("/opt/mk/"), "/opt/mk/backup/");
}

TEST(Backup, TableMarksAcrossBlocks)
{
    // The lengths are given because the data holds zero bytes, at which a plain literal would end.
    // The literals are split before ALFA because a hex escape would otherwise take the A as
    // another digit.
    std::string fluxo = std::string("\x03\x01\x04" "ALFA\x10", 8) + std::string("\x09\x08\x01\x04GAMA\x00\x09", 10) +
                        std::string("\x08\x01\x04" "ALFA\x00\x06\x08\x01\x04" "ALFA\x00", 16) +
                        std::string("\x08\x01\x05" "OUTRA\x00", 9);
    // Tries each block size from one byte up to the whole stream, so a mark gets split at every
    // possible place.
    for (size_t bloco = 1; bloco <= fluxo.size(); ++bloco) {
        // The reader carries state from one ler call to the next, so each block size starts with a
        // new one.
        MarcasTabelas m({"ALFA", "BETA", "GAMA"});
        std::vector<std::string> achadas;
        for (size_t i = 0; i < fluxo.size(); i += bloco)
            for (const auto& t : m.ler(fluxo.data() + i, std::min(bloco, fluxo.size() - i)))
                achadas.push_back(t);
        // ALFA occurs more than once in the stream but is reported once, and after GAMA although
        // its letters come first. OUTRA is not in the list given to the reader, and BETA never
        // appears in the stream.
        EXPECT_EQ(achadas, (std::vector<std::string>{"GAMA", "ALFA"})) << bloco;
    }
}

}  // namespace
