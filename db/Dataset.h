#pragma once
// Editable dataset over a select: every row is read into memory when it opens (packed, see
// db/PackedRow.h); rows are edited, appended and deleted in memory and each post or delete is
// written to the base table at once and committed on its own. A large result of a select on one
// table with an integer key keeps only the keys of its rows, in select order, and reads the rows
// again by key, a page at a time, as they are reached. Per-row events follow the data-access layer:
// beforeInsert, onNewRecord, afterInsert, beforeEdit, beforePost, afterPost, beforeDelete,
// afterDelete, beforeCancel, afterCancel, afterScroll, onCalcFields.
#include <functional>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>
#include "db/Connection.h"

namespace mk {

enum class DatasetState { Inactive, Browse, Edit, Insert };

class Dataset;

// A field of the current row (of the edit buffer while editing).
class Field {
public:
    Field(Dataset& ds, int index) : ds_(&ds), index_(index) {}
    const std::string& name() const;
    const Value& value() const;
    bool isNull() const { return value().isNull(); }
    int asInteger() const { return value().asInteger(); }
    int64_t asInt64() const { return value().asInt64(); }
    double asFloat() const { return value().asFloat(); }
    mk::Currency asCurrency() const { return value().asCurrency(); }
    std::string asString() const { return value().asString(); }
    mk::DateTime asDateTime() const { return value().asDateTime(); }
    void setValue(Value v);
    Field& operator=(Value v) { setValue(std::move(v)); return *this; }
    // ds["A"] = other["B"] copies the value (it does not rebind the field)
    Field& operator=(const Field& o) { setValue(o.value()); return *this; }
    Field(const Field&) = default;
    void clear() { setValue(Value()); }

private:
    Dataset* ds_;
    int index_;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;    // text fields: the field starts with the value
};

class Dataset {
public:
    using Event = std::function<void(Dataset&)>;

    explicit Dataset(Connection& connection, std::string name = {});
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const std::string& name() const { return name_; }
    Connection& connection() { return *conn_; }

    // ---- statement
    void setSql(std::string sql);                 // replaces the whole text; closes the dataset
    const std::string& sql() const { return sql_; }
    Params& params() { return params_; }
    void setParam(const std::string& name, Value v) { params_.set(name, std::move(v)); }
    Value param(const std::string& name) const;
    // Table that posts write to when the select reads several tables (otherwise found by itself).
    void setUpdateTable(const std::string& table);
    const std::string& updateTable() const { return baseTable_; }   // the table found at open
    void setReadOnly(bool readOnly);
    bool readOnly() const;                        // true also when the rows cannot be told apart
    void setCheckRequired(bool check) { checkRequired_ = check; }
    // Handler for this dataset's errors in place of the connection's.
    void setErrorHandler(ErrorHandler h) { handler_ = std::move(h); }
    // A result of more than afterRows rows keeps only its keys and reads pages of pageRows rows.
    void setPaging(int afterRows, int pageRows = kPageRows);
    bool paged() const { return paged_; }
    static constexpr int kPagingAfter = 20000;
    static constexpr int kPageRows = 200;

    // ---- events
    Event beforeOpen, afterOpen, beforeClose;
    Event beforeInsert, onNewRecord, afterInsert;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event afterScroll;
    Event onCalcFields;                           // sets the calculated fields of the current row

    void addCalcField(const std::string& name);   // before open
    void setDefault(const std::string& field, Value v);   // set on every new row before onNewRecord

    // Detail dataset: its parameters named like the given master fields follow the master's
    // current row; it is opened again whenever the master moves, opens, posts or inserts.
    void setMaster(Dataset* master, std::vector<std::string> fields);
    Dataset* master() const { return master_; }
    const std::vector<std::string>& masterFields() const { return masterFields_; }
    const std::vector<Dataset*>& details() const { return details_; }

    // ---- opening
    // false when the select failed and the error handler took it (the dataset is then open and empty).
    bool open();
    void close();
    bool active() const { return state_ != DatasetState::Inactive; }
    void requireActive() const;                   // throws mk::Error on a closed dataset
    bool refresh();                               // opens again, keeping the current row when it still exists
    int64_t execute();                            // a statement without rows: rows affected; -1 failed, handled

    // ---- navigation
    DatasetState state() const { return state_; }
    bool isEmpty() const { return count() == 0; }
    int recordCount() const { return count(); }
    int recNo() const { return count() == 0 ? 0 : cur_ + 1; }
    void setRecNo(int recNo);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool locate(const std::string& field, const Value& value, LocateOptions options = {});
    bool locate(const std::vector<std::pair<std::string, Value>>& fields, LocateOptions options = {});
    // Value of resultField in the first stored row whose keyField equals key (numbers by value),
    // without moving the cursor; null when there is none (lookup fields).
    Value lookupValue(const std::string& keyField, const Value& key, const std::string& resultField) const;

    // Value of a field in the stored row recNo (from 1), without moving the cursor; null when out of
    // range. The reference holds until the next call.
    const Value& rowValue(int recNo, int fieldIndex) const;

