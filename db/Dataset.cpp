/*
 * Holds the result of a select as rows with a cursor and writes edits of one row back through
 * generated INSERT, UPDATE and DELETE statements. A plan, built at the first open and dropped when
 * the SQL, update table or read-only flag changes, says which table is written and which columns
 * tell its rows apart. Opening fills a store of packed rows; a long result that can be read again
 * by key keeps just the keys and fetches rows by the page. Edits live in a buffer that post writes
 * or cancel drops, and moving the cursor settles a pending edit first. Linked details are reopened
 * whenever the master's current row changes, unless DetailsUnlinked holds them off.
 */
#include "db/Dataset.h"

#include "db/OperacaoRecusada.h"
#include "db/PackedRow.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include <firebird/Interface.h>
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

namespace {

// ---- a small tokenizer for the select text (top-level words and their positions)

struct Token {
    // Offsets into the original text, so callers can cut and splice the statement without
    // rebuilding it from tokens.
    size_t pos = 0, len = 0;
    // Number of parentheses open around the token. Both parentheses of a pair carry the outer
    // depth, so depth 0 means the outermost select.
    int depth = 0;
    // False for quoted text, parameters and punctuation, which keeps a literal or a parameter such
    // as :FROM from passing for a keyword.
    bool word = false;
    std::string upper;
};

// Splits the statement in one pass, dropping blanks and comments. In "SELECT (A) FROM T" the words
// SELECT, FROM and T and both parentheses get depth 0, while A gets depth 1. Quoted text becomes
// one token whose upper is just the quote character, so its content can't match a name or a '?'.
std::vector<Token> tokenize(const std::string& sql) {
    std::vector<Token> out;
    size_t i = 0, n = sql.size();
    int depth = 0;
    auto identChar = [](char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '$'; };
    while (i < n) {
        char c = sql[i];
        if (std::isspace((unsigned char)c)) {
            ++i;
        } else if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is part of the text, not its end: 'O''Brien' is one token.
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // Takes in the closing quote. When the quote never closes, j is already n and the
            // token ends with the text.
            j = std::min(j + 1, n);
            out.push_back({i, j - i, depth, false, std::string(1, c)});
            i = j;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            i = j == std::string::npos ? n : j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            i = j == std::string::npos ? n : j + 2;
        } else if (identChar(c) || (c == ':' && i + 1 < n && identChar(sql[i + 1]))) {
            size_t j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            out.push_back({i, j - i, depth, c != ':', upperCase(sql.substr(i, j - i))});
            i = j;
        } else {
            // The closing parenthesis lowers the depth before its token is stored and the opening
            // one raises it afterwards; this order gives the two the same depth.
            if (c == ')') --depth;
            out.push_back({i, 1, depth, false, std::string(1, c)});
            if (c == '(') ++depth;
            ++i;
        }
    }
    return out;
}

// Words that can follow a table name without being its alias. Without this check "FROM CLIENTES
// WHERE" would make WHERE the alias of CLIENTES.
bool isClauseWord(const std::string& w) {
    static const char* words[] = {"WHERE", "GROUP", "ORDER", "HAVING", "PLAN", "ROWS", "UNION", "FOR", "WITH",
                                  "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL", "ON",
                                  "USING", "AS", "FETCH", "OFFSET"};
    for (const char* k : words)
        if (w == k) return true;
    return false;
}

// Adds the missing key columns to the select list; empty when the select cannot take them.
std::string addKeyColumns(const std::string& sql, const std::string& table, const std::vector<std::string>& keys) {
    std::vector<Token> t = tokenize(sql);
    if (t.empty() || t[0].upper != "SELECT") return {};
    size_t from = 0;
    for (size_t i = 1; i < t.size(); ++i) {
        // Words inside parentheses are passed over, so the FROM of a subselect or of EXTRACT(YEAR
        // FROM D) isn't taken for the main one.
        if (t[i].depth != 0 || !t[i].word) continue;
        const std::string& w = t[i].upper;
        // An extra column would change which rows a DISTINCT merges, break the column match of a
        // UNION or clash with grouping, so such selects are left as they are.
        if (w == "DISTINCT" || w == "UNION" || w == "GROUP" || w == "HAVING") return {};
        if (w == "FROM" && from == 0) from = i;
    }
    if (from == 0) return {};
    std::string alias;
    for (size_t i = from + 1; i < t.size(); ++i) {
        if (t[i].depth != 0 || !t[i].word) continue;
        if (t[i].upper == "WHERE" || t[i].upper == "GROUP" || t[i].upper == "ORDER" || t[i].upper == "PLAN" ||
            t[i].upper == "ROWS" || t[i].upper == "UNION")
            break;
        if (t[i].upper != table) continue;
        // A name after a period is the last part of a qualified name, not the table being listed.
        if (i > 0 && t[i - 1].upper == ".") continue;
        size_t j = i + 1;
        if (j < t.size() && t[j].upper == "AS") ++j;
        // The alias is cut from the original text. When the table has one, the key columns must be
        // qualified with it, not with the table name.
        if (j < t.size() && t[j].depth == 0 && t[j].word && !isClauseWord(t[j].upper)) alias = sql.substr(t[j].pos, t[j].len);
        else alias = table;
        break;
    }
    if (alias.empty()) return {};
    std::string extra;
    // For "SELECT C.NOME FROM CLIENTES C" with ID missing, the result is "SELECT C.NOME , C.ID AS
    // MK$KEY0 FROM CLIENTES C". The columns go right before FROM, so they come last in the result;
    // setColumns and widen count on that.
    for (size_t k = 0; k < keys.size(); ++k) extra += ", " + alias + "." + keys[k] + " AS MK$KEY" + std::to_string(k);
    return sql.substr(0, t[from].pos) + extra + " " + sql.substr(t[from].pos);
}

