/*
 * Gives database tests a throwaway Firebird database and replaces the program's user-facing parts
 * with recorders. A TestDatabase reads the server settings from the environment, then copies a
 * template file built once per schema text, or creates the database and runs the script when no
 * copy can be made. DatabaseTest keeps one such database for the whole suite, while each test gets
 * its own folder, front end and Session. Tests in a suite therefore see each other's committed
 * rows. The template is shared between processes, so a file lock guards its building.
 */
#include "support/TestDatabase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include "util/DateTime.h"
#include "util/Text.h"
#include "db/ErrorHandler.h"

namespace fs = std::filesystem;

namespace mk::test {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // Unset and empty variables look the same to callers; fromEnvironment relies on that for its
    // default and its error.
    return v ? v : "";
}

std::string uniqueSuffix() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The pid separates processes, the counter separates calls within one, and the random part
    // covers a pid used again later.
    return std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + std::to_string(rd() % 100000);
}

// Leaves pos just after the word, so repeated calls walk a statement: "SET TERM ^" gives SET, then
// TERM, and the rest from pos is " ^". Returns "" at other characters or at the end.
std::string upperWord(const std::string& s, size_t& pos) {
    while (pos < s.size() && std::isspace((unsigned char)s[pos])) ++pos;
    size_t b = pos;
    while (pos < s.size() && (std::isalnum((unsigned char)s[pos]) || s[pos] == '_')) ++pos;
    return upperCase(s.substr(b, pos - b));
}

bool skipped(const std::string& stmt) {
    size_t p = 0;
    std::string a = upperWord(stmt, p);
    std::string b = upperWord(stmt, p);
    // Only these SET forms are dropped; others, such as SET GENERATOR, still reach the server.
    if (a == "SET" && (b == "SQL" || b == "NAMES" || b == "AUTODDL" || b == "ECHO")) return true;
    if (a == "COMMIT" || a == "CONNECT") return true;
    if (a == "CREATE" && (b == "DATABASE" || b == "SCHEMA")) return true;
    return false;
}

// Builds the schema database once per schema text; suites copy it (fast) when they may.
std::string templateFor(const ServerSettings& s, const std::string& schema) {
    // The schema's hash is part of the file name, so a changed schema leads to a new template
    // instead of a stale one.
    const std::string hash = [&] {
        std::ostringstream o;
        o << std::hex << std::hash<std::string>{}(schema);
        return o.str();
    }();
    const std::string path = s.dbdir + "/mk_template_" + hash + ".fdb";
    if (fs::exists(path)) return path;
    const std::string lockPath = s.dbdir + "/mk_template_" + hash + ".lock";
    int fd = ::open(lockPath.c_str(), O_CREAT | O_RDWR, 0666);
    // An empty result is not an error: the constructor then builds the database from the script.
    if (fd < 0) return {};
    ::flock(fd, LOCK_EX);
    // Checked again under the lock, since another process may have finished the template while
    // this one waited.
    if (!fs::exists(path)) {
        // Built under a temporary name and renamed only when complete, because the first check
        // above takes the lock-free path as soon as the final name exists.
        const std::string tmp = s.dbdir + "/mk_template_" + hash + "_" + uniqueSuffix() + ".tmp";
        try {
            Connection::createDatabase(s.host + ":" + tmp, "SYSDBA", s.password, {8192, false});
            Connection c;
            c.connect(s.host + ":" + tmp, "SYSDBA", s.password);
            for (const auto& stmt : splitSqlScript(schema)) c.run(stmt);
            c.disconnect();
            std::error_code ec;
            fs::rename(tmp, path, ec);
            if (ec) fs::remove(tmp, ec);
        } catch (...) {
            std::error_code ec;
            fs::remove(tmp, ec);
            ::flock(fd, LOCK_UN);
            ::close(fd);
            throw;
        }
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return fs::exists(path) ? path : std::string();
}

}  // namespace

