/*
 * Keeps each row as one packed string and unpacks a single cell on request. Cell reads pass the
 * column count given to open() to packed::at, so each row must be packed with as many values as
 * there are column names.
 */
#include "tools/PreviewList.h"

#include "db/PackedRow.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

void PreviewList::open(std::vector<std::string> columns, std::vector<std::string> packedRows) {
    columns_ = std::move(columns);
    rows_ = std::move(packedRows);
    active_ = true;
    current_ = 0;
    if (onChanged) onChanged();
}

// columns_ is kept, so columnIndex() still answers on a closed list.
void PreviewList::close() {
    active_ = false;
    rows_.clear();
    current_ = 0;
    if (onChanged) onChanged();
}

int PreviewList::columnIndex(const std::string& name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (equalsIgnoreCase(columns_[i], name)) return int(i);
    return -1;
}

// The caller must pass a row from 0 to rowCount() - 1.
Value PreviewList::value(int row, int column) const {
    return packed::at(rows_[size_t(row)], columns_.size(), size_t(column));
}

Value PreviewList::value(int row, const std::string& column) const {
    const int c = columnIndex(column);
    if (c < 0) throw Error("Campo '" + column + W("' não encontrado"));
    return value(row, c);
}

std::string PreviewList::text(int row, int column) const {
    const Value v = value(row, column);
    if (v.isNull()) return {};
    return v.asString();
}

std::string PreviewList::line(int row) const {
    std::string out;
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (c) out += '\t';
        out += text(row, int(c));
    }
    return out;
}

void PreviewList::setCurrent(int row) {
    if (!active_) erroListaFechada();
    // A row out of range goes to the nearest end: with 10 rows, 12 becomes 9 and -1 becomes 0. An
    // empty list gives 0.
    if (row < 0 || row >= rowCount()) row = rows_.empty() ? 0 : (row < 0 ? 0 : rowCount() - 1);
    current_ = row;
}

}  // namespace mk
