// The program's own settings file: permissions, environment, hashed access codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <iomanip>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "db/Settings.h"
#include "util/Text.h"

namespace fs = std::filesystem;
using mk::Settings;
using mk::SettingsError;

namespace {

// Checks how settings are loaded, overridden, saved and matched against access codes. The fixture
// gives a test its own folder and a fixed environment, so the real environment of the machine has
// no influence. Tests write a file with a chosen mode, load it and look at the values or at the
// SettingsError; others fill a Settings object, save it and load it again. Access codes are stored
// as salted PBKDF2 hashes, and most tests that make one use the lowest accepted iteration count to
// stay quick.
constexpr int kPoucas = Settings::kMinimoIteracoes;   // the fewest accepted: the quickest tests

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run at the same time apart.
        // SetUp still clears the folder, since a process id can come back after a run that left
        // files behind.
        dir_ = fs::temp_directory_path() / ("mk_settings_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path() const { return (dir_ / "marrowkite.conf").string(); }
    // The file read with only these environment variables set.
    Settings carregar(std::map<std::string, std::string> ambiente = {}) const
    {
        return Settings::load(path(), mk::Ambiente::fixo(std::move(ambiente)));
    }
    void write(const std::string& text, mode_t mode)
    {
        std::ofstream(path(), std::ios::binary) << text;
        // The mode is set explicitly because the umask reduces the mode of a new file, and
        // rewriting an existing file keeps the mode it had.
        ASSERT_EQ(::chmod(path().c_str(), mode), 0);
    }
    std::string read() const
    {
        std::ifstream in(path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(SettingsTest, MissingFileHasNoValuesAndAcceptsNoCode)
{
    const Settings s = carregar();
    EXPECT_FALSE(s.value(Settings::kSenhaBanco));
    EXPECT_EQ(s.senhaBanco(), "");
    EXPECT_EQ(s.senhaAdministrador(), "");
    EXPECT_FALSE(s.temCodigosAcesso());
    // With no code stored, an empty entry must not count as equal to the missing code.
    EXPECT_FALSE(s.codigoAceito(""));
    EXPECT_FALSE(s.codigoAceito("12345678"));
    EXPECT_FALSE(fs::exists(path()));
}

TEST_F(SettingsTest, FileAccessibleToOthersIsRefusedWithoutShowingValues)
{
    // Each mode gives the group or others at least one permission, and write access alone is
    // enough: 0620 adds only group write, 0602 only write for others. The last value is 0770.
    for (mode_t mode : {0644, 0640, 0604, 0620, 0602, 0700 | 0070}) {
        SCOPED_TRACE(mode);
        write("db_password=segredo-do-banco\n", mode);
        try {
            (void)carregar();
            ADD_FAILURE() << "accepted mode " << std::oct << mode;
        } catch (const SettingsError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("chmod 600"), std::string::npos) << msg;
            // The message may end up on screen or in a log, so it must not quote the file's
            // content.
            EXPECT_EQ(msg.find("segredo"), std::string::npos) << msg;
        }
    }
    write("db_password=segredo-do-banco\n", 0600);
    EXPECT_EQ(carregar().senhaBanco(), "segredo-do-banco");
    // Owner read-only is accepted too: the check is about the group and others, not about an exact
    // 0600.
    write("db_password=segredo-do-banco\n", 0400);
    EXPECT_EQ(carregar().senhaBanco(), "segredo-do-banco");
}

TEST_F(SettingsTest, ValuesAreTakenLiterallyAndConvertedToWindows1252)
{
    // The spaces around the password are part of it, and so is everything after the first equals
    // sign; just the line ending, here CR LF, is dropped. The UTF-8 pair C3 A7 becomes the single
    // byte E7. The line without an equals sign does not stop the load.
    write("# comentário\n"
          "db_password= a;b\\c=d \r\n"
          "admin_password=Senha\xC3\xA7\n"
          "linha sem igual\n"
          "cpf_substituto=\n",
          0600);
    const Settings s = carregar();
    EXPECT_EQ(s.senhaBanco(), " a;b\\c=d ");
    EXPECT_EQ(s.senhaAdministrador(), "Senha\xE7");
    // A key with nothing after the equals sign is present with an empty value, which differs from
    // a key that is absent.
    ASSERT_TRUE(s.value("cpf_substituto"));
    EXPECT_EQ(*s.value("cpf_substituto"), "");
    EXPECT_FALSE(s.value("outro"));
}

TEST_F(SettingsTest, EnvironmentReplacesEachValue)
{
    write("db_password=do-arquivo\ncpf_substituto=111\n", 0600);
    EXPECT_EQ(Settings::variavelAmbiente("db_password"), "MARROWKITE_DB_PASSWORD");
    // The key is put in capitals, and both the hyphen and the dot become underscores.
    EXPECT_EQ(Settings::variavelAmbiente("cpf-substituto.x"), "MARROWKITE_CPF_SUBSTITUTO_X");
    const Settings s = carregar({{"MARROWKITE_DB_PASSWORD", "do-ambiente\xC3\xA9"}, {"MARROWKITE_CPF_SUBSTITUTO", "222"}});
    // Environment text goes through the same conversion as the file: C3 A9 arrives as E9.
    EXPECT_EQ(s.senhaBanco(), "do-ambiente\xE9");
    EXPECT_EQ(*s.value("cpf_substituto"), "222");
    const Settings vazio = carregar({{"MARROWKITE_DB_PASSWORD", ""}});   // empty: not set
    EXPECT_EQ(vazio.senhaBanco(), "do-arquivo");
    EXPECT_EQ(*vazio.value("cpf_substituto"), "111");
}

TEST_F(SettingsTest, DefaultLocationIsBesideSistemaIniUnlessConfigured)
{
    EXPECT_EQ(Settings::caminhoPadrao("/opt/mk/", mk::Ambiente::fixo()), "/opt/mk/marrowkite.conf");
    EXPECT_EQ(Settings::caminhoPadrao("/opt/mk/", mk::Ambiente::fixo({{"MARROWKITE_CONF", "/etc/outro.conf"}})),
              "/etc/outro.conf");
}

TEST(AccessCodeHash, ComparisonIsExactAndCaseSensitive)
{
    const std::string hash = mk::hashCodigoAcesso("Tarvossa#2024", kPoucas);
    // rfind with position 0 matches only at the start of the text, so a result of 0 means the hash
    // begins with this prefix.
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$" + std::to_string(kPoucas) + "$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("Tarvossa"), std::string::npos);
    struct Caso {
        const char* texto;
        bool aceito;
    };
    // Besides letter case, the list covers one character too few, one too many and a space at
    // either end, so trimming or comparing by prefix would be noticed.
    for (const Caso& c : {Caso{"Tarvossa#2024", true}, Caso{"tarvossa#2024", false}, Caso{"TARVOSSA#2024", false},
                          Caso{"Tarvossa#2024 ", false}, Caso{" Tarvossa#2024", false}, Caso{"Tarvossa#202", false},
                          Caso{"Tarvossa#20244", false}, Caso{"", false}}) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(mk::conferirCodigoAcesso(c.texto, hash), c.aceito);
    }
    // The salt is random: the same code gives another hash that still matches.
    const std::string outro = mk::hashCodigoAcesso("Tarvossa#2024", kPoucas);
    EXPECT_NE(outro, hash);
    EXPECT_TRUE(mk::conferirCodigoAcesso("Tarvossa#2024", outro));
}

TEST(AccessCodeHash, MalformedHashMatchesNothing)
{
    const std::string bom = mk::hashCodigoAcesso("x", kPoucas);
    // Covers, among others, zero and non-numeric iterations, a salt with a non-hex digit, a digest
    // of 62 digits instead of 64, a real hash without its last digit, and another algorithm name.
    // A parse failure has to end in a plain false, not in an exception.
    for (const std::string& h : {std::string(""), std::string("x"), std::string("pbkdf2-sha256$"),
                                 std::string("pbkdf2-sha256$0$00$") + std::string(64, '0'),
                                 std::string("pbkdf2-sha256$abc$00$") + std::string(64, '0'),
                                 std::string("pbkdf2-sha256$1000$0g$") + std::string(64, '0'),
                                 std::string("pbkdf2-sha256$1000$00$") + std::string(62, '0'),
                                 bom.substr(0, bom.size() - 1), std::string("sha1$1000$00$00")}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(mk::conferirCodigoAcesso("x", h));
        EXPECT_FALSE(mk::conferirCodigoAcesso("", h));
    }
}

// A hash made with the code and a salt of zeros, with any number of iterations.
std::string hashCom(const std::string& codigo, int iteracoes)
{
    // The hash is built directly with OpenSSL because hashCodigoAcesso throws when the count is
    // too low. The 16 salt bytes appear in the text as 32 hex digits.
    const unsigned char sal[16] = {};
    unsigned char h[32];
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(codigo.data(), static_cast<int>(codigo.size()), sal, sizeof sal, iteracoes,
                                EVP_sha256(), sizeof h, h),
              1);
    std::ostringstream o;
    o << "pbkdf2-sha256$" << iteracoes << "$" << std::string(32, '0') << "$";
    // setw lasts for one output only, so it is set again for each byte; the cast to int prints a
    // number instead of a character. A byte of 10 becomes 0a.
    for (unsigned char c : h)
        o << std::hex << std::setw(2) << std::setfill('0') << int(c);
    return o.str();
}

