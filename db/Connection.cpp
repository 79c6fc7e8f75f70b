/*
 * Runs SQL on a Firebird database and turns the results into Values. Each statement takes the same
 * path: parseSql turns named parameters into question marks, Params::bind lines up the values,
 * prepared finds or makes the statement, buildInput fills its message and decodeValue reads the
 * rows. A call works in the open explicit transaction or else starts and commits its own. Library
 * failures become DbError: connect, execute and select hand it to report, while run and describe
 * throw it. A simulation holds one transaction open, ignores commit and rollback meanwhile, and
 * undoes the work at its end.
 */
#include "db/Connection.h"

#include <firebird/Interface.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <array>
#include <optional>
#include <cstring>
#include <list>
#include <map>
#include "util/Text.h"

namespace mk {

using namespace Firebird;

namespace {

// Used when attaching, creating and preparing, so that all three agree on the dialect.
constexpr unsigned kDialect = 1;
constexpr unsigned kWin1252 = 53;
// Limit of prepared statements kept per connection; beyond it the least recently used one is
// released.
constexpr size_t kStatementCache = 64;

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}
IUtil* util() { return master()->getUtilInterface(); }
IProvider* provider() {
    static IProvider* p = master()->getDispatcher();
    return p;
}

// Status holder for the throwing wrapper.
struct Status {
    // The wrapper works on this object, so st is declared first and is disposed with the holder.
    // Copying is disabled because two holders would dispose it twice.
    IStatus* st;
    ThrowStatusWrapper w;
    Status() : st(master()->getStatus()), w(st) {}
    ~Status() { st->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

// Status holder for clean-up calls whose failure is ignored.
struct Quiet {
    IStatus* st;
    CheckStatusWrapper w;
    Quiet() : st(master()->getStatus()), w(st) {}
    ~Quiet() { st->dispose(); }
    // Calls through this wrapper do not throw, so the caller must ask here whether the clean-up
    // worked and, if not, release the object itself.
    bool failed() const { return (st->getState() & IStatus::STATE_ERRORS) != 0; }
};

std::string upper(const std::string& s) { return upperCase(s); }

// Copies everything out of the status, which may be reused or disposed afterwards. The vector
// holds a type followed by its value; only the error codes are collected, while the readable text
// comes from formatStatus.
DbError toDbError(IStatus* s, const std::string& sql) {
    std::vector<long> codes;
    const intptr_t* v = s->getErrors();
    for (const intptr_t* p = v; p && *p != isc_arg_end;) {
        intptr_t type = *p++;
        if (type == isc_arg_gds) codes.push_back(long(*p++));
        else if (type == isc_arg_cstring) p += 2;
        else p++;
    }
    char buf[8192];
    unsigned n = util()->formatStatus(buf, sizeof buf, s);
    std::string text(buf, std::min<size_t>(n, sizeof buf - 1));
    std::vector<std::string> lines;
    for (auto& l : split(text, '\n')) {
        std::string t = trimRight(l);
        if (!t.empty()) lines.push_back(t);
    }
    return DbError(std::move(codes), std::move(lines), sql);
}

DbError noConnection(const std::string& sql) {
    return DbError({fbcode::NoConnection}, {"invalid database handle (no active connection)"}, sql);
}

std::string firstKeyword(const std::string& sql, size_t* after = nullptr) {
    size_t i = 0;
    for (;;) {
        while (i < sql.size() && std::isspace((unsigned char)sql[i])) ++i;
        if (sql.compare(i, 2, "--") == 0) {
            while (i < sql.size() && sql[i] != '\n') ++i;
        } else if (sql.compare(i, 2, "/*") == 0) {
            size_t e = sql.find("*/", i + 2);
            i = e == std::string::npos ? sql.size() : e + 2;
        } else break;
    }
    size_t s = i;
    while (i < sql.size() && (std::isalnum((unsigned char)sql[i]) || sql[i] == '_')) ++i;
    if (after) *after = i;
    return upper(sql.substr(s, i - s));
}

// In definitions and in EXECUTE BLOCK a colon marks the code's own variables, so it must reach the
// server unchanged. EXECUTE PROCEDURE does take named parameters, which is why the word after
// EXECUTE is examined too.
bool takesNamedParams(const std::string& sql) {
    size_t after = 0;
    std::string k = firstKeyword(sql, &after);
    if (k == "CREATE" || k == "ALTER" || k == "RECREATE" || k == "DECLARE" || k == "COMMENT") return false;
    if (k == "EXECUTE") return firstKeyword(sql.substr(after)) != "BLOCK";
    return true;
}

ISC_TIMESTAMP encodeTimestamp(const DateTime& d) {
    ISC_TIMESTAMP ts;
    ts.timestamp_date = util()->encodeDate(unsigned(d.year), unsigned(d.month), unsigned(d.day));
    // Firebird counts time fractions in ten-thousandths of a second: 250 ms are passed as 2500,
    // and decodeTimestamp divides by ten again.
    ts.timestamp_time = util()->encodeTime(unsigned(d.hour), unsigned(d.minute), unsigned(d.second), unsigned(d.msec) * 10);
    return ts;
}

DateTime decodeTimestamp(ISC_DATE date, ISC_TIME time) {
    unsigned y, m, d, hh = 0, mi = 0, ss = 0, fr = 0;
    util()->decodeDate(date, &y, &m, &d);
    util()->decodeTime(time, &hh, &mi, &ss, &fr);
    return DateTime::ofDate(int(y), int(m), int(d), int(hh), int(mi), int(ss), int(fr / 10));
}

int64_t pow10(int n) {
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// Turns a scaled integer into a number. Up to four decimals stay exact as Currency, whose raw unit
// is a ten-thousandth: raw 12345 at scale -2 becomes raw 1234500, that is 123.45. Other scales go
// through a double and may lose digits.
Value scaledValue(int64_t raw, int scale) {
    if (scale == 0) return Value(raw);
    if (scale < 0 && scale >= -4) return Value(Currency::fromRaw(raw * pow10(4 + scale)));
    double v = double(raw);
    if (scale < 0) v /= double(pow10(-scale));
    else v *= double(pow10(scale));
    return Value(v);
}

std::string readBlob(Status& s, IAttachment* att, ITransaction* tra, ISC_QUAD id) {
    IBlob* blob = att->openBlob(&s.w, tra, &id, 0, nullptr);
    std::string out;
    try {
        char buf[32768];
        for (;;) {
            unsigned len = 0;
            int r = blob->getSegment(&s.w, sizeof buf, buf, &len);
            // RESULT_SEGMENT means the segment was longer than the buffer; its remainder comes
            // with the next call, so both results add data. Any other result ends the loop.
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) out.append(buf, len);
            else break;
        }
        blob->close(&s.w);
    } catch (...) {
        // A successful close frees the blob, so release belongs to the failure path alone.
        blob->release();
        throw;
    }
    return out;
}

// Writes the data in pieces of at most 32768 bytes: 70000 bytes go as 32768, 32768 and 4464. Empty
// data still creates a blob, so an empty text is not stored as null. The identifier belongs to the
// given transaction, which must also run the statement that uses it.
ISC_QUAD writeBlob(Status& s, IAttachment* att, ITransaction* tra, const std::string& data) {
    ISC_QUAD id;
    IBlob* blob = att->createBlob(&s.w, tra, &id, 0, nullptr);
    try {
        size_t pos = 0;
        while (pos < data.size()) {
            size_t n = std::min<size_t>(data.size() - pos, 32768);
            blob->putSegment(&s.w, unsigned(n), data.data() + pos);
            pos += n;
        }
        blob->close(&s.w);
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

template <typename T>
T load(const unsigned char* p) {
    // Copied byte by byte because a field in a message buffer need not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Reads one field that the caller has found not to be null. A blob is fetched here, so the
// transaction must still be open.
Value decodeValue(Status& s, IAttachment* att, ITransaction* tra, const Column& c, const unsigned char* p) {
    switch (c.type) {
    case SQL_TEXT: {
        std::string t(reinterpret_cast<const char*>(p), c.length);
        if (c.charSet != 1) {   // OCTETS keeps its bytes
            // A value of blanks alone finds no other character and becomes an empty string, not
            // null.
            size_t e = t.find_last_not_of(' ');
            t.erase(e == std::string::npos ? 0 : e + 1);
        }
        return Value(std::move(t));
    }
    case SQL_VARYING: {
        // A VARYING field starts with its length in two bytes, and the text follows.
        unsigned short len = load<unsigned short>(p);
        return Value(std::string(reinterpret_cast<const char*>(p + 2), len));
    }
    case SQL_SHORT: return scaledValue(load<int16_t>(p), c.scale);
    case SQL_LONG: return scaledValue(load<int32_t>(p), c.scale);
    case SQL_INT64: return scaledValue(load<int64_t>(p), c.scale);
    case SQL_FLOAT: return Value(double(load<float>(p)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Value(load<double>(p));
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts = load<ISC_TIMESTAMP>(p);
        return Value(decodeTimestamp(ts.timestamp_date, ts.timestamp_time));
    }
    // A date without time becomes midnight of that day.
    case SQL_TYPE_DATE: return Value(decodeTimestamp(load<ISC_DATE>(p), 0));
    case SQL_TYPE_TIME: {
        unsigned hh, mi, ss, fr;
        util()->decodeTime(load<ISC_TIME>(p), &hh, &mi, &ss, &fr);
        char buf[16];
        // A time of day is returned as text, without its fraction of a second.
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", hh, mi, ss);
        return Value(std::string(buf));
    }
    case SQL_BLOB: return Value(readBlob(s, att, tra, load<ISC_QUAD>(p)));
    case SQL_BOOLEAN: return Value(int(*p != 0));
    // A column of a type not listed above reads as null.
    default: return Value();
    }
}

std::vector<Column> describe_(Status& s, IMessageMetadata* meta) {
    std::vector<Column> cols;
    unsigned n = meta->getCount(&s.w);
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.name = meta->getAlias(&s.w, i);
        // The alias names the column; the field name stands in when there is none.
        if (c.name.empty()) c.name = meta->getField(&s.w, i);
        c.relation = meta->getRelation(&s.w, i);
        c.field = meta->getField(&s.w, i);
        // The low bit of a type code only says that the column can be null. It is cleared so that
        // the code can be compared with the SQL_ constants.
        c.type = meta->getType(&s.w, i) & ~1u;
        c.subType = meta->getSubType(&s.w, i);
        c.scale = meta->getScale(&s.w, i);
        c.length = meta->getLength(&s.w, i);
        c.charSet = meta->getCharSet(&s.w, i);
        c.nullable = meta->isNullable(&s.w, i);
        cols.push_back(std::move(c));
    }
    return cols;
}

// Input message built from the bound values; the server converts them to the parameters' types.
struct InputMessage {
    // Stays null for a statement without parameters; run then passes no input buffer. Otherwise
    // this object owns the reference.
    IMessageMetadata* meta = nullptr;
    std::vector<unsigned char> buf;
    InputMessage() = default;
    InputMessage(const InputMessage&) = delete;
    ~InputMessage() {
        if (meta) meta->release();
    }
};

// Works in three passes: refuse values that do not fit, describe each value's own type to the
// builder, then write the values at the offsets of the finished description. Parameters beyond the
// given values are sent as null, and extra values are ignored.
void buildInput(Status& s, IAttachment* att, ITransaction* tra, IStatement* stmt,
                const std::vector<Value>& values, InputMessage& msg) {
    IMessageMetadata* in = stmt->getInputMetadata(&s.w);
    unsigned n = 0;
    try {
        n = in->getCount(&s.w);
        if (n == 0) {
            in->release();
            return;
        }
        std::vector<unsigned> origType(n);
        for (unsigned i = 0; i < n; ++i) origType[i] = in->getType(&s.w, i) & ~1u;
        // A value the parameter cannot hold would make the server fail with an overflow or a
        // truncation, a fatal error; it is refused here, before the statement runs.
        for (unsigned i = 0; i < n && i < values.size(); ++i) {
            const Value& v = values[i];
            const auto recusar = [&](const std::string& texto) {
                // This is an Error and not a DbError, so execute and select do not send it to the
                // handler; it reaches their caller after run has cleaned up.
                throw Error(W("Valor fora do intervalo aceito pelo banco de dados (parâmetro ") +
                            std::to_string(i + 1) + "): " + texto + ". Nada foi gravado.");
            };
            const int scale = in->getScale(&s.w, i);
            if (v.kind() == Value::Kind::Integer && scale == 0) {
                const int64_t x = v.asInt64();
                if (origType[i] == SQL_LONG && (x < INT32_MIN || x > INT32_MAX)) recusar(std::to_string(x));
                if (origType[i] == SQL_SHORT && (x < INT16_MIN || x > INT16_MAX)) recusar(std::to_string(x));
            } else if (v.isNumeric() && (origType[i] == SQL_LONG || origType[i] == SQL_SHORT)) {
                // a column of few digits (NUMERIC(9,2)): the number in its units, rounded by the server
                const double x = v.asFloat() * std::pow(10.0, -scale);
                const bool longo = origType[i] == SQL_LONG;
                // The limits lie half a unit beyond the type's range because the server rounds.
                // With NUMERIC(9,2), 21474836.47 becomes 2147483647 and passes, while 30000000
                // becomes 3000000000 and is refused.
                if (x >= (longo ? 2147483647.5 : 32767.5) || x <= (longo ? -2147483648.5 : -32768.5))
                    recusar(v.asString());
            } else if (v.kind() == Value::Kind::Text && (origType[i] == SQL_VARYING || origType[i] == SQL_TEXT) &&
                       in->getCharSet(&s.w, i) == kWin1252) {
                const std::string t = v.asString();
                const size_t usado = t.find_last_not_of(' ') + 1;   // trailing blanks fit (npos + 1 == 0)
                // WIN1252 uses one byte per character, so the byte length can be compared with the
                // column's length.
                if (usado > in->getLength(&s.w, i))
                    recusar("'" + t.substr(0, 40) + (t.size() > 40 ? "..." : "") + W("' tem mais de ") +
                            std::to_string(in->getLength(&s.w, i)) + " caracteres");
            }
        }
        IMetadataBuilder* b = in->getBuilder(&s.w);
        try {
            for (unsigned i = 0; i < n; ++i) {
                const Value v = i < values.size() ? values[i] : Value();
                // A null keeps the type the server described; the indicator written later carries
                // the null.
                if (v.isNull()) continue;
                // a text memo short enough goes as a string: the server makes the blob, with no
                // round trips to create and write it
                if (origType[i] == SQL_BLOB && (in->getSubType(&s.w, i) != 1 || v.kind() != Value::Kind::Text ||
                                                v.asString().size() > 32765))
                    continue;
                // Subtype and scale are overwritten too; otherwise the parameter's own scale would
                // be applied to a value already expressed in another.
                auto set = [&](unsigned type, unsigned len, int scale) {
                    b->setType(&s.w, i, type);
                    b->setSubType(&s.w, i, 0);
                    b->setLength(&s.w, i, len);
                    b->setScale(&s.w, i, scale);
                };
                switch (v.kind()) {
                case Value::Kind::Integer: set(SQL_INT64, 8, 0); break;
                case Value::Kind::Float: set(SQL_DOUBLE, 8, 0); break;
                // Currency travels as its raw integer with four decimals: 12.5 is sent as 125000
                // at scale -4.
                case Value::Kind::Currency: set(SQL_INT64, 8, -4); break;
                case Value::Kind::DateTime: set(SQL_TIMESTAMP, 8, 0); break;
                case Value::Kind::Text: {
                    // An empty text is declared with length 1, so the declared length is not zero;
                    // the value itself keeps length 0.
                    size_t len = std::max<size_t>(1, v.asString().size());
                    set(SQL_VARYING, unsigned(std::min<size_t>(len, 32765)), 0);
                    b->setCharSet(&s.w, i, kWin1252);
                    break;
                }
                case Value::Kind::Null: break;
                }
            }
            msg.meta = b->getMetadata(&s.w);
        } catch (...) {
            b->release();
            throw;
        }
        b->release();
    } catch (...) {
        in->release();
        throw;
    }
    in->release();

    // The message starts zeroed, and the offsets below come from the new description, not from the
    // one the server gave.
    msg.buf.assign(msg.meta->getMessageLength(&s.w), 0);
    for (unsigned i = 0; i < n; ++i) {
        const Value v = i < values.size() ? values[i] : Value();
        unsigned char* p = msg.buf.data() + msg.meta->getOffset(&s.w, i);
        unsigned char* np = msg.buf.data() + msg.meta->getNullOffset(&s.w, i);
        // The indicator is -1 for null and 0 for a value; the bytes of a null field are not read,
        // so the rest is skipped.
        store<short>(np, v.isNull() ? short(-1) : short(0));
        if (v.isNull()) continue;
        unsigned type = msg.meta->getType(&s.w, i) & ~1u;
        switch (type) {
        // Reached by blobs that were not turned into strings above. The blob is created in the
        // statement's own transaction, and its identifier goes into the message.
        case SQL_BLOB: store<ISC_QUAD>(p, writeBlob(s, att, tra, v.asString())); break;
        case SQL_INT64:
            // Must match the scale declared above: raw units for Currency, the plain number for an
            // integer.
            store<int64_t>(p, v.kind() == Value::Kind::Currency ? v.asCurrency().raw() : v.asInt64());
            break;
        case SQL_DOUBLE: store<double>(p, v.asFloat()); break;
        case SQL_TIMESTAMP: store<ISC_TIMESTAMP>(p, encodeTimestamp(v.asDateTime())); break;
        case SQL_VARYING: {
            std::string t = v.asString();
            unsigned cap = msg.meta->getLength(&s.w, i);
            // Keeps the copy within the room declared for this field.
            if (t.size() > cap) t.resize(cap);
            store<unsigned short>(p, (unsigned short)t.size());
            std::memcpy(p + 2, t.data(), t.size());
            break;
        }
        default: break;
        }
    }
}

bool changesRows(const std::string& sql) {
    std::string k = firstKeyword(sql);
    return k == "INSERT" || k == "UPDATE" || k == "DELETE" || k == "MERGE";
}

// Statements that may insert, update or delete rows (procedures and blocks too).
bool mayChangeRows(const std::string& sql) {
    std::string k = firstKeyword(sql);
    // Wider than changesRows on purpose: it decides only whether a simulation counts rows before
    // the statement, so a needless count costs time and nothing else.
    return changesRows(sql) || k == "EXECUTE" || k == "ALTER" || k == "DROP";
}

}  // namespace

// ---------------------------------------------------------------- DbError, Params, rows

DbError::DbError(std::vector<long> codes, std::vector<std::string> lines, std::string statement)
    : Error([&] {
          // The lines are joined with a carriage return, so "a" and "b" give "a\rb". The base
          // class is initialised first, before lines is moved into its member.
          std::string m;
          for (const auto& l : lines) m += (m.empty() ? "" : "\r") + l;
          return m;
      }()),
      codes_(std::move(codes)), lines_(std::move(lines)), statement_(std::move(statement)) {}

bool DbError::has(long c) const { return std::find(codes_.begin(), codes_.end(), c) != codes_.end(); }

// True when any of the three codes is present; callers then drop the attachment instead of trying
// to use it again.
bool DbError::isConnectionLost() const {
    return has(fbcode::ConnectionLost) || has(fbcode::NetReadError) || has(fbcode::NetWriteError);
}

// Copies the statement and replaces each parameter with a question mark, noting its name in order.
// "a=:x and b=':y'" gives "a=? and b=':y'" and the single name X, because literals, quoted names
// and comments are copied untouched. A name used twice is listed twice, so the names match the
// question marks one to one.
ParsedSql parseSql(const std::string& sql) {
    ParsedSql r;
    const bool named = takesNamedParams(sql);
    r.text.reserve(sql.size());
    size_t i = 0, n = sql.size();
    auto identChar = [](char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '$'; };
    while (i < n) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is part of the literal and does not end it.
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // Steps past the closing quote; an unclosed literal takes the rest of the text.
            j = std::min(j + 1, n);
            r.text.append(sql, i, j - i);
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            j = j == std::string::npos ? n : j;
            r.text.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            j = j == std::string::npos ? n : j + 2;
            r.text.append(sql, i, j - i);
            i = j;
        } else if (c == '?') {
            // An empty name marks a positional parameter for Params::bind.
            r.names.emplace_back();
            r.text += '?';
            ++i;
        } else if (c == ':' && named && i + 1 < n && (std::isalpha((unsigned char)sql[i + 1]) || sql[i + 1] == '_') &&
                   (i == 0 || !identChar(sql[i - 1]))) {
            // Reached only when a letter or underscore follows the colon and no identifier
            // character stands before it, so text such as a:b stays as written.
            size_t j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            r.names.push_back(upperCase(sql.substr(i + 1, j - i - 1)));
            r.text += '?';
            i = j;
        } else {
            r.text += c;
            ++i;
        }
    }
    return r;
}

// Names are compared in upper case, as parseSql stores them. Setting a name again replaces its
// value, so each name is kept once.
Params& Params::set(const std::string& name, Value v) {
    std::string u = upperCase(name);
    for (auto& [k, val] : named_)
        if (k == u) {
            val = std::move(v);
            return *this;
        }
    named_.emplace_back(std::move(u), std::move(v));
    return *this;
}

// The pointer refers to the stored value, so a later set may invalidate it; null means the name
// was not given.
const Value* Params::find(const std::string& name) const {
    std::string u = upperCase(name);
    for (const auto& [k, val] : named_)
        if (k == u) return &val;
    return nullptr;
}

// Returns one value per question mark. Names "", ID, "" with the positional values 1 and 2 and ID
// = 9 give 1, 9, 2. A parameter that was not supplied becomes null and raises no error.
std::vector<Value> Params::bind(const ParsedSql& parsed) const {
    std::vector<Value> out;
    size_t pos = 0;
    for (const auto& name : parsed.names) {
        if (name.empty()) {
            out.push_back(pos < positional_.size() ? positional_[pos] : Value());
            ++pos;
        } else if (const Value* v = find(name)) {
            out.push_back(*v);
        } else {
            out.emplace_back();
        }
    }
    return out;
}

bool Column::isBlob() const { return type == SQL_BLOB; }

int Rows::columnIndex(const std::string& name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (equalsIgnoreCase(columns[i].name, name)) return int(i);
    return -1;
}

// An unknown column or a row out of range gives a shared null value, so the caller cannot tell it
// from a null in the database.
const Value& Rows::value(size_t row, const std::string& column) const {
    static const Value null;
    int c = columnIndex(column);
    if (c < 0 || row >= rows.size()) return null;
    return rows[row][size_t(c)];
}

const TableInfo::Col* TableInfo::column(const std::string& n) const {
    for (const auto& c : columns)
        if (equalsIgnoreCase(c.name, n)) return &c;
    return nullptr;
}

// ---------------------------------------------------------------- Connection

struct Connection::Impl {
    // Null means not connected; the methods that need the server test it.
    IAttachment* att = nullptr;
    // Null when each statement runs in its own transaction.
    ITransaction* explicitTra = nullptr;
    std::vector<unsigned char> tpb;
    std::list<std::pair<std::string, IStatement*>> cache;   // most recent first
    // Keyed by upper-case table name and emptied together with the statements.
    std::map<std::string, TableInfo> tables;
    bool allTables = false;   // every user table's description was read at once
    // simulation: record counts when it began, and those of the statements that failed in it
    using Contagens = std::map<int, std::array<int64_t, 3>>;
    Contagens baseline, undone;
    Contagens counts();   // per relation since the attachment was made; throws DbError

    // Table descriptions go with the statements, since a schema change can make both out of date.
    void clearCache() {
        for (auto& [sql, st] : cache) st->release();
        cache.clear();
        tables.clear();
        allTables = false;
    }

    // Returns the statement for this text, from the cache if possible. The flag cached tells who
    // owns it: when true the cache does, when false the caller must release it.
    IStatement* prepared(Status& s, ITransaction* tra, const std::string& sql, bool& cached) {
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->first == sql) {
                // Moves the entry to the front without copying it; the iterator stays valid, so
                // its statement can still be returned.
                cache.splice(cache.begin(), cache, it);
                cached = true;
                return it->second;
            }
        IStatement* st = att->prepare(&s.w, tra, 0, sql.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
        if (st->getType(&s.w) == isc_info_sql_stmt_ddl) {
            clearCache();   // statements prepared before a schema change are dropped with it
            cached = false;
            return st;
        }
        cache.emplace_front(sql, st);
        cached = true;
        // The new statement is at the front, so the one released from the back is another: the
        // 65th entry pushes out the oldest.
        if (cache.size() > kStatementCache) {
            cache.back().second->release();
            cache.pop_back();
        }
        return st;
    }

    // The link is gone: the objects are released without talking to the server.
    void dropDeadLink() {
        for (auto& [sql, st] : cache) st->release();
        cache.clear();
        tables.clear();
        allTables = false;
        if (explicitTra) {
            explicitTra->release();
            explicitTra = nullptr;
        }
        if (att) {
            att->release();
            att = nullptr;
        }
    }

    // Removes a statement that failed, so that the next run of the same text prepares it afresh.
    void forget(IStatement* st) {
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->second == st) {
                cache.erase(it);
                break;
            }
        st->release();
    }
};

// Builds once the options used by every transaction of this connection. They read committed rows,
// and nowait makes a conflict with another transaction fail at once instead of waiting for it.
Connection::Connection() : d_(std::make_unique<Impl>()) {
    Status s;
    IXpbBuilder* tpb = util()->getXpbBuilder(&s.w, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&s.w, isc_tpb_read_committed);
    tpb->insertTag(&s.w, isc_tpb_rec_version);
    tpb->insertTag(&s.w, isc_tpb_nowait);
    tpb->insertTag(&s.w, isc_tpb_write);
    const unsigned char* b = tpb->getBuffer(&s.w);
    // The bytes are copied because the buffer belongs to the builder, which is disposed next.
    d_->tpb.assign(b, b + tpb->getBufferLength(&s.w));
    tpb->dispose();
}

Connection::~Connection() {
    // Called before disconnecting, while the connection can still be used.
    if (onDestroy_) onDestroy_();
    disconnect();
}

// With a handler set this returns normally, so each caller must then give back a failure value of
// its own; without one the error is thrown.
void Connection::report(const DbError& e) const {
    if (!handler_) throw e;
    handler_(e);
}

bool Connection::connected() const { return d_->att != nullptr; }

bool Connection::connect(const std::string& database, const std::string& user, const std::string& password) {
    disconnect();
    // Stored before the attempt, so reconnect can repeat it even after a failure.
    database_ = database;
    user_ = user;
    password_ = password;
    Status s;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = util()->getXpbBuilder(&s.w, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&s.w, isc_dpb_user_name, user.c_str());
        dpb->insertString(&s.w, isc_dpb_password, password.c_str());
        // Text then arrives and leaves in WIN1252, on which the length check in buildInput relies.
        dpb->insertString(&s.w, isc_dpb_lc_ctype, "WIN1252");
        dpb->insertInt(&s.w, isc_dpb_sql_dialect, int(kDialect));
        d_->att = provider()->attachDatabase(&s.w, database.c_str(), dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w));
        dpb->dispose();
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        report(toDbError(e.getStatus(), {}));
        return false;
    }
    return true;
}