// The select of a page of rows by key: the same select list over the base table alone, for the
// rows whose key is one of `count` parameters. Empty when the select reads other tables beside
// it or takes parameters in its select list.
std::string pageSelect(const std::string& sql, const std::string& table, const std::string& key, int count) {
    std::vector<Token> t = tokenize(sql);
    if (t.size() < 4 || t[0].upper != "SELECT") return {};
    // These act on the whole result, not on one row, so the same select list over a handful of
    // keys wouldn't give the same rows.
    if (t[1].upper == "FIRST" || t[1].upper == "SKIP" || t[1].upper == "DISTINCT") return {};
    size_t from = 0;
    for (size_t i = 1; i < t.size(); ++i) {
        if (t[i].depth == 0 && t[i].word && t[i].upper == "FROM") {
            from = i;
            break;
        }
        // The page select is run with key values as its sole parameters, so a parameter in the
        // select list, at whatever depth, would have nothing bound to it.
        if (t[i].upper == "?" || t[i].upper[0] == ':') return {};
    }
    if (from == 0 || from + 1 >= t.size() || !t[from + 1].word || t[from + 1].upper != table) return {};
    size_t j = from + 2;
    std::string alias = table;
    if (j < t.size() && t[j].upper == "AS") ++j;
    if (j < t.size() && t[j].depth == 0 && t[j].word && !isClauseWord(t[j].upper)) {
        alias = sql.substr(t[j].pos, t[j].len);
        ++j;
    }
    // After the table and its alias only these clauses may follow. A comma or a join word means a
    // second table whose columns the page select couldn't supply.
    if (j < t.size()) {
        const std::string& w = t[j].upper;
        if (w != "WHERE" && w != "ORDER" && w != "PLAN" && w != "ROWS") return {};
    }
    for (size_t i = from; i < t.size(); ++i)
        if (t[i].depth == 0 && (t[i].upper == "UNION" || t[i].upper == "GROUP" || t[i].upper == "HAVING")) return {};
    std::string marks;
    for (int k = 0; k < count; ++k) marks += k ? ", ?" : "?";
    // With key ID and count 3, "SELECT ID, NOME FROM CLIENTES C WHERE C.ATIVO = 1 ORDER BY NOME"
    // becomes "SELECT ID, NOME FROM CLIENTES C WHERE C.ID IN (?, ?, ?)". The filter and the order
    // can go because the keys kept already hold both; loadPage puts the rows back in order.
    return sql.substr(0, t[from].pos) + "FROM " + table + " " + alias + " WHERE " + alias + "." + key + " IN (" +
           marks + ")";
}

// Compares what decides how a value is read and which column it belongs to. Length, character set
// and nullability may differ without harm to the row layout.
bool sameColumn(const Column& a, const Column& b) {
    return a.name == b.name && a.relation == b.relation && a.field == b.field && a.type == b.type &&
           a.subType == b.subType && a.scale == b.scale;
}

bool integerColumn(const Column& c) {
    return (c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64) && c.scale == 0;
}

// Brings an assigned value to the kind that a fetched value of the column has, so that setValueAt
// can compare the two. Null passes unchanged.
Value coerce(const Column& c, const Value& v) {
    if (v.isNull()) return v;
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: return Value(v.asString());
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == 0) return Value(v.asInt64());
        // Currency carries four decimals: a column of scale -2 fits, while one of scale -6 goes to
        // Float.
        if (c.scale >= -4) return Value(v.asCurrency());
        return Value(v.asFloat());
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Value(v.asFloat());
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE: return Value(v.asDateTime());
    default: return v;
    }
}

// One null that lives as long as the program, so accessors returning a reference have something to
// refer to when there is no row.
const Value& nullValue() {
    static const Value v;
    return v;
}

}  // namespace

// ---------------------------------------------------------------- Field

const std::string& Field::name() const { return ds_->fieldName(index_); }
const Value& Field::value() const { return ds_->valueAt(index_); }
void Field::setValue(Value v) { ds_->setValueAt(index_, std::move(v)); }

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(Connection& connection, std::string name) : conn_(&connection), name_(std::move(name)) {}

// Links are plain pointers in both directions and both ends are undone here. The details aren't
// closed; they keep their rows and just lose their master.
Dataset::~Dataset() {
    if (master_) master_->removeDetail(this);
    for (Dataset* d : details_) d->master_ = nullptr;
}

// Closing first drops the rows and any pending edit while the old text still stands; the plan
// belongs to that text and goes with it.
void Dataset::setSql(std::string sql) {
    close();
    sql_ = std::move(sql);
    plan_ = Plan();
}

Value Dataset::param(const std::string& name) const {
    const Value* v = params_.find(name);
    return v ? *v : Value();
}

// Names the table to write when the select reads several. On an open dataset the dropped plan
// makes readOnly() true until the next open builds a new one.
void Dataset::setUpdateTable(const std::string& table) {
    updateTable_ = upperCase(table);
    plan_ = Plan();
}

void Dataset::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    plan_ = Plan();
}

// Until a plan is built the dataset counts as read-only. The last test covers an open that failed
// with a handler: the dataset is active but has no base table, even if the plan itself is
// writable.
bool Dataset::readOnly() const {
    return readOnly_ || !plan_.built || !plan_.writable || (active() && baseTable_.empty());
}

// Takes effect at the next open, when setColumns lays the columns out.
void Dataset::addCalcField(const std::string& name) { calcNames_.push_back(upperCase(name)); }

// A second call for the same field, without regard to case, replaces the value in its place.
// append applies the defaults in this list's order.
void Dataset::setDefault(const std::string& field, Value v) {
    for (auto& [f, val] : defaults_)
        if (equalsIgnoreCase(f, field)) {
            val = std::move(v);
            return;
        }
    defaults_.emplace_back(field, std::move(v));
}

// The field names serve twice: as columns of the master and as parameter names in this dataset's
// SQL. A null master just unlinks. Nothing is opened here; the parameters are filled at the next
// open.
void Dataset::setMaster(Dataset* master, std::vector<std::string> fields) {
    if (master_) master_->removeDetail(this);
    master_ = master;
    masterFields_ = std::move(fields);
    if (master_) master_->addDetail(this);
}

void Dataset::addDetail(Dataset* d) { details_.push_back(d); }
void Dataset::removeDetail(Dataset* d) { details_.erase(std::remove(details_.begin(), details_.end(), d), details_.end()); }

bool Dataset::hasHandler() const { return bool(handler_) || conn_->hasErrorHandler(); }

// The dataset's own handler comes before the connection's. Callers test hasHandler() first and
// rethrow the error when there is neither.
void Dataset::reportError(const DbError& e) {
    if (handler_) handler_(e);
    else conn_->report(e);
}

void Dataset::requireActive() const {
    if (state_ == DatasetState::Inactive) throw Error(W("Operação não permitida em um conjunto de dados fechado"));
}

void Dataset::requireEditing() const {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw Error(W("O conjunto de dados não está em modo de edição ou inserção"));
}

void Dataset::requireWritable() const {
    requireActive();
    if (readOnly()) throw Error(W("Não é possível alterar um conjunto de dados somente leitura"));
}

// ---- opening

