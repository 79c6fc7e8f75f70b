// Configuration read at start-up: sistema.ini, the suite-wide file and the "BD=" argument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/AppVerInfo.h"
#include "db/Configuracao.h"
#include "db/Plataforma.h"
#include "tests/db/test_sistema_frontend.h"
#include "util/Text.h"

namespace fs = std::filesystem;
using mk::W;
using mktest::RecordingFrontEnd;

namespace {

// Drives the start-up configuration against real files in a temporary folder and checks the values
// read, the message box shown and the exit code when the start stops. The fixture writes both ini
// files as raw bytes, runs the load through carregar, and keeps valores and the recording front
// end as members, so tests that loop over cases clear what they check before each run. The
// stand-alone tests after it cover the helpers around start-up: the location of the suite file,
// version strings, host name, program folders, core-dump protection and the warning about file
// permissions.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep parallel runs and the tests of this fixture out
        // of each other's files.
        dir_ = fs::temp_directory_path() / ("mk_config_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed before TearDown may have left files under the same name, and a
        // stale sistema.ini would spoil the missing-file cases. Removing a folder that does not
        // exist is not an error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The trailing slash matters: file names are appended directly, and DirSistema is compared
    // with this exact string.
    std::string dir() const { return dir_.string() + "/"; }
    std::string suite() const { return dir() + "quintavelor.ini"; }
    // Contents in Windows-1252, as the suite writes them.
    void sistemaIni(const std::string& win1252) { std::ofstream(dir() + "sistema.ini", std::ios::binary) << win1252; }
    void suiteIni(const std::string& win1252) { std::ofstream(suite(), std::ios::binary) << win1252; }

    // Runs the configuration steps; the exit code when the program ended.
    std::optional<int> carregar(const std::optional<std::string>& arg)
    {
        // The recording front end throws ProgramEnded where the real program would leave, so the
        // exit code arrives here as an exception. What was stored in valores before the throw
        // stays there for the test to inspect.
        try {
            // The suite path is passed in, so these tests read the file in their own folder and
            // not the one in /etc.
            mk::carregarConfiguracao(valores, dir(), arg, fe, suite());
        } catch (const mk::ProgramEnded& e) {
            return e.exitCode;
        }
        return std::nullopt;
    }

    fs::path dir_;
    mk::SystemValues valores;
    RecordingFrontEnd fe;
};

// Each entry has a different connection string, so the value read tells which key was used. Dirbd
// is a decoy: no case expects srv:/x.fdb.
const std::string kBase = "[Dados]\r\nDir=localhost:C:\\base\\dados.gdb\r\n"
                          "[Bancos]\r\nDir=srv:/dados/bancos.fdb\r\nDirABC=srv:/dados/abc.fdb\r\nDirbd=srv:/x.fdb\r\n";

TEST_F(ConfigTest, DatabaseKeyOfTheFirstArgument)
{
    sistemaIni(kBase);
    struct Caso {
        std::optional<std::string> arg;
        const char* banco;
    };
    // The prefix must be exactly "BD=" in capitals at the start. Up to three characters after it
    // are appended to "Dir" and looked up in [Bancos]: "BD=ABCDE" gives ABC, then DirABC, then
    // srv:/dados/abc.fdb. An empty key reads the plain Dir of [Bancos], while an argument without
    // the prefix falls back to Dir of [Dados].
    for (const Caso& c : {Caso{std::nullopt, "localhost:C:\\base\\dados.gdb"},
                          Caso{"BD=ABC", "srv:/dados/abc.fdb"},
                          Caso{"BD=ABCDE", "srv:/dados/abc.fdb"},
                          Caso{"BD=abc", "srv:/dados/abc.fdb"},       // key names without case
                          Caso{"BD=", "srv:/dados/bancos.fdb"},
                          Caso{"bd=ABC", "localhost:C:\\base\\dados.gdb"},
                          Caso{"Bd=ABC", "localhost:C:\\base\\dados.gdb"},
                          Caso{"xBD=ABC", "localhost:C:\\base\\dados.gdb"},
                          Caso{"--dir", "localhost:C:\\base\\dados.gdb"},
                          Caso{"", "localhost:C:\\base\\dados.gdb"}}) {
        SCOPED_TRACE(c.arg.value_or("(none)"));
        // Without this reset a string left by the previous case could satisfy the check.
        valores = {};
        fe.boxes.clear();
        EXPECT_EQ(carregar(c.arg), std::nullopt);
        EXPECT_EQ(valores.BancoDados, c.banco);
        EXPECT_TRUE(fe.boxes.empty());
        EXPECT_EQ(valores.DirSistema, dir());
    }
    // A key shorter than three characters is kept as it is, a longer one is cut, and nullopt means
    // that no key was asked for, which is not the same as an empty key.
    EXPECT_EQ(mk::chaveBancoDados(std::string("BD=AB")), "AB");
    EXPECT_EQ(mk::chaveBancoDados(std::string("BD=ABCDEF")), "ABC");
    EXPECT_EQ(mk::chaveBancoDados(std::string("bd=ABC")), std::nullopt);
    EXPECT_EQ(mk::chaveBancoDados(std::nullopt), std::nullopt);
}

TEST_F(ConfigTest, NoConnectionStringShowsTheConfigurationErrorAndEnds)
{
    // W turns the literal into Windows-1252, the encoding of the box texts, and the carriage
    // returns are part of the expected text.
    const std::string erro = W("Não foi encontrado o arquivo de configuração SISTEMA.INI.") + "\r\r" +
                             W("Por favor verifique o diretório do executável ou as propriedades do atalho.");
    EXPECT_EQ(mk::mensagemConfiguracao(), erro);
    struct Caso {
        const char* nome;
        std::optional<std::string> ini;
        std::optional<std::string> arg;
    };
    // A requested database that has no entry is an error, not a reason to use the default:
    // "BD=XYZ" looks for DirXYZ and stops, although kBase has a valid Dir in [Dados]. A value made
    // of blanks counts as empty.
    for (const Caso& c : {Caso{"missing file", std::nullopt, std::nullopt},
                          Caso{"missing key", "[Dados]\r\nOutra=1\r\n", std::nullopt},
                          Caso{"empty key", "[Dados]\r\nDir=\r\n", std::nullopt},
                          Caso{"blank key", "[Dados]\r\nDir=   \r\n", std::nullopt},
                          Caso{"BD= key without Dir entry", kBase, "BD=XYZ"},
                          Caso{"BD= alone without Bancos", "[Dados]\r\nDir=x:y\r\n", "BD="}}) {
        SCOPED_TRACE(c.nome);
        // Drops the file of the previous case, so that a case without ini content really runs
        // without a file.
        fs::remove(dir() + "sistema.ini");
        if (c.ini)
            sistemaIni(*c.ini);
        fe.boxes.clear();
        EXPECT_EQ(carregar(c.arg), mk::kSaidaErro);
        // ASSERT and not EXPECT, because the lines below index the first box.
        ASSERT_EQ(fe.boxes.size(), 1u);
        EXPECT_EQ(fe.boxes[0].kind, mk::BoxKind::Error);
        EXPECT_EQ(fe.boxes[0].title, "Erro");
        EXPECT_EQ(fe.boxes[0].text, erro);
        EXPECT_EQ(fs::exists(dir() + "sistema.ini"), c.ini.has_value());   // never created
    }
}

TEST_F(ConfigTest, OnlyAnUpperCaseSBlocksTheStartDuringAnUpdate)
{
    const std::string aviso = W("O Quintavelor está sendo atualizado no momento.") + "\r\r" +
                              "Por favor, aguarde alguns instantes para tentar novamente.";
    struct Caso {
        std::string secao;
        bool bloqueia;
    };
    // After the blanks around it are trimmed, the value must be the single letter S: " S " blocks,
    // while "s" and "SIM" do not. Section and key names match without regard to case, accented
    // letters included, but only as Windows-1252 bytes.
    for (const Caso& c : {Caso{W("[Atualização]\r\nSituação=S\r\n"), true},
                          Caso{W("[ATUALIZAÇÃO]\r\nSITUAÇÃO=S\r\n"), true},   // names without case (ç/Ç, ã/Ã)
                          Caso{W("[Atualização]\r\nSituação = S \r\n"), true},
                          Caso{W("[Atualização]\r\nSituação=s\r\n"), false},
                          Caso{W("[Atualização]\r\nSituação=N\r\n"), false},
                          Caso{W("[Atualização]\r\nSituação=SIM\r\n"), false},
                          Caso{"[Atualizacao]\r\nSituacao=S\r\n", false},      // without the accents: another key
                          Caso{"[Atualiza\xC3\xA7\xC3\xA3o]\r\nSitua\xC3\xA7\xC3\xA3o=S\r\n", false}}) {  // UTF-8
        // The section is held in Windows-1252, so it is converted for a readable trace.
        SCOPED_TRACE(mk::win1252ToUtf8(c.secao));
        // A valid database entry follows the section, so a stop can only come from the update
        // flag.
        sistemaIni(c.secao + kBase);
        fe.boxes.clear();
        valores = {};
        const auto fim = carregar(std::nullopt);
        if (c.bloqueia) {
            EXPECT_EQ(fim, mk::kSaidaErro);
            ASSERT_EQ(fe.boxes.size(), 1u);
            EXPECT_EQ(fe.boxes[0].kind, mk::BoxKind::Warning);
            EXPECT_EQ(fe.boxes[0].title, "Aviso");
            EXPECT_EQ(fe.boxes[0].text, aviso);
            EXPECT_EQ(valores.BancoDados, "");   // ends before the database is chosen
        } else {
            EXPECT_EQ(fim, std::nullopt);
            EXPECT_TRUE(fe.boxes.empty());
            EXPECT_EQ(valores.BancoDados, "localhost:C:\\base\\dados.gdb");
        }
    }
}

TEST_F(ConfigTest, AjustarDataHoraIsAnIntegerReadAsBoolean)
{
    struct Caso {
        const char* linha;
        bool ajustar;
    };
    // Only a value that reads as the number 0 turns the setting off. Other numbers, -1 included,
    // turn it on, and so does text that is no integer, such as "sim", "0x" or nothing, just like a
    // missing key.
    for (const Caso& c : {Caso{"", true}, Caso{"AjustarDataHora=0", false}, Caso{"ajustardatahora=0", false},
                          Caso{"AjustarDataHora=1", true}, Caso{"AjustarDataHora=2", true},
                          Caso{"AjustarDataHora=-1", true}, Caso{"AjustarDataHora=sim", true},
                          Caso{"AjustarDataHora=", true}, Caso{"AjustarDataHora=0x", true}}) {
        SCOPED_TRACE(c.linha);
        sistemaIni(kBase + "[Sistema]\r\n" + c.linha + "\r\n");
        valores = {};
        // Starts from the opposite of the expected result, so the test fails if the load leaves
        // the field untouched when the key is missing.
        valores.AjustarDataHora = !c.ajustar;
        EXPECT_EQ(carregar(std::nullopt), std::nullopt);
        EXPECT_EQ(valores.AjustarDataHora, c.ajustar);
    }
}

TEST_F(ConfigTest, ValuesAreLiteralWindows1252)
{
    // A semicolon starts a comment at the beginning of a line but is ordinary text inside a value.
    // Backslashes are not escapes, and the byte E3 comes through unconverted.
    sistemaIni("; comment\r\n[dados]\r\nDIR=srv:C:\\Dados\\Jo\xE3o;x.gdb\r\n");
    EXPECT_EQ(carregar(std::nullopt), std::nullopt);
    EXPECT_EQ(valores.BancoDados, "srv:C:\\Dados\\Jo\xE3o;x.gdb");
}

TEST_F(ConfigTest, SuiteWideFileGivesSenhaSistema)
{
    sistemaIni(kBase);
    EXPECT_EQ(carregar(std::nullopt), std::nullopt);
    EXPECT_EQ(valores.SenhaSistema, "");   // missing file: no error

    // The same literal reading applies to this file: the semicolon, the backslash and the byte E9
    // all belong to the value.
    suiteIni("[SISTEMA]\r\nsenha=Abc;1\\\xE9\r\n");
    valores = {};
    EXPECT_EQ(carregar(std::nullopt), std::nullopt);
    EXPECT_EQ(valores.SenhaSistema, "Abc;1\\\xE9");
    EXPECT_TRUE(fe.boxes.empty());

    // Read even when sistema.ini then stops the start.
    fs::remove(dir() + "sistema.ini");
    // Cleared first, so the code found after the failed start must come from that run. This fixes
    // the order: the suite file is read before the missing database ends the program.
    valores = {};
    EXPECT_EQ(carregar(std::nullopt), mk::kSaidaErro);
    EXPECT_EQ(valores.SenhaSistema, "Abc;1\\\xE9");
}

TEST(SuiteIniLocation, FixedPathUnlessTheEnvironmentNamesAnother)
{
    EXPECT_EQ(mk::caminhoIniSuite(mk::Ambiente::fixo()), "/etc/quintavelor.ini");
    // A variable that is set but empty counts as not set.
    EXPECT_EQ(mk::caminhoIniSuite(mk::Ambiente::fixo({{"MARROWKITE_SUITE_INI", ""}})), "/etc/quintavelor.ini");
    EXPECT_EQ(mk::caminhoIniSuite(mk::Ambiente::fixo({{"MARROWKITE_SUITE_INI", "/tmp/q.ini"}})), "/tmp/q.ini");
}

TEST(AppVerInfo, ProgramVersionStrings)
{
    const mk::TAppVerInfo v;
    EXPECT_EQ(v.CompanyName(), "Tarvossa");
    EXPECT_EQ(v.FileDescription(), "Ferramentas do Sistema");
    EXPECT_EQ(v.FileVersion(), MARROWKITE_VERSION);
    EXPECT_EQ(v.OriginalFilename(), "Tools");
    EXPECT_EQ(v.LegalCopyright(), "");
    EXPECT_EQ(v.Comments(), "");
    // A resource without entries gives empty strings, not an error.
    const mk::TAppVerInfo vazio{mk::VersionResource{}};
    EXPECT_EQ(vazio.FileVersion(), "");
    EXPECT_EQ(vazio.CompanyName(), "");
}

TEST(Plataforma, NomeComputadorHasAtMost15Characters)
{
    char buf[256] = {};
    // The buffer is zeroed and its last byte is withheld from the call, so the name stays
    // terminated even if it is cut.
    ASSERT_EQ(::gethostname(buf, sizeof buf - 1), 0);
    std::string host(buf);
    // The domain goes first, then the limit applies: "servidor-principal.local" becomes
    // "servidor-principal" and then "servidor-princi". Without a dot, find gives npos and the
    // whole name is kept.
    host = host.substr(0, host.find('.'));
    EXPECT_EQ(mk::NomeComputador(), host.substr(0, 15));
    EXPECT_LE(mk::NomeComputador().size(), 15u);
}

TEST(Plataforma, ExecutableFolderEndsInSeparator)
{
    const std::string p = mk::pastaExecutavel();
    // Calling back() on an empty string is undefined, so the test stops here in that case.
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), '/');
    EXPECT_TRUE(fs::is_directory(p));
}