// New codes get many iterations; a stored hash with too few is refused, in the file (with the way
// to rewrite it) and from the environment, while hashes of earlier versions keep working.
TEST_F(SettingsTest, WeakHashesAreRefused)
{
    EXPECT_GE(Settings::kIteracoes, 600000);
    Settings nova;
    // No iteration count is passed, so the prefix checked below shows that the default is
    // kIteracoes.
    nova.setCodigoAcesso(1, "12345678");
    const std::string gravado = *nova.value(Settings::kCodigoAcesso1);
    EXPECT_EQ(gravado.rfind("pbkdf2-sha256$" + std::to_string(Settings::kIteracoes) + "$", 0), 0u) << gravado;
    EXPECT_THROW(mk::hashCodigoAcesso("x", 1), SettingsError);

    struct Caso {
        int iteracoes;
        bool aceito;
    };
    // The last two cases stand on both sides of the limit: one below it is refused, the limit
    // itself is accepted.
    for (const Caso& c : {Caso{1, false}, Caso{1000, false}, Caso{Settings::kMinimoIteracoes - 1, false},
                          Caso{Settings::kMinimoIteracoes, true}}) {
        SCOPED_TRACE(c.iteracoes);
        const std::string hash = hashCom("12345678", c.iteracoes);
        // The previous round left a file behind, and a refused hash in it would make the next load
        // throw before the environment's hash could be tried.
        fs::remove(path());
        EXPECT_EQ(mk::conferirCodigoAcesso("12345678", hash), c.aceito);
        // A weak hash from the environment does not stop the load; it just matches no code. The
        // same hash in the file makes the load throw, as checked below.
        EXPECT_EQ(carregar({{"MARROWKITE_CODIGO_ACESSO_1", hash}}).codigoAceito("12345678"), c.aceito);
        write("codigo_acesso_1=" + hash + "\n", 0600);
        if (c.aceito) {
            EXPECT_TRUE(carregar().codigoAceito("12345678"));
        } else {
            try {
                (void)carregar();
                ADD_FAILURE() << "weak hash accepted";
            } catch (const SettingsError& e) {
                EXPECT_NE(std::string(e.what()).find("configurar"), std::string::npos) << e.what();
            }
        }
    }
}

