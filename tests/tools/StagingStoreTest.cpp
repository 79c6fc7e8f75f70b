#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        old_ = std::getenv("MARROWKITE_DATA_DIR") ? std::getenv("MARROWKITE_DATA_DIR") : "";
        setenv("MARROWKITE_DATA_DIR", (dir_ / "dados").c_str(), 1);
    }
    void TearDown() override {
        if (old_.empty()) unsetenv("MARROWKITE_DATA_DIR");
        else setenv("MARROWKITE_DATA_DIR", old_.c_str(), 1);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::string old_;
};

TEST_F(StagingStoreTest, SavedValuesComeBackForTheSameDatabaseOnly) {
    {
        mk::StagingStore s("127.0.0.1/3055:/tmp/a.fdb");
        EXPECT_TRUE(s.empty());
        s.setCliente(7, "000001");
        s.setCliente(3, "000002");
        s.setContrato(11, "48800\t\\x\r\n");   // any text survives the file
        s.save();
    }
    mk::StagingStore again("127.0.0.1/3055:/tmp/a.fdb");
    EXPECT_EQ(again.cliente(7), "000001");
    EXPECT_EQ(again.cliente(3), "000002");
    EXPECT_EQ(again.contrato(11), "48800\t\\x\r\n");
    EXPECT_EQ(again.cliente(11), std::nullopt);
    ASSERT_EQ(again.clientes().size(), 2u);
    EXPECT_EQ(again.clientes().begin()->first, 3);

    // Another database, even one whose sanitised name is the same, has its own file.
    mk::StagingStore other("127.0.0.1/3055:/tmp/a_fdb");
    EXPECT_TRUE(other.empty());
    EXPECT_NE(other.path(), again.path());
    EXPECT_EQ(fs::path(again.path()).parent_path(), dir_ / "dados");
}

TEST_F(StagingStoreTest, ClearAndRemoveAreKeptAfterSave) {
    mk::StagingStore s("db");
    s.setCliente(1, "000001");
    s.setContrato(2, "000001");
    s.save();
    s.removeCliente(1);
    s.save();
    mk::StagingStore a("db");
    EXPECT_EQ(a.cliente(1), std::nullopt);
    EXPECT_EQ(a.contrato(2), "000001");
    a.clear();
    a.save();
    EXPECT_TRUE(mk::StagingStore("db").empty());
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "dados")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(StagingStoreTest, DamagedFileIsRefusedNotTakenAsEmpty) {
    const std::string path = mk::StagingStore::pathFor("db");
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "lixo\n";
    EXPECT_THROW(mk::StagingStore("db"), mk::FileError);
}

TEST_F(StagingStoreTest, FolderFollowsTheDataHome) {
    unsetenv("MARROWKITE_DATA_DIR");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string keep = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
    EXPECT_EQ(mk::StagingStore::dataDir(), (dir_ / "xdg" / "marrowkite").string());
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(mk::StagingStore::dataDir(), std::string(std::getenv("HOME")) + "/.local/share/marrowkite");
    if (!keep.empty()) setenv("XDG_DATA_HOME", keep.c_str(), 1);
}

}  // namespace
