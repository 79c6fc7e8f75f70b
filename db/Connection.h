#pragma once
// Connection to a Firebird database (client object-oriented API): dialect 1, WIN1252,
// read committed / record versions / no wait, every statement committed on its own.
#include <array>
#include <cstdint>
#include <map>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "db/Value.h"
#include "util/Errors.h"

namespace mk {

class Dataset;

// Firebird status codes the program tells apart.
namespace fbcode {
constexpr long InternalConsistency = 335544333;
constexpr long FileCorrupt = 335544335;
constexpr long Deadlock = 335544336;            // update conflict (what Firebird 3 reports for a locked row)
constexpr long IoError = 335544344;             // missing or unreadable database file
constexpr long LockConflict = 335544345;
constexpr long NoDuplicates = 335544349;        // attempt to store duplicate value in a unique index
constexpr long DatabaseUnavailable = 335544375;
constexpr long DatabaseCorrupt = 335544404;
constexpr long UpdateConflict = 335544451;
constexpr long ForeignKey = 335544466;
constexpr long Login = 335544472;
constexpr long UniqueKey = 335544665;
constexpr long HostUnknown = 335544704;
constexpr long NetworkError = 335544721;
constexpr long NetReadError = 335544726;
constexpr long NetWriteError = 335544727;
constexpr long ConnectionLost = 335544741;
constexpr long NoConnection = 335544324;        // invalid database handle
}  // namespace fbcode

// A database error as the server reports it. what() is the server's message.
class DbError : public Error {
public:
    DbError(std::vector<long> codes, std::vector<std::string> lines, std::string statement = {});
    long code() const { return codes_.empty() ? 0 : codes_.front(); }   // first status code
    const std::vector<long>& codes() const { return codes_; }
    bool has(long c) const;
    const std::vector<std::string>& messageLines() const { return lines_; }
    const std::string& statement() const { return statement_; }         // SQL text; empty outside a statement
    bool isLockConflict() const { return has(fbcode::Deadlock) || has(fbcode::LockConflict) || has(fbcode::UpdateConflict); }
    bool isDuplicateKey() const { return has(fbcode::UniqueKey) || has(fbcode::NoDuplicates); }
    bool isConnectionLost() const;

private:
    std::vector<long> codes_;
    std::vector<std::string> lines_;
    std::string statement_;
};

// Statement text with its parameters: '?' (positional) and ':NAME' (named) become '?'.
struct ParsedSql {
    std::string text;
    std::vector<std::string> names;   // one per '?', upper case; empty for a positional one
};
ParsedSql parseSql(const std::string& sql);

// Values bound to a statement: positional ones in order, named ones by name (without case).
// Unassigned parameters are null.
class Params {
public:
    Params() = default;
    Params(std::initializer_list<Value> positional) : positional_(positional) {}
    Params& add(Value v) { positional_.push_back(std::move(v)); return *this; }
    Params& set(const std::string& name, Value v);
    const Value* find(const std::string& name) const;
    void clear() { positional_.clear(); named_.clear(); }
    bool empty() const { return positional_.empty() && named_.empty(); }
    const std::vector<std::pair<std::string, Value>>& named() const { return named_; }
    std::vector<Value> bind(const ParsedSql& parsed) const;

private:
    std::vector<Value> positional_;
    std::vector<std::pair<std::string, Value>> named_;
};

// A column of a result as the server describes it. Values come back as: integers (scale 0) as
// Integer; scaled integers as Currency (to four decimals); floats and dialect-1 numerics as Float;
// DATE (a date-time in dialect 1) as DateTime; CHAR without its trailing blanks (OCTETS keep
// them), VARCHAR as stored; blobs (text or binary) as Text.
struct Column {
    std::string name;       // alias the select gives it
    std::string relation;   // table the value comes from ("" for expressions)
    std::string field;      // column in that table
    unsigned type = 0;      // SQL_* type code
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    bool nullable = true;
    bool isBlob() const;
};

struct Rows {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    int64_t affected = 0;     // rows inserted, updated or deleted
    bool empty() const { return rows.empty(); }
    int columnIndex(const std::string& name) const;   // -1 when missing (name without case)
    const Value& value(size_t row, const std::string& column) const;
};

// What the system tables tell about a table (cached per connection).
struct TableInfo {
    struct Col {
        std::string name;
        bool notNull = false;
        bool hasDefault = false;
        bool computed = false;
        bool blob = false;
    };
    std::string name;
    std::vector<std::string> primaryKey;   // in key order; empty when none
    std::vector<Col> columns;
    bool exists() const { return !columns.empty(); }
    const Col* column(const std::string& n) const;
};

using ErrorHandler = std::function<void(const DbError&)>;

// Rows a table had inserted, updated and deleted through one attachment.
struct ContagemRegistros {
    std::string tabela;
    int64_t inseridos = 0, alterados = 0, apagados = 0;
};
// Sum of two lists, by table; tables with nothing counted are dropped; sorted by table.
std::vector<ContagemRegistros> somarContagens(const std::vector<ContagemRegistros>& a,
                                              const std::vector<ContagemRegistros>& b);

struct CreateOptions {
    int pageSize = 8192;
    bool forcedWrites = true;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // With a handler, a failed call hands its error to it and returns as if it had succeeded
    // (see each call); without one the DbError is thrown.
    void setErrorHandler(ErrorHandler h) { handler_ = std::move(h); }
    bool hasErrorHandler() const { return bool(handler_); }
    void report(const DbError& e) const;   // to the handler, or thrown