// The file holds the database password: it is read only when the effective user owns it, and
// never through a link (which could point at a file someone else controls).
TEST_F(SettingsTest, FileOfAnotherUserOrALinkIsRefused)
{
    write("db_password=segredo\n", 0600);
    EXPECT_EQ(Settings::load(path(), mk::Ambiente::fixo(), ::geteuid()).senhaBanco(), "segredo");
    // The third argument is the user id expected to own the file. Asking for a different id
    // imitates a foreign file without chown, which needs root.
    try {
        (void)Settings::load(path(), mk::Ambiente::fixo(), ::geteuid() + 1);
        ADD_FAILURE() << "file of another user accepted";
    } catch (const SettingsError& e) {
        // The searched text stops before the accented letter, so the test does not depend on the
        // encoding of the message.
        EXPECT_NE(std::string(e.what()).find("outro usu"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos);
    }
    const std::string link = (dir_ / "link.conf").string();
    // The link leads to the file that was accepted above, so the refusal can only come from the
    // link itself.
    fs::create_symlink(path(), link);
    EXPECT_THROW(Settings::load(link, mk::Ambiente::fixo()), SettingsError);
    const std::string pasta = (dir_ / "pasta.conf").string();
    fs::create_directory(pasta);
    ::chmod(pasta.c_str(), 0700);
    // Mode 0700 gives nothing to the group or others, so it is not the permission check that
    // refuses the folder.
    EXPECT_THROW(Settings::load(pasta, mk::Ambiente::fixo()), SettingsError);
}

TEST_F(SettingsTest, SavedFileIsPrivateKeepsOtherLinesAndHoldsNoCodeInClear)
{
    write("# minhas notas\ncpf_substituto=12345678901\ndb_password=velha\n", 0600);
    Settings s = carregar();
    s.set(Settings::kSenhaBanco, "nova\xE7");
    s.set(Settings::kSenhaAdministrador, "admin");
    s.setCodigoAcesso(1, "87654321", kPoucas);
    s.setCodigoAcesso(2, "Segundo", kPoucas);
    // With a umask of 0 the system removes no permission bits, so the 0600 found afterwards is due
    // to save() alone. The old umask is put back right after, because it belongs to the whole
    // process.
    const mode_t antiga = ::umask(0);
    ASSERT_EQ(::chmod(path().c_str(), 0600), 0);
    s.save(path());
    ::umask(antiga);

    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string texto = read();
    EXPECT_NE(texto.find("# minhas notas\n"), std::string::npos);
    EXPECT_NE(texto.find("cpf_substituto=12345678901\n"), std::string::npos);
    // Saving converts back to UTF-8: the byte E7 set above is written as C3 A7.
    EXPECT_NE(texto.find("db_password=nova\xC3\xA7\n"), std::string::npos);
    EXPECT_EQ(texto.find("velha"), std::string::npos);
    EXPECT_EQ(texto.find("87654321"), std::string::npos);
    EXPECT_EQ(texto.find("Segundo"), std::string::npos);
    // No file with the .tmp suffix may stay beside the settings once they are saved.
    EXPECT_FALSE(fs::exists(path() + ".tmp"));

    const Settings lida = carregar();
    EXPECT_EQ(lida.senhaBanco(), "nova\xE7");
    EXPECT_EQ(lida.senhaAdministrador(), "admin");
    EXPECT_TRUE(lida.temCodigosAcesso());
    // Both stored codes are tried, so either one is enough to be accepted.
    EXPECT_TRUE(lida.codigoAceito("87654321"));
    EXPECT_TRUE(lida.codigoAceito("Segundo"));
    EXPECT_FALSE(lida.codigoAceito("segundo"));
    EXPECT_FALSE(lida.codigoAceito("8765432"));
    EXPECT_FALSE(lida.codigoAceito(""));
}

TEST_F(SettingsTest, NewFileIsCreatedPrivateWhateverTheUmask)
{
    Settings s;
    s.set(Settings::kSenhaBanco, "x");
    // Here no file exists yet, so its mode comes from its creation; an ordinary ofstream would
    // give 0666 under this umask.
    const mode_t antiga = ::umask(0);
    s.save(path());
    ::umask(antiga);
    struct stat st {};
    ASSERT_EQ(::stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(carregar().senhaBanco(), "x");
}

TEST_F(SettingsTest, AccessCodeInClearInTheFileIsRefused)
{
    write("codigo_acesso_1=12345678\n", 0600);
    try {
        (void)carregar();
        ADD_FAILURE() << "clear code accepted";
    } catch (const SettingsError& e) {
        // The refused code must not be repeated in the message.
        EXPECT_EQ(std::string(e.what()).find("12345678"), std::string::npos);
    }
}

TEST_F(SettingsTest, AccessCodeFromTheEnvironmentInClearOrHashed)
{
    write("codigo_acesso_1=" + mk::hashCodigoAcesso("11112222", kPoucas) + "\n", 0600);
    EXPECT_TRUE(carregar().codigoAceito("11112222"));
    // A clear code is accepted from the environment, unlike in the file, and is compared with the
    // same case sensitivity. A value in hash form is treated as a hash.
    const Settings claro = carregar({{"MARROWKITE_CODIGO_ACESSO_1", "Ambiente"}});
    EXPECT_TRUE(claro.codigoAceito("Ambiente"));
    EXPECT_FALSE(claro.codigoAceito("ambiente"));
    EXPECT_FALSE(claro.codigoAceito("11112222"));   // the environment replaces the file's code
    const Settings hash = carregar({{"MARROWKITE_CODIGO_ACESSO_1", mk::hashCodigoAcesso("Hash1", kPoucas)}});
    EXPECT_TRUE(hash.codigoAceito("Hash1"));
    EXPECT_FALSE(hash.codigoAceito("hash1"));
}

TEST_F(SettingsTest, InvalidNamesAndLineBreaksAreRefused)
{
    Settings s;
    EXPECT_THROW(s.set("", "x"), SettingsError);
    // An equals sign in a name would move the point where the line is split on reading.
    EXPECT_THROW(s.set("a=b", "x"), SettingsError);
    EXPECT_THROW(s.set(" a", "x"), SettingsError);
    try {
        // A line break in the value would start a second line in the file. The message must not
        // show the value either.
        s.set("db_password", "linha1\nsegredo");
        ADD_FAILURE();
    } catch (const SettingsError& e) {
        EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos);
    }
    // The codes are numbered 1 and 2; a third slot is an error, not ignored.
    EXPECT_THROW(s.setCodigoAcesso(3, "x", kPoucas), SettingsError);
}

}  // namespace