bool Connection::reconnect() { return connect(database_, user_, password_); }

// Releases in the order of dependence: statements, then the transaction, then the attachment.
// Uncommitted work is rolled back. It may be called when nothing is open, as connect does.
void Connection::disconnect() {
    simulating_ = false;   // its transaction goes with the attachment
    d_->baseline.clear();
    d_->undone.clear();
    d_->clearCache();
    if (d_->explicitTra) {
        Quiet q;
        d_->explicitTra->rollback(&q.w);
        // A successful rollback or detach frees its object, so the reference is released by hand
        // only after a failure.
        if (q.failed()) d_->explicitTra->release();
        d_->explicitTra = nullptr;
    }
    if (d_->att) {
        Quiet q;
        d_->att->detach(&q.w);
        if (q.failed()) d_->att->release();
        d_->att = nullptr;
    }
}

// Works on an attachment of its own, which is detached at once: the connection's current database
// is untouched, and connect must still be called to use the new one. Errors are thrown and do not
// go to the handler.
void Connection::createDatabase(const std::string& database, const std::string& user, const std::string& password,
                                const CreateOptions& options) {
    Status s;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = util()->getXpbBuilder(&s.w, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&s.w, isc_dpb_user_name, user.c_str());
        dpb->insertString(&s.w, isc_dpb_password, password.c_str());
        dpb->insertString(&s.w, isc_dpb_lc_ctype, "WIN1252");
        dpb->insertString(&s.w, isc_dpb_set_db_charset, "WIN1252");
        dpb->insertInt(&s.w, isc_dpb_sql_dialect, int(kDialect));
        dpb->insertInt(&s.w, isc_dpb_page_size, options.pageSize);
        dpb->insertInt(&s.w, isc_dpb_force_write, options.forcedWrites ? 1 : 0);
        IAttachment* att =
            provider()->createDatabase(&s.w, database.c_str(), dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w));
        dpb->dispose();
        // Cleared so that a failing detach below does not dispose the builder twice.
        dpb = nullptr;
        att->detach(&s.w);
    } catch (const FbException& e) {
        if (dpb) dpb->dispose();
        throw toDbError(e.getStatus(), {});
    }
}