void Dataset::buildPlan() {
    // Worked out in a local and stored at each normal exit. If the server refuses the statement,
    // the exception leaves the plan unbuilt and the next open tries again.
    Plan p;
    p.sql = sql_;
    p.built = true;
    std::vector<Column> cols = conn_->describe(sql_);
    std::string base = updateTable_;
    // Without a named update table, the base is the one table all non-expression columns come
    // from. Columns from two tables leave it empty, which makes the rows read-only.
    if (base.empty()) {
        for (const auto& c : cols) {
            if (c.relation.empty()) continue;
            if (base.empty()) base = c.relation;
            else if (base != c.relation) {
                base.clear();
                break;
            }
        }
    }
    p.baseTable = base;
    if (readOnly_ || base.empty()) {
        plan_ = p;
        return;
    }
    const TableInfo& info = conn_->tableInfo(base);
    if (!info.exists()) {
        plan_ = p;
        return;
    }
    auto selected = [&](const std::string& field) {
        for (const auto& c : cols)
            if (c.relation == base && c.field == field) return true;
        return false;
    };
    if (info.primaryKey.empty()) {
        // Without a primary key the rows are told apart by all their columns, so all must be read.
        bool all = true;
        // Computed and blob columns aren't demanded, and whereClause leaves them out of the
        // comparison too.
        for (const auto& c : info.columns)
            if (!c.computed && !c.blob && !selected(c.name)) all = false;
        p.allColumnsKey = true;
        p.writable = all;
        plan_ = p;
        return;
    }
    p.keyFields = info.primaryKey;
    std::vector<std::string> missing;
    for (const auto& k : info.primaryKey)
        if (!selected(k)) missing.push_back(k);
    if (missing.empty()) {
        p.writable = true;
    } else {
        std::string rewritten = addKeyColumns(sql_, base, missing);
        if (!rewritten.empty()) {
            try {
                // The server has the last word on the rewritten text. With three columns and one
                // missing key it must describe four, the fourth being that key of the base table;
                // otherwise the original select is kept and the rows can only be read.
                std::vector<Column> c2 = conn_->describe(rewritten);
                bool ok = c2.size() == cols.size() + missing.size();
                for (size_t k = 0; ok && k < missing.size(); ++k) {
                    const Column& hc = c2[cols.size() + k];
                    ok = hc.relation == base && hc.field == missing[k];
                }
                if (ok) {
                    p.sql = rewritten;
                    p.writable = true;
                }
            } catch (const DbError&) {
                // the select cannot take the key columns: the rows stay read-only
            }
        }
    }
    plan_ = p;
}

// The steps depend on their order: beforeOpen may still set parameters, the master's values then
// override those of the same name, and the rows are read after that. Closing an active dataset
// discards a pending edit, so callers that want it saved call checkBrowseMode first.
bool Dataset::open() {
    if (active()) close();
    if (beforeOpen) beforeOpen(*this);
    if (master_) {
        for (const auto& f : masterFields_) {
            // A closed master or a missing field gives a null parameter. A master being edited
            // gives the value in its buffer, so details can follow a row not yet posted.
            Value v = master_->active() && master_->hasField(f) ? master_->value(f) : Value();
            params_.set(f, v);
        }
    }
    cols_.clear();
    clearRows();
    nVisible_ = nCalc_ = 0;
    baseTable_.clear();
    try {
        // Inside the try, so an error in describing the select is handled like one in reading it.
        if (!plan_.built) buildPlan();
        std::vector<Value> row;
        // Turns false when pageable() says no, so the question is put once per read and the
        // remaining rows simply stay in memory.
        bool mayPage = true;
        conn_->forEach(
            plan_.sql, params_, [&](const std::vector<Column>& columns) { setColumns(columns); },
            [&](const std::vector<Value>& selected) {
                widen(selected, row);
                if (paged_) {
                    keys_.push_back(row[size_t(keyCol_)].asInt64());
                    return;
                }
                rows_.push_back(packed::pack(row));
                // With a limit of 1000 the 1001st row triggers the switch: startPaging turns the
                // rows read so far into keys, and later rows add just their key above.
                if (mayPage && int(rows_.size()) > pagingAfter_) {
                    mayPage = pageable();
                    if (mayPage) startPaging();
                }
            });
    } catch (const DbError& e) {
        cols_.clear();
        clearRows();
        nVisible_ = nCalc_ = 0;
        baseTable_.clear();
        if (!hasHandler()) throw;
        // A handled failure leaves the dataset open but empty, with no columns. Neither afterOpen
        // nor the details run.
        state_ = DatasetState::Browse;
        resetCursor();
        reportError(e);
        return false;
    } catch (...) {
        cols_.clear();
        clearRows();
        nVisible_ = nCalc_ = 0;
        baseTable_.clear();
        throw;
    }
    state_ = DatasetState::Browse;
    // Calculated once the read is over, so the callback never runs in the middle of the fetch.
    // Paged rows are calculated by loadPage instead.
    if (onCalcFields && !paged_) {
        std::vector<Value> row;
        for (auto& p : rows_) {
            packed::unpack(p, cols_.size(), row);
            calcRow(row);
            p = packed::pack(row);
        }
    }
    // The cursor is placed before afterOpen so the event already sees the first row; scrolled()
    // then opens the details.
    resetCursor();
    if (afterOpen) afterOpen(*this);
    scrolled();
    return true;
}

// The columns of the result: visible ones, then the calculated ones, then the hidden keys (already
// last in the select).
void Dataset::setColumns(const std::vector<Column>& columns) {
    const TableInfo* info = plan_.baseTable.empty() ? nullptr : &conn_->tableInfo(plan_.baseTable);
    baseTable_ = plan_.baseTable;
    cols_.clear();
    for (const Column& meta : columns) {
        Col c;
        c.meta = meta;
        c.name = upperCase(c.meta.name);
        // The name alone doesn't hide a column: the plan must also have rewritten the select, so a
        // column that the user's own text calls MK$KEY stays visible.
        c.hidden = c.name.rfind("MK$KEY", 0) == 0 && plan_.sql != sql_;
        if (info && c.meta.relation == plan_.baseTable && !c.meta.field.empty()) {
            const TableInfo::Col* tc = info->column(c.meta.field);
            // Set just for stored columns of the base table. An empty baseField keeps a column out
            // of the statements that post builds.
            if (tc && !tc->computed) c.baseField = tc->name;
        }
        cols_.push_back(std::move(c));
    }
    nVisible_ = 0;
    for (const auto& c : cols_)
        if (!c.hidden) ++nVisible_;
    nCalc_ = 0;
    for (const auto& n : calcNames_) {
        Col c;
        c.name = n;
        c.calc = true;
        // Three visible columns, two calculated and one hidden key end up at 0-2, 3-4 and 5. Field
        // lookups by name stop before the hidden part.
        cols_.insert(cols_.begin() + nVisible_ + nCalc_, c);
        ++nCalc_;
    }
}

