/*
 * Checks how INI text is parsed, queried, changed and stored on disk. Most tests parse a string
 * and compare single values or the complete text from toString, which must keep comments, order
 * and duplicate keys. The disk tests use a fixture that gives each test its own folder, so they
 * can also count what load and save leave behind. Section and key names are matched without regard
 * to case, including accented letters in their single-byte form.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "util/Errors.h"
#include "util/IniFile.h"
#include "util/Text.h"

namespace fs = std::filesystem;

namespace {

using mk::IniFile;
using mk::W;

// A fresh folder per test, removed afterwards.
class IniFileDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep test runs at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() /
               ("mk_ini_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process number may have left, so the file
        // counts below start from an empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static void write(const std::string& p, const std::string& content) {
        // The temporary stream is closed at the end of the statement, so the content is in the
        // file when write returns. Binary mode here and in read leaves line ends untouched for the
        // byte comparisons.
        std::ofstream(p, std::ios::binary) << content;
    }
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

// The sample mixes the awkward cases on purpose: blanks around names and values, both comment
// signs, a repeated key, an empty value, a line without an equals sign and a value that contains
// one.
const std::string kSistema = W(
    "; configuração do sistema\r\n"
    "[ATUALIZAÇÃO]\r\n"
    "SITUAÇÃO = S\r\n"
    "\r\n"
    "[Dados]\r\n"
    "Dir=localhost:C:\\Dados\\BANCO.FDB\r\n"
    "# comentário=1\r\n"
    "Obs = valor; com ponto e vírgula \r\n"
    "Dir=segunda\r\n"
    "\r\n"
    "[Bancos]\r\n"
    "  DirABC =  servidor:/srv/abc.fdb  \r\n"
    "DirXYZ=\r\n"
    "[Sistema]\r\n"
    "AjustarDataHora=0\r\n"
    "Vazio\r\n"
    "Senha=a=b\r\n");

TEST(IniFile, ReadsValuesWithWindowsRules) {
    const IniFile ini = IniFile::parse(kSistema);
    struct Case { std::string section, key; std::optional<std::string> value; };
    // A key with nothing after the equals sign gives an empty string, while an absent key, or a
    // line with no equals sign such as Vazio, gives nullopt.
    const Case cases[] = {
        {W("Atualização"), W("Situação"), "S"},                      // 1252 case folding of ç and ã
        {W("atualização"), W("situação"), "S"},
        {"Atualizacao", "Situacao", std::nullopt},                   // unaccented names are other names
        {"dados", "DIR", "localhost:C:\\Dados\\BANCO.FDB"},          // backslashes literal, first key wins
        {"Dados", "Obs", W("valor; com ponto e vírgula")},          // ';' inside a value kept
        {"Dados", W("# comentário"), std::nullopt},                  // comment line
        {"Bancos", "dirabc", "servidor:/srv/abc.fdb"},
        {"Bancos", "DirXYZ", ""},
        {"Bancos", "DirQQQ", std::nullopt},
        {"Sistema", "Senha", "a=b"},                                 // split at the first '='
        {"Sistema", "Vazio", std::nullopt},
        {"Outra", "Dir", std::nullopt},
        {" Dados ", " Dir ", "localhost:C:\\Dados\\BANCO.FDB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.value(c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(ini.readString("Bancos", "DirQQQ", "padrao"), "padrao");
    // The default stands in for a missing key only; a key that is present but empty returns its
    // empty value.
    EXPECT_EQ(ini.readString("Bancos", "DirXYZ", "padrao"), "");
    EXPECT_TRUE(ini.hasSection("SISTEMA"));
    EXPECT_TRUE(ini.hasSection(W("atualização")));
    EXPECT_FALSE(ini.hasSection("Dir"));
    EXPECT_TRUE(ini.exists());
}

TEST(IniFile, LineEndsAndKeysOutsideSections) {
    const std::string lf = "orfa=1\n[A]\nx=1\ny = dois \n[B]\nx=2\n";
    const std::string crlf = "orfa=1\r\n[A]\r\nx=1\r\ny = dois \r\n[B]\r\nx=2";   // no final line end
    for (const std::string& text : {lf, crlf}) {
        const IniFile ini = IniFile::parse(text);
        EXPECT_EQ(ini.value("A", "x"), "1");
        EXPECT_EQ(ini.value("A", "y"), "dois");
        EXPECT_EQ(ini.value("B", "x"), "2");
        // A key before the first section header cannot be reached, not even through an empty
        // section name.
        EXPECT_EQ(ini.value("", "orfa"), std::nullopt);
        EXPECT_EQ(ini.value("A", "orfa"), std::nullopt);
    }
}

TEST(IniFile, ReadIntegerTakesSignAndDigitsOnly) {
    struct Case { const char* text; long long expected; };
    // The default passed below is 1, so for the rejected texts an expected 1 means the fallback.
    // Blanks around the number are accepted, blanks after the sign are not, and a number too large
    // for the type counts as invalid.
    const Case cases[] = {
        {"0", 0}, {"1", 1}, {" 42 ", 42}, {"-7", -7}, {"+3", 3},
        {"sim", 1}, {"", 1}, {"1.5", 1}, {"0x10", 1}, {"$10", 1}, {"12abc", 1}, {"- 5", 1},
        {"99999999999999999999", 1},
    };
    for (const auto& c : cases) {
        const IniFile ini = IniFile::parse(std::string("[Sistema]\nAjustarDataHora=") + c.text + "\n");
        EXPECT_EQ(ini.readInteger("Sistema", "AjustarDataHora", 1), c.expected) << c.text;
    }
    EXPECT_EQ(IniFile::parse("").readInteger("Sistema", "AjustarDataHora", 5), 5);
}

TEST(IniFile, WritingKeepsEverythingElse) {
    IniFile ini = IniFile::parse(
        "; topo\r\n[A]\r\nx=1\r\n; nota de A\r\nX=duplicada\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\n");
    ini.writeString("a", "X", "novo");                   // first entry, in place, key spelling kept
    ini.writeString("B", "z", "C:\\pasta;x");            // added at the end of B, before the blank line
    ini.writeString("C", "w", "4");                      // empty section at the end of the file
    ini.writeString("D", "v", "5");                      // new section
    // The expected text shows that only the first x changes, that the blank line between sections
    // stays after the added z, and that a new section is set off by a blank line.
    EXPECT_EQ(ini.toString(),
              "; topo\r\n[A]\r\nx=novo\r\n; nota de A\r\nX=duplicada\r\n\r\n[B]\r\ny=2\r\nz=C:\\pasta;x\r\n\r\n"
              "[C]\r\nw=4\r\n\r\n[D]\r\nv=5\r\n");
    EXPECT_EQ(ini.value("A", "x"), "novo");
    EXPECT_EQ(ini.value("B", "z"), "C:\\pasta;x");
    EXPECT_EQ(ini.value("D", "V"), "5");

    // With no text before it, the first section gets no blank line in front.
    IniFile empty;
    empty.writeString(W("Identificação"), "Nome", W("Mês"));
    EXPECT_EQ(empty.toString(), W("[Identificação]\r\nNome=Mês\r\n"));
    EXPECT_EQ(IniFile::parse(empty.toString()).value(W("IDENTIFICAÇÃO"), "nome"), W("Mês"));
}

TEST(IniFile, WritingRejectsTextThatWouldBreakTheFile) {
    IniFile ini = IniFile::parse("[A]\nx=1\n");
    // Each of these would read back differently: a line break would open section B, the key a=b
    // would be split at its first equals sign into a with the value b=1, and a leading semicolon
    // would turn the entry into a comment.
    EXPECT_THROW(ini.writeString("A", "x", "um\r\n[B]"), mk::Error);
    EXPECT_THROW(ini.writeString("A", "a=b", "1"), mk::Error);
    EXPECT_THROW(ini.writeString("A]", "x", "1"), mk::Error);
    EXPECT_THROW(ini.writeString("A", "", "1"), mk::Error);
    EXPECT_THROW(ini.writeString("A", ";x", "1"), mk::Error);
    // The refused calls changed nothing. Text read with bare line feeds is written with CRLF.
    EXPECT_EQ(ini.toString(), "[A]\r\nx=1\r\n");
}

TEST_F(IniFileDisk, LoadsSavesAndReloads) {
    const std::string p = path("sistema.ini");
    // A missing file is not an error: the object acts like an empty one and only exists() tells
    // the difference.
    IniFile missing = IniFile::load(p);
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(missing.readString("Dados", "Dir", "x"), "x");
    EXPECT_FALSE(fs::exists(p));                          // loading creates nothing

    write(p, kSistema);
    IniFile ini = IniFile::load(p);
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(ini.value(W("ATUALIZAÇÃO"), W("SITUAÇÃO")), "S");
    ini.writeString("Sistema", "AjustarDataHora", "1");
    ini.save(p);
    const std::string saved = read(p);
    // save writes exactly the bytes of toString, here including the entries that were not changed.
    EXPECT_EQ(saved, ini.toString());
    EXPECT_EQ(IniFile::load(p).readInteger("Sistema", "AjustarDataHora", 0), 1);
    EXPECT_EQ(IniFile::load(p).value("Dados", "Obs"), W("valor; com ponto e vírgula"));
    // Only the file itself is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(IniFileDisk, FailuresAreFileErrors) {
    // A folder with the name of the file: the path exists but cannot be read as a file, so load
    // throws instead of treating it as missing.
    fs::create_directories(path("pasta.ini"));
    EXPECT_THROW(IniFile::load(path("pasta.ini")), mk::FileError);
    const IniFile ini = IniFile::parse("[A]\nx=1\n");
    // save does not create the parent folder.
    EXPECT_THROW(ini.save(path("nao_existe/a.ini")), mk::FileError);
    EXPECT_THROW(ini.save(path("pasta.ini")), mk::FileError);
    try {
        ini.save(path("nao_existe/a.ini"));
        FAIL();
    } catch (const mk::FileError& e) {
        EXPECT_EQ(std::string(e.what()), W("Não foi possível gravar o arquivo ") + path("nao_existe/a.ini") + ".");
    }
    EXPECT_TRUE(fs::is_directory(path("pasta.ini")));
    // The one entry is pasta.ini itself, so the failed saves left no temporary file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