// The statements and the open transaction must go first, because they use the attachment. A
// successful drop frees the attachment too, so the pointer is just cleared.
void Connection::dropDatabase() {
    if (!d_->att) throw noConnection({});
    d_->clearCache();
    if (d_->explicitTra) rollback();
    Status s;
    try {
        d_->att->dropDatabase(&s.w);
        d_->att = nullptr;
    } catch (const FbException& e) {
        throw toDbError(e.getStatus(), {});
    }
}

// Does nothing when a transaction is already open, so calls do not nest: a single commit ends it.
void Connection::startTransaction() {
    if (!d_->att) throw noConnection({});
    if (d_->explicitTra) return;
    Status s;
    try {
        d_->explicitTra = d_->att->startTransaction(&s.w, unsigned(d_->tpb.size()), d_->tpb.data());
    } catch (const FbException& e) {
        throw toDbError(e.getStatus(), {});
    }
}

// Without an open transaction, or during a simulation, it does nothing; so code that commits can
// run in a simulation without storing its changes.
void Connection::commit() {
    if (!d_->explicitTra || simulating_) return;
    Status s;
    try {
        d_->explicitTra->commit(&s.w);
        d_->explicitTra = nullptr;
    } catch (const FbException& e) {
        // The error is copied first, then the transaction is rolled back, so a failed commit
        // leaves none open.
        DbError err = toDbError(e.getStatus(), {});
        rollback();
        throw err;
    }
}