// A row as the select gives it, laid out as the dataset keeps it (calculated fields empty).
void Dataset::widen(const std::vector<Value>& selected, std::vector<Value>& row) const {
    row.assign(cols_.size(), Value());
    const size_t visible = size_t(nVisible_);
    for (size_t i = 0; i < selected.size() && i < visible; ++i) row[i] = selected[i];
    // Hidden keys move past the calculated fields: with three visible and two calculated columns,
    // selected[3] goes to row[5].
    for (size_t i = visible; i < selected.size(); ++i) row[i + size_t(nCalc_)] = selected[i];
}

// ---- row store

void Dataset::clearRows() {
    // Swapping with an empty vector gives the memory back, which clear() need not do. The page and
    // the decoded row go too, since their row numbers mean nothing without the store.
    std::vector<std::string>().swap(rows_);
    std::vector<int64_t>().swap(keys_);
    keyRows_ = {};
    std::vector<std::string>().swap(page_);
    paged_ = false;
    keyCol_ = -1;
    pageStart_ = -1;
    decodedRow_ = -1;
    decoded_.clear();
}

void Dataset::setPaging(int afterRows, int pageRows) {
    pagingAfter_ = std::max(afterRows, 1);
    pageRows_ = std::max(pageRows, 1);
    // The page select has one mark per row of a page, so a new page size needs a new text.
    plan_.pageChecked = false;
    plan_.pageSql.clear();
}

// Whether the rows can be read again by key: a writable select of one table with one integer key,
// whose select list over that table alone gives the same columns.
bool Dataset::pageable() {
    if (!plan_.writable || plan_.allColumnsKey || plan_.keyFields.size() != 1) return false;
    // Finding the key column is also a side effect that startPaging, loadPage and findKey build
    // on.
    keyCol_ = -1;
    for (size_t i = 0; i < cols_.size(); ++i)
        if (!cols_[i].calc && cols_[i].baseField == plan_.keyFields[0]) {
            keyCol_ = int(i);
            break;
        }
    if (keyCol_ < 0 || !integerColumn(cols_[size_t(keyCol_)].meta)) return false;
    // The server is asked once per plan; later opens reuse the answer, whether yes or no.
    if (!plan_.pageChecked) {
        plan_.pageChecked = true;
        std::string sql = pageSelect(plan_.sql, plan_.baseTable, plan_.keyFields[0], pageRows_);
        if (!sql.empty()) {
            try {
                const std::vector<Column> c = conn_->describe(sql);
                // Compared without the calculated fields, which the select doesn't supply, but
                // with hidden keys included, so widen can lay out a page row just like a row of
                // the full read.
                std::vector<const Column*> mine;
                for (const Col& col : cols_)
                    if (!col.calc) mine.push_back(&col.meta);
                bool same = c.size() == mine.size();
                for (size_t i = 0; same && i < c.size(); ++i) same = sameColumn(c[i], *mine[i]);
                if (same) plan_.pageSql = sql;
            } catch (const DbError&) {
                // the page select cannot be had: all rows stay in memory
            }
        }
    }
    return !plan_.pageSql.empty();
}

// From here on only the keys are kept; rows are read again a page at a time.
void Dataset::startPaging() {
    // Twice the present size, because the read is still going on and more keys will follow.
    keys_.reserve(rows_.size() * 2);
    for (const std::string& p : rows_) keys_.push_back(packed::at(p, cols_.size(), size_t(keyCol_)).asInt64());
    std::vector<std::string>().swap(rows_);
    keyRows_.clear();
    paged_ = true;
    pageStart_ = -1;
}

// A walk reads the rows a page at a time; a jump (a locate, a row away from the page held) reads a
// few, twice as many at each step the walk goes on from there, up to a page.
void Dataset::loadPage(int r) {
    // With pages of 64, a jump to row 500 reads rows 500-503; walking on to 504 reads 8 rows, then
    // 16, 32 and 64. Stepping back from a page of 4 that starts at 500 reads 492-499, so the
    // wanted row is the last one.
    const bool forward = pageStart_ >= 0 && r == pageStart_ + int(page_.size());
    const bool backward = pageStart_ >= 0 && r == pageStart_ - 1;
    pageRead_ = forward || backward ? std::min(pageRows_, std::max(1, pageRead_) * 2) : std::min(pageRows_, 4);
    const int start = backward ? std::max(0, r - pageRead_ + 1) : r;
    const int n = std::min(pageRead_, count() - start);
    Params p;
    // The statement has a fixed number of marks, so the last key fills the spare ones: three rows
    // in a page of 64 send the third key 62 times. A repeated value inside IN doesn't repeat the
    // row.
    for (int i = 0; i < pageRows_; ++i) p.add(keys_[size_t(start + std::min(i, n - 1))]);
    std::vector<std::vector<Value>> got;
    try {
        conn_->forEach(plan_.pageSql, p, [&](const std::vector<Value>& selected) {
            got.emplace_back();
            widen(selected, got.back());
        });
    } catch (const DbError& e) {
        if (!hasHandler()) throw;
        got.clear();
        reportError(e);
    }
    // rows in key order; a row gone from the table keeps only its key
    std::vector<std::string> page(static_cast<size_t>(n));
    std::vector<Value> row;
    for (int i = 0; i < n; ++i) {
        const int64_t key = keys_[size_t(start + i)];
        // The server promises no order for the IN list, so each row is sought by its key and put
        // in the place the key list gives it.
        auto it = std::find_if(got.begin(), got.end(),
                               [&](const std::vector<Value>& g) { return g[size_t(keyCol_)].asInt64() == key; });
        if (it != got.end()) {
            row = std::move(*it);
            got.erase(it);
        } else {
            row.assign(cols_.size(), Value());
            row[size_t(keyCol_)] = Value(key);
        }
        if (onCalcFields) calcRow(row);
        page[size_t(i)] = packed::pack(row);
    }
    // Replaced last, so an exception from the read or from the calculation leaves the previous
    // page in use.
    page_ = std::move(page);
    pageStart_ = start;
}

// Expects r within the rows held. When paged, the reference lasts until another page is loaded.
const std::string& Dataset::packedRow(int r) const {
    if (!paged_) return rows_[size_t(r)];
    if (pageStart_ < 0 || r < pageStart_ || r >= pageStart_ + int(page_.size()))
        const_cast<Dataset*>(this)->loadPage(r);   // the page held is a cache: reading it changes no row
    return page_[size_t(r - pageStart_)];
}