ServerSettings ServerSettings::fromEnvironment() {
    ServerSettings s;
    s.host = env("MK_FB_HOST");
    s.password = env("MK_FB_PASSWORD");
    s.dbdir = env("MK_FB_DBDIR");
    if (s.dbdir.empty()) s.dbdir = "/tmp/firebird";
    if (s.host.empty() || s.password.empty())
        throw std::runtime_error(
            "The Firebird test server is not configured: MK_FB_HOST and MK_FB_PASSWORD must be set "
            "(run: eval \"$(scripts/firebird env)\" after scripts/firebird start)");
    return s;
}

std::vector<std::string> splitSqlScript(const std::string& text) {
    std::vector<std::string> out;
    std::string term = ";";
    std::string cur;
    size_t i = 0, n = text.size();
    auto flush = [&] {
        // cur is cleared before the early returns, so empty statements and SET TERM leave nothing
        // behind for the next one.
        std::string t = trim(cur);
        cur.clear();
        if (t.empty()) return;
        size_t p = 0;
        std::string a = upperWord(t, p);
        std::string b = upperWord(t, p);
        if (a == "SET" && b == "TERM") {
            std::string rest = trim(t.substr(p));
            // term must stay non-empty: the scan advances by its length, and an empty one would
            // match forever.
            if (!rest.empty()) term = rest;
            return;
        }
        if (!skipped(t)) out.push_back(t);
    };
    while (i < n) {
        char c = text[i];
        // Quoted text is copied whole, so terminators and comment marks inside it do not count; in
        // 'a;''b' the doubled quote does not close the literal.
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // Steps past the closing quote, or stops at the end of the text when the quote is
            // never closed.
            j = std::min(j + 1, n);
            cur.append(text, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t j = text.find("*/", i + 2);
            i = j == std::string::npos ? n : j + 2;
            cur += ' ';
        } else if (text.compare(i, term.size(), term) == 0) {
            i += term.size();
            flush();
        } else {
            // SET TERM itself ends with the current terminator; handled by flush
            cur += c;
            ++i;
        }
    }
    // The last statement may lack a terminator.
    flush();
    return out;
}

// ---------------------------------------------------------------- TestDatabase

TestDatabase::TestDatabase(bool withSchema) : settings_(ServerSettings::fromEnvironment()) {
    const std::string name = "mk_test_" + uniqueSuffix() + ".fdb";
    path_ = settings_.dbdir + "/" + name;
    connection_ = settings_.host + ":" + path_;
    if (withSchema) {
        const std::string schema = readFile(MK_SCHEMA_FILE);
        if (schema.empty()) throw std::runtime_error(std::string("cannot read the schema ") + MK_SCHEMA_FILE);
        const std::string tpl = templateFor(settings_, schema);
        std::error_code ec;
        if (!tpl.empty() && fs::copy_file(tpl, path_, ec) && !ec) {
            fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                            ec);
            // Tells the destructor that deleting the file is enough; a database created through
            // the server is dropped through it instead.
            copied_ = true;
            return;
        }
        // A failed copy may leave a partial file, which must go before a database is created at
        // the same path.
        fs::remove(path_, ec);
        Connection::createDatabase(connection_, "SYSDBA", settings_.password, {8192, false});
        runScript(schema);
    } else {
        Connection::createDatabase(connection_, "SYSDBA", settings_.password, {8192, false});
    }
}

TestDatabase::~TestDatabase() {
    try {
        if (copied_) {
            std::error_code ec;
            fs::remove(path_, ec);
            return;
        }
        Connection c;
        c.connect(connection_, "SYSDBA", settings_.password);
        c.dropDatabase();
    } catch (...) {
        // a database left behind in the test folder does no harm
    }
}

std::unique_ptr<Connection> TestDatabase::connect() const {
    auto c = std::make_unique<Connection>();
    c->connect(connection_, "SYSDBA", settings_.password);
    return c;
}