    // ---- fields (names without regard to case)
    int fieldCount() const { return nVisible_ + nCalc_; }
    const std::string& fieldName(int index) const { return cols_[size_t(index)].name; }
    int fieldIndex(const std::string& name) const;     // -1 when missing
    bool hasField(const std::string& name) const { return fieldIndex(name) >= 0; }
    Field fieldByName(const std::string& name);        // throws mk::Error when missing
    Field operator[](const std::string& name) { return fieldByName(name); }
    const Value& value(const std::string& name) const; // throws mk::Error when missing
    void setValue(const std::string& name, Value v);   // only while editing or inserting
    bool modified() const;
    bool fieldChanged(const std::string& name) const;

    // ---- editing; each post and delete is committed at once
    void edit();
    void append();
    void insert() { append(); }
    bool post();            // false when the write failed and the error handler took it (the change is dropped)
    void cancel();
    bool deleteRecord();    // false when the delete failed and the error handler took it
    void checkBrowseMode(); // posts a pending change (cancels an untouched one)

    // used by Field
    const Value& valueAt(int index) const;
    void setValueAt(int index, Value v);

private:
    struct Col {
        std::string name;
        Column meta;
        std::string baseField;   // column of the base table written by posts ("" for others)
        bool hidden = false;     // key read for posts, not seen by callers
        bool calc = false;
    };
    struct Plan {
        bool built = false;
        std::string sql;         // the select actually run (with hidden key columns)
        std::string baseTable;
        std::vector<std::string> keyFields;
        bool allColumnsKey = false;   // table without primary key: rows told apart by every column
        bool writable = false;
        bool pageChecked = false;
        std::string pageSql;     // the select of a page of rows by key ("" when it cannot be had)
    };

    void buildPlan();
    // ---- row store
    int count() const { return paged_ ? int(keys_.size()) : int(rows_.size()); }
    void clearRows();
    void setColumns(const std::vector<Column>& columns);
    void widen(const std::vector<Value>& selected, std::vector<Value>& row) const;
    bool pageable();
    void startPaging();
    void loadPage(int r);
    const std::string& packedRow(int r) const;
    const std::vector<Value>& rowAt(int r) const;      // decoded; holds until another row is decoded
    Value fieldAt(int r, int index) const;
    void storeRow(int r, const std::vector<Value>& row);
    void insertRow(int r, const std::vector<Value>& row);
    void eraseRow(int r);
    int findKey(const Value& key) const;                // paged: row of a key, -1 when missing
    void reportError(const DbError& e);
    bool hasHandler() const;
    void requireEditing() const;
    void requireWritable() const;
    void resetCursor();
    void scrolled();
    void calcRow(std::vector<Value>& row);
    void dropChange();
    std::vector<std::pair<std::string, Value>> keyOf(const std::vector<Value>& row) const;
    std::string whereClause(const std::vector<Value>& row, Params& p) const;
    void applyReturned(const Rows& r, std::vector<Value>& row) const;
    void checkRequiredFields() const;
    void masterChanged();
    void addDetail(Dataset* d);
    void removeDetail(Dataset* d);

    Connection* conn_;
    std::string name_;
    std::string sql_;
    Params params_;
    std::string updateTable_;
    bool readOnly_ = false;
    bool checkRequired_ = true;
    ErrorHandler handler_;
    std::vector<std::string> calcNames_;
    std::vector<std::pair<std::string, Value>> defaults_;
    Dataset* master_ = nullptr;
    std::vector<std::string> masterFields_;
    std::vector<Dataset*> details_;

    Plan plan_;
    std::string baseTable_;
    std::vector<Col> cols_;
    int nVisible_ = 0, nCalc_ = 0;
    std::vector<std::string> rows_;          // packed rows (none while paged)
    mutable std::vector<Value> decoded_;     // the row last decoded ...
    mutable int decodedRow_ = -1;            // ... and its number (from 0)
    mutable Value peek_;                     // rowValue's answer
    int pagingAfter_ = kPagingAfter, pageRows_ = kPageRows;
    bool paged_ = false;
    int keyCol_ = -1;                        // paged: the key column
    std::vector<int64_t> keys_;              // paged: the key of each row
    mutable std::unordered_map<int64_t, int> keyRows_;   // paged: row of each key, made when first asked
    int pageStart_ = -1;                     // paged: first row of the page held
    int pageRead_ = 0;                       // paged: rows the last read asked for
    std::vector<std::string> page_;
    int cur_ = 0;
    bool eof_ = true, bof_ = true;
    DatasetState state_ = DatasetState::Inactive;
    std::vector<Value> buf_;
    std::vector<bool> changed_;
    bool calculating_ = false;
    int insertAt_ = 0;
};

// The detail datasets of a master taken off it while a walk moves the master, so that they are not
// opened again at every row. link() and unlink() put one back or take it off again during the walk.
// At the end all are linked again, and those taken off while open are opened on the master's row.
class DetailsUnlinked {
public:
    explicit DetailsUnlinked(Dataset& master);
    ~DetailsUnlinked();
    DetailsUnlinked(const DetailsUnlinked&) = delete;
    DetailsUnlinked& operator=(const DetailsUnlinked&) = delete;
    void link(Dataset& detail);     // linked again and opened on the master's current row
    void unlink(Dataset& detail);

private:
    struct Entry {
        Dataset* ds;
        std::vector<std::string> fields;
        bool linked = false;
        bool reopen = false;
    };
    Dataset& master_;
    std::vector<Entry> entries_;
};

}  // namespace mk