// Keeps one decoded row. The mark is cleared before unpacking so that a failure can't leave a
// half-decoded row passing for r. The reference is good until another row is decoded, which is why
// edit() copies it.
const std::vector<Value>& Dataset::rowAt(int r) const {
    if (decodedRow_ != r) {
        decodedRow_ = -1;
        packed::unpack(packedRow(r), cols_.size(), decoded_);
        decodedRow_ = r;
    }
    return decoded_;
}

// Unpacks a single field and leaves the decoded row alone, so a scan by locate or lookupValue
// doesn't push the current row out.
Value Dataset::fieldAt(int r, int index) const {
    if (decodedRow_ == r) return decoded_[size_t(index)];
    return packed::at(packedRow(r), cols_.size(), size_t(index));
}

void Dataset::storeRow(int r, const std::vector<Value>& row) {
    if (!paged_) {
        rows_[size_t(r)] = packed::pack(row);
    } else {
        // The page is brought up to date only if it holds the row; otherwise the next load reads
        // it from the table.
        if (pageStart_ >= 0 && r >= pageStart_ && r < pageStart_ + int(page_.size()))
            page_[size_t(r - pageStart_)] = packed::pack(row);
        // a changed key: the row is read again by its new one
        const Value& key = row[size_t(keyCol_)];
        if (!key.isNull() && key.asInt64() != keys_[size_t(r)]) {
            keys_[size_t(r)] = key.asInt64();
            keyRows_.clear();
        }
    }
    decoded_ = row;
    decodedRow_ = r;
}

void Dataset::insertRow(int r, const std::vector<Value>& row) {
    if (!paged_) {
        rows_.insert(rows_.begin() + r, packed::pack(row));
    } else {
        keys_.insert(keys_.begin() + r, row[size_t(keyCol_)].asInt64());
        keyRows_.clear();
        // Rows after r have moved by one, so the page's row numbers no longer fit. The new row
        // itself remains available in decoded_.
        pageStart_ = -1;
    }
    decoded_ = row;
    decodedRow_ = r;
}

void Dataset::eraseRow(int r) {
    if (!paged_) {
        rows_.erase(rows_.begin() + r);
    } else {
        keys_.erase(keys_.begin() + r);
        keyRows_.clear();
        pageStart_ = -1;
    }
    decodedRow_ = -1;
}

// Gives the row number for a key or -1, without touching the table. It answers for paged rows
// alone; callers scan otherwise.
int Dataset::findKey(const Value& key) const {
    if (!paged_) return -1;
    int64_t k = 0;
    if (key.kind() == Value::Kind::Integer) {
        k = key.asInt64();
    } else {
        // as locate compares: numbers by value, a text holding a number by that number
        try {
            const double d = key.asFloat();
            // A text "12" looks for 12, while 12.5 can't be an integer key. The bound keeps the
            // cast to 64 bits within range.
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e18) return -1;
            k = int64_t(d);
        } catch (const ConversionError&) {
            return -1;
        }
        // A double holds whole numbers exactly only up to 2^53, so the converted key is compared
        // once more with the value asked for.
        if (!Value(k).sameAs(key)) return -1;
    }
    if (keyRows_.empty() && !keys_.empty()) {   // the first row of a key, as a walk would find it
        keyRows_.reserve(keys_.size());
        // emplace keeps the first entry when a key comes twice. The index is built at the first
        // search and emptied whenever a key changes, enters or leaves.
        for (size_t i = 0; i < keys_.size(); ++i) keyRows_.emplace(keys_[i], int(i));
    }
    const auto it = keyRows_.find(k);
    return it == keyRows_.end() ? -1 : it->second;
}

void Dataset::close() {
    if (!active()) return;
    // Runs while the dataset is still active, so the event can read the current row. A pending
    // edit is dropped afterwards, not posted, and the details close in turn.
    if (beforeClose) beforeClose(*this);
    state_ = DatasetState::Inactive;
    clearRows();
    cols_.clear();
    buf_.clear();
    changed_.clear();
    nVisible_ = nCalc_ = 0;
    cur_ = 0;
    eof_ = bof_ = true;
    for (Dataset* d : details_) d->close();
}

bool Dataset::refresh() {
    if (!active()) return open();
    checkBrowseMode();
    std::vector<std::pair<std::string, Value>> key;
    // Taken before open() clears the rows. It stays empty when the plan has no full key, and then
    // the position alone is used.
    if (count() > 0) key = keyOf(rowAt(cur_));
    const int rec = recNo();
    const bool ok = open();
    if (!key.empty() && locate(key)) return ok;
    // With the row gone, the nearest position serves: from record 10 of a result that now has 8,
    // the cursor goes to 8.
    if (rec > 0 && count() > 0) setRecNo(std::min(rec, recordCount()));
    return ok;
}

int64_t Dataset::execute() {
    try {
        // Uses run(), which throws, rather than the connection's execute(), so that the dataset's
        // own handler gets the error first.
        return conn_->run(sql_, params_).affected;
    } catch (const DbError& e) {
        if (!hasHandler()) throw;
        reportError(e);
        return -1;
    }
}