void TestDatabase::runScript(const std::string& sql) const {
    auto c = connect();
    for (const auto& stmt : splitSqlScript(sql)) c->run(stmt);
}

// ---------------------------------------------------------------- RecordingFrontEnd

void RecordingFrontEnd::showMessage(BoxKind kind, const std::string& text, const std::string& title) {
    boxes.push_back({false, kind, text, title});
}

bool RecordingFrontEnd::askYesNo(const std::string& text, const std::string& title) {
    // Recorded before the queue is checked, so an unexpected question also shows up in boxes.
    boxes.push_back({true, BoxKind::Plain, text, title});
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << win1252ToUtf8(text);
        return false;
    }
    bool a = answers.front();
    answers.pop_front();
    return a;
}

void RecordingFrontEnd::endProgram(int exitCode) {
    endings.push_back(exitCode);
    // The exception keeps the calling code from running on, as the real end of the program would.
    throw ProgramEnded{exitCode};
}

void RecordingFrontEnd::clear() {
    boxes.clear();
    answers.clear();
    endings.clear();
}

// ---------------------------------------------------------------- TempDir

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "mk_test_XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = std::string(buf.data()) + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string fotografiaDoBanco(mk::Connection& conn) {
    const mk::Rows tabelas = conn.run(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL ORDER BY 1");
    std::string out;
    for (const auto& t : tabelas.rows) {
        const std::string nome = t[0].asString();
        const mk::Rows r = conn.run("SELECT * FROM " + nome);
        std::vector<std::string> linhas;
        for (const auto& row : r.rows) {
            std::string l;
            // A null is spelled out to differ from an empty text: a row holding 1 and null becomes
            // "1|<null>|".
            for (const auto& v : row) l += (v.isNull() ? std::string("<null>") : v.asString()) + "|";
            linhas.push_back(l);
        }
        // The SELECT has no ORDER BY, so the rows are sorted here to make two snapshots
        // comparable.
        std::sort(linhas.begin(), linhas.end());
        out += nome + "\n";
        for (const auto& l : linhas) out += "  " + l + "\n";
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

std::string errorLogs(const std::string& dirSistema) {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code, a missing folder gives an empty loop instead of an exception.
    for (const auto& e : fs::directory_iterator(dirSistema + "log", ec))
        if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& f : files) all += readFile(f);
    return all;
}

// ---------------------------------------------------------------- DatabaseTest

std::unique_ptr<TestDatabase> DatabaseTest::db_;
std::string DatabaseTest::setupError_;

void DatabaseTest::SetUpTestSuite() {
    setupError_.clear();
    try {
        db_ = std::make_unique<TestDatabase>();
    } catch (const std::exception& e) {
        // Kept for SetUp, which fails each test of the suite with this reason.
        setupError_ = win1252ToUtf8(e.what());
    }
}

void DatabaseTest::TearDownTestSuite() { db_.reset(); }

TestDatabase& DatabaseTest::database() { return *db_; }

void DatabaseTest::SetUp() {
    // FAIL returns from SetUp, and googletest then skips the test body but still calls TearDown,
    // where resetting empty pointers is harmless.
    if (!db_) FAIL() << "no test database: " << setupError_;
    dir = std::make_unique<TempDir>();
    values.DirSistema = dir->path();
    values.BancoDados = db_->connectionString();
    session = std::make_unique<Session>(values, frontEnd);
    // Set before connecting, so that the fixed clock is already in place if connecting reports an
    // error.
    session->errorHandler().clock = logClock;
    if (!session->connect(db_->password())) FAIL() << "cannot connect to the test database";
}

void DatabaseTest::TearDown() {
    // The session goes first, while the folder named in its settings still exists.
    session.reset();
    dir.reset();
}

std::string DatabaseTest::todayLog() const { return readFile(errorLogPath(values.DirSistema, logClock())); }

}  // namespace mk::test