// Does not throw: if the server refuses, the object is released and the transaction counts as
// closed. endSimulation must clear simulating_ first, or this call would be ignored.
void Connection::rollback() {
    if (!d_->explicitTra || simulating_) return;
    Quiet q;
    d_->explicitTra->rollback(&q.w);
    if (q.failed()) d_->explicitTra->release();
    d_->explicitTra = nullptr;
}

bool Connection::inTransaction() const { return d_->explicitTra != nullptr; }

// Asks the server for the rows inserted, updated and deleted per relation and parses the reply: a
// tag, a two-byte length, then pairs of relation number and count. A reply that does not fit is
// asked for again with a larger buffer.
std::map<int, std::array<int64_t, 3>> Connection::Impl::counts() {
    if (!att) throw noConnection({});
    const unsigned char items[] = {isc_info_insert_count, isc_info_update_count, isc_info_delete_count,
                                   isc_info_end};
    Contagens porId;
    // the wire protocol takes at most 65535 bytes of answer
    std::vector<unsigned char> buf(size_t(16) * 1024);
    for (;;) {
        Status s;
        try {
            att->getInfo(&s.w, sizeof items, items, unsigned(buf.size()), buf.data());
        } catch (const FbException& e) {
            DbError err = toDbError(e.getStatus(), {});
            if (err.isConnectionLost()) dropDeadLink();
            throw err;
        }
        // Each attempt starts afresh, or entries read from a truncated reply would be counted
        // twice.
        porId.clear();
        bool truncated = false;
        auto le = [&](size_t at, int bytes) {
            uint64_t v = 0;
            // Numbers come low byte first: the bytes 42 and 1 make 298.
            for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | buf[at + size_t(k)];
            return v;
        };
        size_t i = 0;
        while (i < buf.size()) {
            const unsigned char item = buf[i++];
            if (item == isc_info_end) break;
            if (item == isc_info_truncated) {
                truncated = true;
                break;
            }
            if (i + 2 > buf.size()) break;
            const size_t len = size_t(le(i, 2));
            i += 2;
            if (i + len > buf.size()) {
                truncated = true;
                break;
            }
            // The slots 0, 1 and 2 stand for inserted, updated and deleted; named and
            // endSimulation depend on this order. Items with another tag are skipped by their
            // length.
            const int slot = item == isc_info_insert_count ? 0 : item == isc_info_update_count ? 1
                           : item == isc_info_delete_count ? 2 : -1;
            // each entry: relation id (2 bytes) and its count (4 bytes, 8 on servers that widen it)
            const size_t entry = len % 6 == 0 ? 6 : len % 10 == 0 ? 10 : 0;
            if (slot >= 0 && entry)
                for (size_t j = i; j + entry <= i + len; j += entry) {
                    const int rel = int(le(j, 2));
                    const uint64_t raw = le(j + 2, int(entry - 2));
                    const int64_t n = entry == 6 ? int64_t(int32_t(uint32_t(raw))) : int64_t(raw);
                    porId[rel][size_t(slot)] += n;
                }
            i += len;
        }
        if (!truncated || buf.size() >= 65535) break;
        // The size grows from 16384 to the limit of 65535, so there is at most one retry.
        buf.assign(std::min<size_t>(buf.size() * 4, 65535), 0);
    }
    return porId;
}

