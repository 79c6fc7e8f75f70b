#pragma once
// Shared test support: fresh databases on the private Firebird server (MK_FB_HOST,
// MK_FB_PASSWORD, MK_FB_DBDIR), a front end that records its boxes, temporary folders.
#include <gtest/gtest.h>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include "db/Connection.h"
#include "db/FrontEnd.h"
#include "db/Session.h"
#include "db/SystemValues.h"
#include "util/DateTime.h"

namespace mk::test {

// Server settings from the environment; throws std::runtime_error naming what is missing.
struct ServerSettings {
    std::string host;      // "127.0.0.1/3055"
    std::string password;
    std::string dbdir;
    static ServerSettings fromEnvironment();
};

// Statements of a SQL script: ';' ends a statement (or the terminator of SET TERM); comments
// are dropped; SET SQL DIALECT, SET NAMES, COMMIT and CREATE DATABASE lines are skipped.
std::vector<std::string> splitSqlScript(const std::string& text);

// A fresh dialect-1 WIN1252 database loaded with db/schema.sql (or empty), dropped at the end.
class TestDatabase {
public:
    explicit TestDatabase(bool withSchema = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& connectionString() const { return connection_; }
    const std::string& password() const { return settings_.password; }
    const std::string& path() const { return path_; }
    const ServerSettings& settings() const { return settings_; }
    // A new connection (errors thrown).
    std::unique_ptr<Connection> connect() const;
    // Runs every statement of the script, each committed on its own.
    void runScript(const std::string& sql) const;

private:
    ServerSettings settings_;
    std::string path_, connection_;
    bool copied_ = false;
};

// Front end of the tests: records every box, answers questions from a queue and turns
// endProgram into the exception ProgramEnded.
class RecordingFrontEnd : public FrontEnd {
public:
    struct Box {
        bool question = false;
        BoxKind kind = BoxKind::Plain;
        std::string text;
        std::string title;
    };
    std::vector<Box> boxes;
    std::deque<bool> answers;      // for askYesNo; an empty queue answers Não and fails the test
    std::vector<int> endings;      // exit codes passed to endProgram

    void showMessage(BoxKind kind, const std::string& text, const std::string& title = {}) override;
    bool askYesNo(const std::string& text, const std::string& title = "Confirma\xE7\xE3o") override;
    [[noreturn]] void endProgram(int exitCode) override;
    void clear();
};

// Temporary folder, removed with its contents. path() ends with '/'.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);   // whole file, "" when missing
// Every row of every user table, as text, tables and rows in a fixed order: equal before and after
// a run that wrote nothing.
std::string fotografiaDoBanco(mk::Connection& conn);
// Every daily error log in DirSistema's folder "log", oldest first ("" when none): what a run
// logged whatever the day it ran on.
std::string errorLogs(const std::string& dirSistema);

// One database per test suite; per test a temporary DirSistema, a recording front end and
// a main Session connected to the database. Fails the test when the server is not configured.
class DatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static TestDatabase& database();
    // The error handler's clock is fixed at this moment, so the log is found whatever the time.
    static DateTime logClock() { return DateTime::ofDate(2024, 3, 15, 10, 20, 30); }
    std::string todayLog() const;   // content of the error log of logClock()'s day ("" when none)

    SystemValues values;
    RecordingFrontEnd frontEnd;
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<Session> session;

private:
    static std::unique_ptr<TestDatabase> db_;
    static std::string setupError_;
};

}  // namespace mk::test
