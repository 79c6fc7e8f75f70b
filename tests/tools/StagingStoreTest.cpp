/*
 * Checks a store that keeps client and contract codes per database in a file: what is saved comes
 * back, a folder or file with the wrong owner, mode or kind is refused on construction, and saving
 * never follows a link. Each fixture test gets a folder of its own under the system's temporary
 * directory. A test reads back through a second store built on the same folder, so what it sees
 * went through the file. The last test needs no files and checks how the default folder is chosen
 * from an injected environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/StagingStore.h"
#include "support/Umask.h"
#include "util/Errors.h"

namespace fs = std::filesystem;

namespace {

class StagingStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's folders. The removal below clears what an aborted run with the same id may
        // have left.
        dir_ = fs::temp_directory_path() /
               ("mk-staging-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        // One level below dir_ and not created here: making it, with the right mode, is left to
        // the store. Tests can then put link targets and renamed folders beside it, where TearDown
        // still removes them.
        dados_ = (dir_ / "dados").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The staging of a database in the test's folder.
    mk::StagingStore store(const std::string& banco) const { return mk::StagingStore(banco, dados_); }
    fs::path dir_;
    std::string dados_;
};

// The first store is gone before the second is built, so the values can only come from the file.
TEST_F(StagingStoreTest, SavedValuesComeBackForTheSameDatabaseOnly) {
    {
        mk::StagingStore s = store("127.0.0.1/3055:/tmp/a.fdb");
        EXPECT_TRUE(s.empty());
        s.setCliente(7, "000001");
        s.setCliente(3, "000002");
        s.setContrato(11, "48800\t\\x\r\n");   // any text survives the file
        s.save();
    }
    mk::StagingStore again = store("127.0.0.1/3055:/tmp/a.fdb");
    EXPECT_EQ(again.cliente(7), "000001");
    EXPECT_EQ(again.cliente(3), "000002");
    // The literal is a real tab, a backslash with the letter x, then CR and LF. A line-by-line
    // file that did not encode them would cut or change the value.
    EXPECT_EQ(again.contrato(11), "48800\t\\x\r\n");
    // Id 11 was saved as a contract, so finding no client 11 shows that the two kinds of id are
    // kept apart.
    EXPECT_EQ(again.cliente(11), std::nullopt);
    ASSERT_EQ(again.clientes().size(), 2u);
    // Saved as 7 and then 3, but iteration starts at 3: the order is by id, not by insertion.
    EXPECT_EQ(again.clientes().begin()->first, 3);

    // Another database, even one whose sanitised name is the same, has its own file.
    mk::StagingStore other = store("127.0.0.1/3055:/tmp/a_fdb");
    EXPECT_TRUE(other.empty());
    EXPECT_NE(other.path(), again.path());
    EXPECT_EQ(fs::path(again.path()).parent_path(), dir_ / "dados");
}

// The second save has to replace what the first one wrote, not merge with it: client 1 must be
// gone while contract 2 stays.
TEST_F(StagingStoreTest, ClearAndRemoveAreKeptAfterSave) {
    mk::StagingStore s = store("db");
    s.setCliente(1, "000001");
    s.setContrato(2, "000001");
    s.save();
    s.removeCliente(1);
    s.save();
    mk::StagingStore a = store("db");
    EXPECT_EQ(a.cliente(1), std::nullopt);
    EXPECT_EQ(a.contrato(2), "000001");
    a.clear();
    a.save();
    EXPECT_TRUE(store("db").empty());
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "dados")) {
        (void)e;
        ++files;
    }
    // Every save was for the same database, so a count of one also shows that clearing leaves a
    // file that loads as empty, rather than no file.
    EXPECT_EQ(files, 1);
}

TEST_F(StagingStoreTest, DamagedFileIsRefusedNotTakenAsEmpty) {
    // pathFor gives the file's name without building a store, so the file can be put in place
    // before any constructor reads it.
    const std::string path = mk::StagingStore::pathFor("db", dados_);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "lixo\n";
    EXPECT_THROW(store("db"), mk::FileError);
}

// A root run must not write through a link someone planted, nor take codes from a folder or file
// another user controls.
TEST_F(StagingStoreTest, FolderIsCreatedForTheOwnerAlone) {
    // A umask can only take bits away from the mode asked for. Mask 0 therefore shows that the
    // store itself asks for 0700 and 0600, and the others that the result does not vary with the
    // caller's mask.
    for (mode_t m : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(m);
        // A folder that already exists would keep its old mode, so it is removed to be created
        // again under each mask.
        fs::remove_all(dir_);
        {
            mk::test::Umask u(m);
            mk::StagingStore s = store("db");
            s.setCliente(1, "000001");
            s.save();
        }
        EXPECT_EQ(mk::test::modo(dados_), 0700);
        EXPECT_EQ(mk::test::modo(mk::StagingStore::pathFor("db", dados_)), 0600);
    }
}

// Each case starts from a folder and file the store has just written, changes one thing and
// expects the next constructor to throw.
TEST_F(StagingStoreTest, UnsafeFolderOrFileIsRefused) {
    const bool root = ::geteuid() == 0;
    struct Caso {
        const char* nome;
        std::function<void(const std::string& pasta, const std::string& arquivo)> estragar;
        // Giving a file to another user takes root, so these cases are skipped in an ordinary run.
        bool precisaRoot;
    };
    const Caso casos[] = {
        {"folder writable by the group", [](const std::string& p, const std::string&) { ::chmod(p.c_str(), 0770); }, false},
        {"folder writable by others", [](const std::string& p, const std::string&) { ::chmod(p.c_str(), 0707); }, false},
        {"folder of another user", [](const std::string& p, const std::string&) { ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0); }, true},
        {"folder is a link", [](const std::string& p, const std::string&) {
             // The link leads to the same folder with its owner and mode unchanged, so being a
             // link is the only thing wrong with it.
             fs::rename(p, p + ".real");
             fs::create_directory_symlink(p + ".real", p);
         }, false},
        {"file of another user", [](const std::string&, const std::string& a) { ASSERT_EQ(::chown(a.c_str(), 65534, 65534), 0); }, true},
        {"file readable by others", [](const std::string&, const std::string& a) { ::chmod(a.c_str(), 0644); }, false},
        {"file is a link", [](const std::string&, const std::string& a) {
             fs::rename(a, a + ".real");
             fs::create_symlink(a + ".real", a);
         }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.precisaRoot && !root) continue;
        fs::remove_all(dir_);
        {
            mk::StagingStore s = store("db");
            s.setCliente(1, "000001");
            s.save();
        }
        // An ASSERT that fails inside estragar returns from the lambda only, so the check below
        // still runs.
        c.estragar(dados_, mk::StagingStore::pathFor("db", dados_));
        EXPECT_THROW(store("db"), mk::FileError);
    }
}

// The link is planted between loading and saving, after the constructor has looked at the folder,
// so save has to cope with it alone.
TEST_F(StagingStoreTest, SaveNeverWritesThroughALink) {
    const std::string alvo = (dir_ / "alvo").string();
    const std::string arquivo = mk::StagingStore::pathFor("db", dados_);
    // At the final name (planted after loading) and at the temporary name earlier versions used.
    for (const std::string& armadilha : {arquivo, arquivo + ".tmp" + std::to_string(::getpid())}) {
        SCOPED_TRACE(armadilha);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(alvo) << "intacto";
        mk::StagingStore s = store("db");
        s.setCliente(1, "000001");
        fs::create_directories(dados_);
        // create_directories follows the umask, so the mode is set to the 0700 that the store
        // gives a folder of its own.
        fs::permissions(dados_, fs::perms::owner_all);
        fs::create_symlink(alvo, armadilha);
        s.save();
        std::ifstream in(alvo);
        std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(texto, "intacto");
        // For the trap at the final name this shows that the link was replaced by a regular file,
        // which the next line loads.
        EXPECT_FALSE(fs::is_symlink(arquivo));
        EXPECT_EQ(store("db").cliente(1), "000001");
    }
}

// The first usable value wins: MARROWKITE_DATA_DIR as it stands, then XDG_DATA_HOME plus
// /marrowkite, then HOME plus /.local/share/marrowkite. An empty or relative value counts as
// unset.
TEST(StagingStoreFolder, FollowsTheEnvironment) {
    struct Caso {
        std::map<std::string, std::string> ambiente;
        std::string pasta;
    };
    const Caso casos[] = {
        {{{"MARROWKITE_DATA_DIR", "/d"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/d"},
        {{{"MARROWKITE_DATA_DIR", ""}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/marrowkite"},
        {{{"HOME", "/h"}}, "/h/.local/share/marrowkite"},
        // Relative values are ignored: the folder must not depend on where the program started.
        {{{"MARROWKITE_DATA_DIR", "d"}, {"XDG_DATA_HOME", "x"}, {"HOME", "/h"}}, "/h/.local/share/marrowkite"},
        {{{"MARROWKITE_DATA_DIR", "./d"}, {"XDG_DATA_HOME", "/x"}}, "/x/marrowkite"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pasta);
        EXPECT_EQ(mk::StagingStore::dataDir(mk::Ambiente::fixo(c.ambiente)), c.pasta);
    }
    // Without HOME (or with a relative one): the effective user's home folder, never the current folder.
    const passwd* pw = ::getpwuid(::geteuid());
    // getpwuid gives null for a user id without an entry, and pw is dereferenced below.
    ASSERT_NE(pw, nullptr);
    for (const auto& ambiente : {std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"HOME", "."}}})
        EXPECT_EQ(mk::StagingStore::dataDir(mk::Ambiente::fixo(ambiente)),
                  std::string(pw->pw_dir) + "/.local/share/marrowkite");
    // Without a folder of its own the store uses that one.
    EXPECT_EQ(fs::path(mk::StagingStore::pathFor("db")).parent_path().string(), mk::StagingStore::dataDir());
    EXPECT_EQ(fs::path(mk::StagingStore::pathFor("db", "/outra")).parent_path().string(), "/outra");
}

}  // namespace