void Dataset::calcRow(std::vector<Value>& row) {
    // The second test stops a calculation from starting another one while the callback runs.
    if (!onCalcFields || calculating_) return;
    // the callback sees the row through the normal accessors
    std::vector<Value> work = row;
    // The row takes the place of the edit buffer and the state becomes Edit, so value() reads it
    // and setValueAt accepts calculated fields only. The copy matters because callers may pass
    // buf_ itself: restore() puts the buffer back before the results are written into it.
    std::swap(work, buf_);
    const DatasetState saved = state_;
    state_ = DatasetState::Edit;
    calculating_ = true;
    auto restore = [&] {
        calculating_ = false;
        state_ = saved;
        std::swap(work, buf_);
    };
    try {
        onCalcFields(*this);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // Just the calculated columns are copied back; the others keep their values.
    for (int i = nVisible_; i < nVisible_ + nCalc_; ++i) row[size_t(i)] = work[size_t(i)];
}

// ---- navigation

void Dataset::resetCursor() {
    cur_ = 0;
    bof_ = true;
    eof_ = count() == 0;
}

void Dataset::scrolled() {
    if (afterScroll) afterScroll(*this);
    masterChanged();
}

// Settles each detail's pending edit before reopening it, since open() would discard it. Closed
// details are opened as well while this dataset is active.
void Dataset::masterChanged() {
    for (Dataset* d : details_)
        if (d->active() || active()) {
            d->checkBrowseMode();
            d->open();
        }
}

void Dataset::setRecNo(int recNo) {
    requireActive();
    checkBrowseMode();
    if (count() == 0) return;
    // Record numbers start at 1 and are clamped: with 20 rows, 0 goes to the first and 50 to the
    // last.
    cur_ = std::clamp(recNo, 1, recordCount()) - 1;
    bof_ = eof_ = false;
    scrolled();
}

void Dataset::first() {
    requireActive();
    checkBrowseMode();
    resetCursor();
    scrolled();
}

void Dataset::last() {
    requireActive();
    checkBrowseMode();
    cur_ = count() == 0 ? 0 : recordCount() - 1;
    eof_ = true;
    bof_ = count() == 0;
    scrolled();
}

void Dataset::next() {
    requireActive();
    checkBrowseMode();
    if (cur_ + 1 < recordCount()) {
        ++cur_;
        bof_ = false;
        eof_ = false;
        scrolled();
    } else {
        // The cursor stays on the last row; only trying to go past it sets eof. A loop of next()
        // until eof therefore visits that row too. prior() mirrors this with bof.
        eof_ = true;
    }
}

void Dataset::prior() {
    requireActive();
    checkBrowseMode();
    if (cur_ > 0) {
        --cur_;
        bof_ = false;
        eof_ = false;
        scrolled();
    } else {
        bof_ = true;
    }
}

bool Dataset::locate(const std::string& field, const Value& value, LocateOptions options) {
    return locate(std::vector<std::pair<std::string, Value>>{{field, value}}, options);
}

bool Dataset::locate(const std::vector<std::pair<std::string, Value>>& fields, LocateOptions options) {
    requireActive();
    checkBrowseMode();
    std::vector<int> idx;
    for (const auto& [f, v] : fields) {
        int i = -1;
        // Searches hidden columns too, unlike fieldIndex, so refresh can find a row by a key such
        // as MK$KEY0.
        for (size_t k = 0; k < cols_.size(); ++k)
            if (equalsIgnoreCase(cols_[k].name, f)) {
                i = int(k);
                break;
            }
        if (i < 0) throw Error(W("Campo '") + f + W("' não encontrado"));
        idx.push_back(i);
    }
    // paged rows found by their key without reading them
    int found = -1;
    const Value::Kind kind = fields.size() == 1 ? fields[0].second.kind() : Value::Kind::Null;
    // With one key value on paged rows the answer comes from the index, and -1 is final. Dates,
    // nulls and partial matches take the scan below, which on paged rows reads page after page.
    const bool byKey = paged_ && fields.size() == 1 && idx[0] == keyCol_ && !options.partialKey &&
                       kind != Value::Kind::DateTime && kind != Value::Kind::Null;
    if (byKey) found = findKey(fields[0].second);
    for (int r = 0; !byKey && r < count(); ++r) {
        bool match = true;
        for (size_t k = 0; k < fields.size() && match; ++k) {
            const Value have = fieldAt(r, idx[k]);
            const Value& want = fields[k].second;
            // A partial match is for texts: "Mar" finds "Maria". A null field never matches, and
            // other kinds of value are compared whole.
            if (options.partialKey && want.kind() == Value::Kind::Text && !have.isNull()) {
                std::string h = have.asString(), w = want.asString();
                if (options.caseInsensitive) {
                    h = upperCase(h);
                    w = upperCase(w);
                }
                match = h.compare(0, w.size(), w) == 0;
            } else {
                match = have.sameAs(want, options.caseInsensitive);
            }
        }
        if (match) {
            found = r;
            break;
        }
    }
    // The cursor stays where it was, though a pending edit has already been posted or cancelled
    // above.
    if (found < 0) return false;
    cur_ = found;
    bof_ = eof_ = false;
    scrolled();
    return true;
}

// Reads the first matching row without moving the cursor or firing events. An unknown field, a
// closed dataset or no match gives null.
Value Dataset::lookupValue(const std::string& keyField, const Value& key, const std::string& resultField) const {
    const int k = fieldIndex(keyField), r = fieldIndex(resultField);
    if (k < 0 || r < 0 || state_ == DatasetState::Inactive) return {};
    if (paged_ && k == keyCol_ && key.kind() != Value::Kind::DateTime && !key.isNull()) {
        const int row = findKey(key);
        return row < 0 ? Value() : fieldAt(row, r);
    }
    for (int row = 0; row < count(); ++row)
        if (fieldAt(row, k).sameAs(key)) return fieldAt(row, r);
    return {};
}

const Value& Dataset::rowValue(int recNo, int fieldIndex) const {
    if (state_ == DatasetState::Inactive || recNo < 1 || recNo > recordCount() || fieldIndex < 0 ||
        fieldIndex >= nVisible_ + nCalc_)
        return nullValue();
    // Held in a member so a reference can be returned; the next call overwrites it. The value
    // comes from the stored row, not from an edit in progress.
    peek_ = fieldAt(recNo - 1, fieldIndex);
    return peek_;
}

// ---- fields

int Dataset::fieldIndex(const std::string& name) const {
    const std::string u = upperCase(name);
    for (int i = 0; i < nVisible_ + nCalc_; ++i)
        if (cols_[size_t(i)].name == u) return i;
    return -1;
}

Field Dataset::fieldByName(const std::string& name) {
    int i = fieldIndex(name);
    if (i < 0) throw Error(W("Campo '") + name + W("' não encontrado"));
    return Field(*this, i);
}

const Value& Dataset::value(const std::string& name) const {
    int i = fieldIndex(name);
    if (i < 0) throw Error(W("Campo '") + name + W("' não encontrado"));
    return valueAt(i);
}

const Value& Dataset::valueAt(int index) const {
    // During an edit the buffer is the current row. Otherwise a closed or empty dataset reads as
    // null instead of failing.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return buf_[size_t(index)];
    if (state_ == DatasetState::Inactive || count() == 0) return nullValue();
    return rowAt(cur_)[size_t(index)];
}

void Dataset::setValue(const std::string& name, Value v) {
    int i = fieldIndex(name);
    if (i < 0) throw Error(W("Campo '") + name + W("' não encontrado"));
    setValueAt(i, std::move(v));
}

void Dataset::setValueAt(int index, Value v) {
    const Col& c = cols_[size_t(index)];
    if (calculating_) {
        if (!c.calc) throw Error(W("O campo '") + c.name + W("' não é calculado"));
        buf_[size_t(index)] = std::move(v);
        return;
    }
    requireEditing();
    Value nv = c.calc ? std::move(v) : coerce(c.meta, v);
    buf_[size_t(index)] = std::move(nv);
    // On insert an assignment counts even when it is null, so that the null is sent and the
    // server's default doesn't apply. On edit the flag follows the stored value: changing 'Ana' to
    // 'Bia' and back leaves the field unchanged.
    if (state_ == DatasetState::Insert) changed_[size_t(index)] = true;
    else changed_[size_t(index)] = !(buf_[size_t(index)] == rowAt(cur_)[size_t(index)]);
    if (!c.calc && onCalcFields) calcRow(buf_);
}

bool Dataset::modified() const {
    return std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

bool Dataset::fieldChanged(const std::string& name) const {
    int i = fieldIndex(name);
    return i >= 0 && size_t(i) < changed_.size() && changed_[size_t(i)];
}

// ---- editing

void Dataset::checkBrowseMode() {
    // An edit without changes is cancelled, so an untouched new row isn't inserted. Defaults count
    // as changes, because append() assigns them through setValue.
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (modified()) post();
        else cancel();
    }
}

void Dataset::edit() {
    requireWritable();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return;
    if (count() == 0) {
        append();
        return;
    }
    if (beforeEdit) beforeEdit(*this);
    // Copied after beforeEdit, since that event may still move the cursor or change the row.
    buf_ = rowAt(cur_);
    changed_.assign(cols_.size(), false);
    state_ = DatasetState::Edit;
    if (afterEdit) afterEdit(*this);
}

void Dataset::append() {
    requireWritable();
    checkBrowseMode();
    if (beforeInsert) beforeInsert(*this);
    buf_.assign(cols_.size(), Value());
    changed_.assign(cols_.size(), false);
    // The new row goes after the last one, but the store grows only when post succeeds; until then
    // the record count is unchanged.
    insertAt_ = recordCount();
    state_ = DatasetState::Insert;
    for (const auto& [f, v] : defaults_)
        if (hasField(f)) setValue(f, v);
    if (onNewRecord) onNewRecord(*this);
    if (afterInsert) afterInsert(*this);
    // Reopens the details with the new row's values, so they don't keep showing those of the row
    // before.
    masterChanged();
}

void Dataset::dropChange() {
    state_ = DatasetState::Browse;
    buf_.clear();
    changed_.clear();
}

void Dataset::cancel() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
    if (beforeCancel) beforeCancel(*this);
    const bool wasInsert = state_ == DatasetState::Insert;
    dropChange();
    if (afterCancel) afterCancel(*this);
    // append() had pointed the details at the new row; this brings them back to the current one.
    if (wasInsert) masterChanged();
}