// Replaces relation numbers by table names. Counts of system tables, or of relations no longer
// listed, are left out. The final sum with an empty list sorts by name and removes tables without
// changes.
std::vector<ContagemRegistros> Connection::named(const std::map<int, std::array<int64_t, 3>>& porId) {
    std::vector<ContagemRegistros> out;
    if (porId.empty()) return out;
    const Rows nomes = run("SELECT RDB$RELATION_ID, RDB$RELATION_NAME FROM RDB$RELATIONS "
                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    for (const auto& r : nomes.rows) {
        const auto it = porId.find(r[0].asInteger());
        if (it == porId.end()) continue;
        out.push_back({trimRight(r[1].asString()), it->second[0], it->second[1], it->second[2]});
    }
    return somarContagens(out, {});
}

std::vector<ContagemRegistros> Connection::recordCounts() { return named(d_->counts()); }

// Requires a connection with no explicit transaction, since the simulation must be able to roll
// back everything it holds.
void Connection::beginSimulation() {
    if (simulating_) return;
    if (!d_->att) throw noConnection({});
    if (d_->explicitTra) throw Error("beginSimulation: a transaction is already open");
    d_->baseline = d_->counts();
    d_->undone.clear();
    startTransaction();
    // Set last: if the counts or the transaction fail, the connection stays in normal mode.
    simulating_ = true;
}

// Returns what the simulated work changed and then undoes it. An error while counting is held back
// until the rollback is done and the state is cleared, so the simulation ends in either case.
std::vector<ContagemRegistros> Connection::endSimulation() {
    if (!simulating_) return {};
    std::vector<ContagemRegistros> out;
    std::optional<DbError> falha;
    try {
        Impl::Contagens depois = d_->counts();
        // what the run did: the counts since it began, less the rows of the statements that failed
        for (auto& [rel, n] : depois)
            for (size_t k = 0; k < 3; ++k) {
                const auto b = d_->baseline.find(rel);
                const auto u = d_->undone.find(rel);
                // With 10 inserts at the start, 17 now and 2 from failed statements, the result is
                // 17 - 10 - 2 = 5. A relation missing from either map counts as zero there.
                n[k] -= (b == d_->baseline.end() ? 0 : b->second[k]) + (u == d_->undone.end() ? 0 : u->second[k]);
            }
        out = named(depois);
    } catch (const DbError& e) {
        falha = e;
    }
    simulating_ = false;
    rollback();
    d_->baseline.clear();
    d_->undone.clear();
    if (falha) throw *falha;
    return out;
}

// Adds the counts of both lists by table name. The map orders the result by name and joins
// repeated entries, and a table whose three sums are zero is dropped.
std::vector<ContagemRegistros> somarContagens(const std::vector<ContagemRegistros>& a,
                                              const std::vector<ContagemRegistros>& b) {
    std::map<std::string, ContagemRegistros> soma;
    for (const auto* lista : {&a, &b})
        for (const auto& c : *lista) {
            auto& t = soma[c.tabela];
            t.tabela = c.tabela;
            t.inseridos += c.inseridos;
            t.alterados += c.alterados;
            t.apagados += c.apagados;
        }
    std::vector<ContagemRegistros> out;
    for (auto& [nome, c] : soma)
        if (c.inseridos || c.alterados || c.apagados) out.push_back(c);
    return out;
}

Rows Connection::run(const std::string& sql, const Params& params) { return run(sql, params, nullptr); }

void Connection::forEach(const std::string& sql, const Params& params, const RowSink& sink) {
    // An empty function is passed as null; run then collects the rows itself, and they are
    // discarded here.
    run(sql, params, sink ? &sink : nullptr);
}

void Connection::forEach(const std::string& sql, const Params& params, const ColumnsSink& head, const RowSink& sink) {
    run(sql, params, sink ? &sink : nullptr, head ? &head : nullptr);
}

// The path shared by the other calls. Rows go to the sink one by one when there is one, otherwise
// into the result. Pointers are set to null as soon as their object is finished, so the handlers
// below release just what is still open. Errors carry the SQL as the caller wrote it, not the
// parsed text.
Rows Connection::run(const std::string& sql, const Params& params, const RowSink* sink, const ColumnsSink* head) {
    if (!d_->att) throw noConnection(sql);
    const ParsedSql parsed = parseSql(sql);
    const std::vector<Value> values = params.bind(parsed);
    Rows out;
    Status s;
    ITransaction* tra = d_->explicitTra;
    // When no explicit transaction is open, this call starts one and must commit it or roll it
    // back itself.
    const bool own = tra == nullptr;
    IStatement* stmt = nullptr;
    bool cached = false;
    IResultSet* rs = nullptr;
    // In a simulation the rows of a failed statement are undone but stay counted by the server.
    std::optional<Impl::Contagens> antes;
    // Only statements that may change rows pay for the extra request. If counting fails the
    // statement still runs, and its failure is then not corrected for.
    if (simulating_ && mayChangeRows(parsed.text)) {
        try {
            antes = d_->counts();
        } catch (const DbError&) {
        }
    }
    try {
        if (own) tra = d_->att->startTransaction(&s.w, unsigned(d_->tpb.size()), d_->tpb.data());
        stmt = d_->prepared(s, tra, parsed.text, cached);
        InputMessage in;
        buildInput(s, d_->att, tra, stmt, values, in);
        IMessageMetadata* outMeta = stmt->getOutputMetadata(&s.w);
        try {
            out.columns = describe_(s, outMeta);
            // Called before any row is fetched, so the columns are known even when the result is
            // empty.
            if (head) (*head)(out.columns);
            std::vector<unsigned> off, nulloff;
            for (unsigned i = 0; i < out.columns.size(); ++i) {
                off.push_back(outMeta->getOffset(&s.w, i));
                nulloff.push_back(outMeta->getNullOffset(&s.w, i));
            }
            std::vector<unsigned char> buf(outMeta->getMessageLength(&s.w));
            std::vector<Value> row;   // reused from row to row when a sink takes them
            auto decodeRow = [&] {
                row.clear();
                row.reserve(out.columns.size());
                for (size_t i = 0; i < out.columns.size(); ++i) {
                    // A nonzero indicator means null, and the field's bytes are then not read.
                    if (load<short>(buf.data() + nulloff[i]) != 0) row.emplace_back();
                    else row.push_back(decodeValue(s, d_->att, tra, out.columns[i], buf.data() + off[i]));
                }
                if (sink) (*sink)(row);
                else out.rows.push_back(std::move(row));
            };
            const unsigned type = stmt->getType(&s.w);
            // Queries are read through a cursor. Other statements return at most one row, which
            // execute writes straight into the buffer.
            if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
                rs = stmt->openCursor(&s.w, tra, in.meta, in.meta ? in.buf.data() : nullptr, outMeta, 0);
                while (rs->fetchNext(&s.w, buf.data()) == IStatus::RESULT_OK) decodeRow();
                rs->close(&s.w);
                rs = nullptr;
            } else {
                stmt->execute(&s.w, tra, in.meta, in.meta ? in.buf.data() : nullptr,
                              out.columns.empty() ? nullptr : outMeta, out.columns.empty() ? nullptr : buf.data());
                out.affected = int64_t(stmt->getAffectedRecords(&s.w));
                // An UPDATE with RETURNING that matched nothing leaves no row in the buffer, so it
                // is decoded only when a row was affected. A procedure call is not judged by that
                // count.
                if (!out.columns.empty() && (!changesRows(parsed.text) || out.affected > 0)) decodeRow();
            }
        } catch (...) {
            outMeta->release();
            throw;
        }
        outMeta->release();
        if (!cached) stmt->release();
        stmt = nullptr;
        if (own) {
            tra->commit(&s.w);
            tra = nullptr;
        }
    } catch (const FbException& e) {
        // The status is copied before the clean-up. Then the cursor, the statement and the
        // transaction are released in that order, since each depends on the next.
        DbError err = toDbError(e.getStatus(), sql);
        if (rs) rs->release();
        if (stmt) {
            if (cached) d_->forget(stmt);
            else stmt->release();
        }
        if (own && tra) {
            Quiet q;
            tra->rollback(&q.w);
            if (q.failed()) tra->release();
        }
        if (antes && !err.isConnectionLost()) {
            try {
                // Adds to undone the rows counted between the start and the failure of this
                // statement; endSimulation subtracts them. If this count fails, the original error
                // is still the one thrown.
                for (const auto& [rel, n] : d_->counts())
                    for (size_t k = 0; k < 3; ++k) {
                        const auto b = antes->find(rel);
                        d_->undone[rel][k] += n[k] - (b == antes->end() ? 0 : b->second[k]);
                    }
            } catch (const DbError&) {
            }
        }
        // Done last, because the steps above still use objects of the attachment.
        if (err.isConnectionLost()) d_->dropDeadLink();
        throw err;
    } catch (...) {
        // a row sink that threw: the cursor is closed and its transaction rolled back
        Quiet q;
        if (rs) {
            rs->close(&q.w);
            if (q.failed()) rs->release();
        }
        // A cached statement stays in the cache, because here the server did not reject it. Values
        // refused by buildInput come this way too.
        if (stmt && !cached) stmt->release();
        if (own && tra) {
            Quiet r;
            tra->rollback(&r.w);
            if (r.failed()) tra->release();
        }
        throw;
    }
    return out;
}