// A run as root holds the database password in memory: it must not end up in a core file.
TEST(Plataforma, ProcessLeavesNoCoreDump)
{
    // The protection changes the whole process, and an unprivileged process cannot raise a lowered
    // hard limit again, so it is tried out in a child.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        mk::protegerProcesso();
        rlimit r{};
        // The child reports through its exit status, one bit for each check, so a status of 3
        // means that both failed.
        int falhas = 0;
        // The hard limit must be zero as well, or the process could raise the soft one again.
        if (::getrlimit(RLIMIT_CORE, &r) != 0 || r.rlim_cur != 0 || r.rlim_max != 0)
            falhas |= 1;
#if !defined(__SANITIZE_ADDRESS__)
        if (::prctl(PR_GET_DUMPABLE) != 0)
            falhas |= 2;
#endif
        ::_exit(falhas);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(filho, &status, 0), filho);
    // The exit status has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "core files still allowed";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "process still dumpable";
}

// The suite-wide file holds the access code in clear: a warning when others can read it.
TEST(Configuracao, WarnsWhenTheSuiteFileWithTheCodeIsReadableByOthers)
{
    const std::string dir = (fs::temp_directory_path() / ("mk_suite_" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    struct Caso {
        const char* texto;
        mode_t modo;
        bool aviso;
    };
    // Only the read bit for others counts: 0644 and 0604 have it, 0640 opens the file just to the
    // group. Without a code to protect there is no warning, even at 0644.
    const Caso casos[] = {
        {"[Sistema]\r\nSenha=12345678\r\n", 0644, true},
        {"[Sistema]\r\nSenha=12345678\r\n", 0604, true},
        {"[Sistema]\r\nSenha=12345678\r\n", 0640, false},
        {"[Sistema]\r\nSenha=12345678\r\n", 0600, false},
        {"[Sistema]\r\nSenha=\r\n", 0644, false},
        {"[Outra]\r\nX=1\r\n", 0644, false},
    };
    const std::string arquivo = dir + "/quintavelor.ini";
    for (const Caso& c : casos) {
        // The mode appears in decimal in the trace: 0644 shows as 420.
        SCOPED_TRACE(std::string(c.texto) + " " + std::to_string(c.modo));
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << c.texto;
        // Set after each write, because the umask shapes the mode of a new file and an existing
        // file keeps the mode of the previous case.
        fs::permissions(arquivo, static_cast<fs::perms>(c.modo));
        const std::string aviso = mk::avisoIniSuite(arquivo);
        EXPECT_EQ(!aviso.empty(), c.aviso) << aviso;
        if (c.aviso) {
            EXPECT_NE(aviso.find("chmod o-r " + arquivo), std::string::npos) << aviso;
            // The warning must not repeat the code itself.
            EXPECT_EQ(aviso.find("12345678"), std::string::npos) << aviso;
        }
    }
    EXPECT_EQ(mk::avisoIniSuite(dir + "/nao-existe.ini"), "");
    fs::remove_all(dir);
}

// The installed program (its executable in the installation's bin folder) reads the installation's
// configuration folder; run from any other folder, it reads its own folder.
TEST(Plataforma, PastaSistemaOfTheInstalledProgramAndOfAProgramInItsOwnFolder)
{
    const fs::path raiz = fs::temp_directory_path() / ("mk_pasta_sistema_" + std::to_string(::getpid()));
    fs::remove_all(raiz);
    fs::create_directories(raiz / "usr/bin");
    fs::create_directories(raiz / "copia");
    fs::create_directory_symlink(raiz / "usr/bin", raiz / "bin");   // a merged /bin
    const std::string bin = (raiz / "usr/bin").string() + "/";
    const std::string conf = "/etc/marrowkite/";
    struct Caso {
        const char* nome;
        std::string exe;
        std::string instalada;
        std::string esperada;
    };
    // The program counts as installed when both paths name the same folder, whatever the final
    // separator and through links too. A folder below it does not count; "sub" is not even created
    // here, and its path still comes back as given. An empty installation folder matches nothing,
    // and an empty executable folder gives an empty result.
    const std::vector<Caso> casos = {
        {"installed", bin, bin, conf},
        {"installed, given without the separator", bin, bin.substr(0, bin.size() - 1), conf},
        {"installed, reached through a link", (raiz / "bin").string() + "/", bin, conf},
        {"a copy in its own folder", (raiz / "copia").string() + "/", bin, (raiz / "copia").string() + "/"},
        {"a folder below the installed one", bin + "sub/", bin, bin + "sub/"},
        {"no installation folder", bin, "", bin},
        {"executable folder unknown", "", bin, ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(mk::pastaSistema(c.exe, c.instalada, conf), c.esperada) << c.nome;
    fs::remove_all(raiz);
}

TEST(Plataforma, TheTestIsNotTheInstalledProgram)
{
    // Without arguments the real paths are used, and the test program runs outside the
    // installation's folder, so it gets its own.
    EXPECT_EQ(mk::pastaSistema(), mk::pastaExecutavel());
    EXPECT_FALSE(mk::programaInstalado());
}

}  // namespace