std::vector<std::pair<std::string, Value>> Dataset::keyOf(const std::vector<Value>& row) const {
    std::vector<std::pair<std::string, Value>> key;
    for (const auto& k : plan_.keyFields)
        for (size_t i = 0; i < cols_.size(); ++i)
            if (cols_[i].baseField == k && !cols_[i].calc) {
                key.emplace_back(cols_[i].name, row[i]);
                break;
            }
    // Part of a key could match other rows, so an incomplete one is given up altogether.
    if (key.size() != plan_.keyFields.size()) key.clear();
    return key;
}

// Builds the condition and adds its values in the same order. The caller passes the stored row,
// not the buffer, so an edited key still finds the old record. Parameters of an earlier SET must
// already be in p.
std::string Dataset::whereClause(const std::vector<Value>& row, Params& p) const {
    std::string where;
    if (!plan_.allColumnsKey) {
        for (const auto& k : plan_.keyFields)
            for (size_t i = 0; i < cols_.size(); ++i)
                if (cols_[i].baseField == k) {
                    where += (where.empty() ? "" : " AND ") + k + " = ?";
                    p.add(row[i]);
                    break;
                }
    } else {
        std::vector<std::string> done;
        for (size_t i = 0; i < cols_.size(); ++i) {
            const Col& c = cols_[i];
            // A field selected twice is compared once. IS NOT DISTINCT FROM is needed because "=
            // ?" never holds for a null, and without a primary key nulls are part of the row's
            // identity.
            if (c.baseField.empty() || c.meta.isBlob() ||
                std::find(done.begin(), done.end(), c.baseField) != done.end())
                continue;
            done.push_back(c.baseField);
            where += (where.empty() ? "" : " AND ") + c.baseField + " IS NOT DISTINCT FROM ?";
            p.add(row[i]);
        }
    }
    return where;
}

// Copies the values the server stored, such as defaults or trigger results, into every column that
// shows the field, including one selected twice.
void Dataset::applyReturned(const Rows& r, std::vector<Value>& row) const {
    if (r.rows.empty()) return;
    for (size_t k = 0; k < r.columns.size(); ++k)
        for (size_t i = 0; i < cols_.size(); ++i)
            if (!cols_[i].calc && cols_[i].baseField == r.columns[k].field) row[i] = r.rows[0][k];
}

void Dataset::checkRequiredFields() const {
    if (!checkRequired_ || baseTable_.empty()) return;
    const TableInfo& info = conn_->tableInfo(baseTable_);
    for (int i = 0; i < nVisible_; ++i) {
        const Col& c = cols_[size_t(i)];
        if (c.baseField.empty() || !buf_[size_t(i)].isNull()) continue;
        const TableInfo::Col* tc = info.column(c.baseField);
        // A column with a default is let through, since the server can fill it. post() checks
        // after beforePost and the table's rules, which may supply the value.
        if (tc && tc->notNull && !tc->hasDefault) {
            std::string msg = W("Campo '%s' deve ter um valor");
            msg.replace(msg.find("%s"), 2, c.name);
            throw Error(msg);
        }
    }
}