// Returns the number of affected rows, or -1 when the handler took the error, so 0 means success
// with no row changed.
int64_t Connection::execute(const std::string& sql, const Params& params) {
    try {
        return run(sql, params).affected;
    } catch (const DbError& e) {
        report(e);
        return -1;
    }
}

Rows Connection::select(const std::string& sql, const Params& params) {
    try {
        return run(sql, params);
    } catch (const DbError& e) {
        report(e);
        // After a handled error the result has neither columns nor rows, while a query that found
        // nothing still has its columns.
        return Rows();
    }
}

// Gives null for no row, for a null in the first column and for an error the handler took; the
// three look alike to the caller.
Value Connection::selectValue(const std::string& sql, const Params& params) {
    Rows r = select(sql, params);
    if (r.rows.empty() || r.rows[0].empty()) return Value();
    return r.rows[0][0];
}

// Prepares the statement without running it, though preparing needs a transaction too. The text is
// parsed as in run, so a later run finds the same statement in the cache. Errors are thrown and do
// not go to the handler.
std::vector<Column> Connection::describe(const std::string& sql) {
    if (!d_->att) throw noConnection(sql);
    const ParsedSql parsed = parseSql(sql);
    Status s;
    ITransaction* tra = d_->explicitTra;
    const bool own = tra == nullptr;
    IStatement* stmt = nullptr;
    bool cached = false;
    std::vector<Column> cols;
    try {
        if (own) tra = d_->att->startTransaction(&s.w, unsigned(d_->tpb.size()), d_->tpb.data());
        stmt = d_->prepared(s, tra, parsed.text, cached);
        IMessageMetadata* meta = stmt->getOutputMetadata(&s.w);
        try {
            cols = describe_(s, meta);
        } catch (...) {
            meta->release();
            throw;
        }
        meta->release();
        if (!cached) stmt->release();
        stmt = nullptr;
        if (own) {
            tra->commit(&s.w);
            tra = nullptr;
        }
    } catch (const FbException& e) {
        DbError err = toDbError(e.getStatus(), sql);
        if (stmt && !cached) stmt->release();
        if (own && tra) {
            Quiet q;
            tra->rollback(&q.w);
            if (q.failed()) tra->release();
        }
        if (err.isConnectionLost()) d_->dropDeadLink();
        throw err;
    }
    return cols;
}