    // database: "host:path", "host/port:path" or a plain path (embedded engine). false: failed, handled.
    bool connect(const std::string& database, const std::string& user, const std::string& password);
    bool reconnect();                      // same database and credentials
    void disconnect();                     // never fails (a dead link is just dropped)
    bool connected() const;
    const std::string& database() const { return database_; }

    // Dialect 1, default character set WIN1252. Throws DbError.
    static void createDatabase(const std::string& database, const std::string& user,
                               const std::string& password, const CreateOptions& options = {});
    void dropDatabase();                   // drops the attached database; throws DbError

    // One statement, committed on its own (inside the explicit transaction when one is open).
    // run() always throws DbError; execute() and select() hand errors to the handler when there is one.
    Rows run(const std::string& sql, const Params& params = {});
    int64_t execute(const std::string& sql, const Params& params = {});   // rows affected; -1 failed, handled
    Rows select(const std::string& sql, const Params& params = {});       // no rows when failed, handled
    Value selectValue(const std::string& sql, const Params& params = {}); // first column of the first row
    std::vector<Column> describe(const std::string& sql);                 // result columns; throws DbError
    // A select read forward, each row handed to sink as it is fetched (nothing kept); throws DbError.
    using RowSink = std::function<void(const std::vector<Value>&)>;
    void forEach(const std::string& sql, const Params& params, const RowSink& sink);
    // The same, with the result's columns handed to head before the first row.
    using ColumnsSink = std::function<void(const std::vector<Column>&)>;
    void forEach(const std::string& sql, const Params& params, const ColumnsSink& head, const RowSink& sink);

    // Explicit transaction (second connections and tests); these throw DbError. While a
    // simulation runs they leave its transaction alone.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Simulation: from beginSimulation on every statement runs in one transaction (a failed
    // statement is undone alone, as it would be on its own); endSimulation reads what each table
    // had inserted, updated and deleted in it, then rolls it all back. Throws DbError.
    void beginSimulation();
    std::vector<ContagemRegistros> endSimulation();
    bool simulating() const { return simulating_; }
    // User tables' record counts of this attachment since it was made (server info items).
    std::vector<ContagemRegistros> recordCounts();

    // Called when the connection is destroyed.
    void setOnDestroy(std::function<void()> f) { onDestroy_ = std::move(f); }

    const TableInfo& tableInfo(const std::string& table);   // throws DbError

    // Before-post rules of a table, run by every dataset that posts a row of it (after its own event).
    void addBeforePostRule(const std::string& table, std::function<void(Dataset&)> rule);
    void runBeforePostRules(const std::string& table, Dataset& ds) const;

private:
    Rows run(const std::string& sql, const Params& params, const RowSink* sink, const ColumnsSink* head = nullptr);

    struct Impl;
    std::unique_ptr<Impl> d_;
    ErrorHandler handler_;
    std::string database_, user_, password_;
    std::vector<ContagemRegistros> named(const std::map<int, std::array<int64_t, 3>>& porId);
    std::vector<std::pair<std::string, std::function<void(Dataset&)>>> rules_;
    bool simulating_ = false;
    std::function<void()> onDestroy_;
};

}  // namespace mk