bool Dataset::post() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return true;
    if (beforePost) beforePost(*this);
    if (!baseTable_.empty()) conn_->runBeforePostRules(baseTable_, *this);
    checkRequiredFields();

    const bool inserting = state_ == DatasetState::Insert;
    std::vector<std::string> fields;   // distinct base fields in the dataset
    for (const auto& c : cols_)
        if (!c.baseField.empty() && std::find(fields.begin(), fields.end(), c.baseField) == fields.end())
            fields.push_back(c.baseField);
    // A blob the statement writes, or an update leaves alone, is already in the buffer: reading it
    // back would cost three round trips each.
    auto blobConhecido = [&](const std::string& f) {
        // An update returns no blobs at all. An insert asks for one only if it was neither
        // assigned nor filled, as the server may have given it a value.
        for (size_t i = 0; i < cols_.size(); ++i)
            if (cols_[i].baseField == f && cols_[i].meta.isBlob())
                return !inserting || changed_[i] || !buf_[i].isNull();
        return false;
    };
    std::string returning;
    for (const auto& f : fields)
        if (!blobConhecido(f)) returning += (returning.empty() ? "" : ", ") + f;

    Params p;
    std::string sql;
    if (inserting) {
        std::string names, marks;
        std::vector<std::string> done;
        for (size_t i = 0; i < cols_.size(); ++i) {
            const Col& c = cols_[i];
            // Leaving out fields that were never assigned lets the server's defaults work. An
            // assigned null is written.
            if (c.baseField.empty() || (!changed_[i] && buf_[i].isNull())) continue;
            if (std::find(done.begin(), done.end(), c.baseField) != done.end()) continue;
            done.push_back(c.baseField);
            names += (names.empty() ? "" : ", ") + c.baseField;
            marks += std::string(marks.empty() ? "" : ", ") + "?";
            p.add(buf_[i]);
        }
        sql = "INSERT INTO " + baseTable_ + (names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
    } else {
        std::string sets;
        std::vector<std::string> done;
        for (size_t i = 0; i < cols_.size(); ++i) {
            const Col& c = cols_[i];
            if (c.baseField.empty() || !changed_[i]) continue;
            if (std::find(done.begin(), done.end(), c.baseField) != done.end()) continue;
            done.push_back(c.baseField);
            sets += (sets.empty() ? "" : ", ") + c.baseField + " = ?";
            p.add(buf_[i]);
        }
        if (sets.empty()) {
            // nothing changed: nothing to write over other programs' changes
            storeRow(cur_, buf_);
            dropChange();
            if (afterPost) afterPost(*this);
            return true;
        }
        // The SET values are in p already, so the key values follow them, matching the order of
        // the marks. ROWS 1 confines the change to one record when several are identical in all
        // compared columns.
        sql = "UPDATE " + baseTable_ + " SET " + sets + " WHERE " + whereClause(rowAt(cur_), p) +
              (plan_.allColumnsKey ? " ROWS 1" : "");
    }
    if (!returning.empty()) sql += " RETURNING " + returning;

    Rows r;
    try {
        r = conn_->run(sql, p);
    } catch (const DbError& e) {
        // Without a handler the edit stays open, so the caller can correct the values and post
        // again. With one the change is dropped before the handler runs, which then finds the
        // dataset in browse state.
        if (!hasHandler()) throw;
        dropChange();
        if (inserting) masterChanged();
        reportError(e);
        return false;
    }
    // The stored key or column values no longer match a record, so the edit is dropped and the
    // caller is told by exception, handler or not.
    if (!inserting && r.affected == 0) {
        dropChange();
        throw Error(W("O registro não foi encontrado: ele foi apagado ou alterado por outro usuário"));
    }
    // Server values come first because calculated fields may depend on them; the finished row is
    // stored last. In a paged store the insert also needs the returned key.
    applyReturned(r, buf_);
    if (onCalcFields) calcRow(buf_);
    if (inserting) {
        insertRow(insertAt_, buf_);
        cur_ = insertAt_;
    } else {
        storeRow(cur_, buf_);
    }
    bof_ = eof_ = false;
    dropChange();
    if (afterPost) afterPost(*this);
    if (inserting) masterChanged();
    return true;
}

bool Dataset::deleteRecord() {
    requireWritable();
    if (state_ == DatasetState::Insert) {
        // A row not yet posted exists only in the buffer, so cancelling is the whole deletion and
        // beforeDelete isn't called.
        cancel();
        return true;
    }
    if (state_ == DatasetState::Edit) dropChange();
    if (count() == 0) throw Error(W("Não é possível realizar esta operação em um conjunto de dados vazio"));
    if (beforeDelete) {
        try {
            beforeDelete(*this);
        } catch (const OperacaoRecusada&) {
            return false;
        }
    }
    Params p;
    std::string sql = "DELETE FROM " + baseTable_ + " WHERE " + whereClause(rowAt(cur_), p) +
                      (plan_.allColumnsKey ? " ROWS 1" : "");
    try {
        conn_->run(sql, p);
    } catch (const DbError& e) {
        if (!hasHandler()) throw;
        reportError(e);
        return false;
    }
    // The cursor number stays, so the following row becomes current. Deleting the fifth of five
    // rows moves it back to the fourth with eof set.
    eraseRow(cur_);
    if (count() == 0) {
        cur_ = 0;
        eof_ = bof_ = true;
    } else if (cur_ >= recordCount()) {
        cur_ = recordCount() - 1;
        eof_ = true;
    }
    if (afterDelete) afterDelete(*this);
    scrolled();
    return true;
}

// ---------------------------------------------------------------- DetailsUnlinked

DetailsUnlinked::DetailsUnlinked(Dataset& master) : master_(master) {
    // A copy, because setMaster(nullptr, {}) takes each detail out of the master's own list during
    // the loop. Each entry remembers the link fields and whether the detail was open.
    const std::vector<Dataset*> details = master.details();
    for (Dataset* d : details) {
        entries_.push_back({d, d->masterFields(), false, d->active()});
        d->setMaster(nullptr, {});
    }
}

// Restores every link before reopening, so a detail that fails to open doesn't leave the others
// unlinked. The master and the details must still exist at this point.
DetailsUnlinked::~DetailsUnlinked() {
    for (Entry& e : entries_)
        if (!e.linked) e.ds->setMaster(&master_, e.fields);
    for (Entry& e : entries_) {
        if (e.linked || !e.reopen) continue;
        try {
            e.ds->checkBrowseMode();
            e.ds->open();
        } catch (...) {
            // a destructor does not throw: the detail stays as it was
        }
    }
}

// Puts one detail back ahead of the others and opens it for the master's current row. The
// destructor then leaves it alone; a dataset that isn't among the entries is ignored.
void DetailsUnlinked::link(Dataset& detail) {
    for (Entry& e : entries_) {
        if (e.ds != &detail || e.linked) continue;
        detail.setMaster(&master_, e.fields);
        e.linked = true;
        detail.checkBrowseMode();
        detail.open();
    }
}

void DetailsUnlinked::unlink(Dataset& detail) {
    for (Entry& e : entries_) {
        if (e.ds != &detail || !e.linked) continue;
        // Stays true if the detail was open at the start or is open now, so the destructor will
        // reopen it.
        e.reopen = e.reopen || detail.active();
        detail.setMaster(nullptr, {});
        e.linked = false;
    }
}

}  // namespace mk