namespace {

TableInfo::Col colunaDaTabela(const std::vector<Value>& r, size_t i) {
    TableInfo::Col c;
    c.name = r[i].asString();
    // i is the position of the column name, and the flags follow it in the order of the query. A
    // column is required when either the column itself or its domain says so.
    c.notNull = r[i + 1].asInt64() == 1 || r[i + 2].asInt64() == 1;
    c.hasDefault = r[i + 3].asInt64() == 1;
    c.computed = r[i + 4].asInt64() == 1;
    c.blob = r[i + 5].asInt64() == 261;
    return c;
}

// Descriptions of every user table (tabela empty) or of the one table named, in two statements.
std::map<std::string, TableInfo> lerTabelas(Connection& conn, const std::string& tabela) {
    const bool uma = !tabela.empty();
    // Both statements take the same parameters: the table name for one table, none for all.
    const Params p = uma ? Params{tabela} : Params{};
    std::map<std::string, TableInfo> tabelas;
    const Rows cols = conn.run(
        std::string("SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, "
                    "CASE WHEN RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL THEN 0 ELSE 1 END, "
                    "CASE WHEN F.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END, F.RDB$FIELD_TYPE "
                    "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE ") +
            (uma ? "WHERE RF.RDB$RELATION_NAME = ? "
                 : "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                   "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ") +
            "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION",
        p);
    for (const auto& r : cols.rows) {
        // The first column of a table creates its entry. The query sorts by position, so the
        // columns are added in table order.
        TableInfo& t = tabelas[r[0].asString()];
        t.name = r[0].asString();
        t.columns.push_back(colunaDaTabela(r, 1));
    }
    // A key of several columns is read in the order of its index segments.
    const Rows pk = conn.run(
        std::string("SELECT C.RDB$RELATION_NAME, S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C "
                    "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                    "WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ") +
            (uma ? "AND C.RDB$RELATION_NAME = ? " : "") + "ORDER BY C.RDB$RELATION_NAME, S.RDB$FIELD_POSITION",
        p);
    for (const auto& r : pk.rows) {
        const auto t = tabelas.find(r[0].asString());
        // Keys of tables that the first query did not return are passed over instead of creating
        // entries without columns.
        if (t != tabelas.end()) t->second.primaryKey.push_back(r[1].asString());
    }
    return tabelas;
}

}  // namespace

// The reference points into the cache: it stays valid while other tables are added, but not after
// a schema statement or a disconnect empties the cache.
const TableInfo& Connection::tableInfo(const std::string& table) {
    const std::string name = upperCase(table);
    auto it = d_->tables.find(name);
    if (it != d_->tables.end()) return it->second;
    if (!d_->allTables) {
        // the first table asked for: every user table at once, not two statements per table
        d_->allTables = true;
        // The flag is already set, so if this read fails with the link intact, later calls read
        // one table at a time. merge leaves entries already present as they are.
        d_->tables.merge(lerTabelas(*this, {}));
        it = d_->tables.find(name);
        if (it != d_->tables.end()) return it->second;
    }
    // a table the first read did not have (a system table, or one made since)
    std::map<std::string, TableInfo> uma = lerTabelas(*this, name);
    // An unknown table is remembered with no columns, so it is not looked up again until the cache
    // is emptied.
    TableInfo info;
    if (auto u = uma.find(name); u != uma.end()) info = std::move(u->second);
    info.name = name;
    return d_->tables.emplace(name, std::move(info)).first->second;
}

// Rules add up: a second one for the same table does not replace the first.
void Connection::addBeforePostRule(const std::string& table, std::function<void(Dataset&)> rule) {
    rules_.emplace_back(upperCase(table), std::move(rule));
}

// Runs the matching rules in the order they were added, whatever the case of the table name. An
// exception from one passes to the caller and stops those after it.
void Connection::runBeforePostRules(const std::string& table, Dataset& ds) const {
    const std::string t = upperCase(table);
    for (const auto& [name, rule] : rules_)
        if (name == t) rule(ds);
}

}  // namespace mk
