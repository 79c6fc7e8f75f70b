#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "tools/StagingStore.h"
#include "util/Errors.h"

namespace fs = std::filesystem;

namespace {

class StagingStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mk-staging-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        dados_ = (dir_ / "dados").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The staging of a database in the test's folder.
    mk::StagingStore store(const std::string& banco) const { return mk::StagingStore(banco, dados_); }
    fs::path dir_;
    std::string dados_;
};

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
    EXPECT_EQ(again.contrato(11), "48800\t\\x\r\n");
    EXPECT_EQ(again.cliente(11), std::nullopt);
    ASSERT_EQ(again.clientes().size(), 2u);
    EXPECT_EQ(again.clientes().begin()->first, 3);

    // Another database, even one whose sanitised name is the same, has its own file.
    mk::StagingStore other = store("127.0.0.1/3055:/tmp/a_fdb");
    EXPECT_TRUE(other.empty());
    EXPECT_NE(other.path(), again.path());
    EXPECT_EQ(fs::path(again.path()).parent_path(), dir_ / "dados");
}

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
    EXPECT_EQ(files, 1);
}

TEST_F(StagingStoreTest, DamagedFileIsRefusedNotTakenAsEmpty) {
    const std::string path = mk::StagingStore::pathFor("db", dados_);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "lixo\n";
    EXPECT_THROW(store("db"), mk::FileError);
}

TEST(StagingStoreFolder, FollowsTheEnvironment) {
    struct Caso {
        std::map<std::string, std::string> ambiente;
        std::string pasta;
    };
    const Caso casos[] = {
        {{{"MARROWKITE_DATA_DIR", "/d"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/d"},
        {{{"MARROWKITE_DATA_DIR", ""}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/marrowkite"},
        {{{"HOME", "/h"}}, "/h/.local/share/marrowkite"},
        {{}, "./.local/share/marrowkite"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pasta);
        EXPECT_EQ(mk::StagingStore::dataDir(mk::Ambiente::fixo(c.ambiente)), c.pasta);
    }
    // Without a folder of its own the store uses that one.
    EXPECT_EQ(fs::path(mk::StagingStore::pathFor("db")).parent_path().string(), mk::StagingStore::dataDir());
    EXPECT_EQ(fs::path(mk::StagingStore::pathFor("db", "/outra")).parent_path().string(), "/outra");
}

}  // namespace
