#pragma once
// Preview list of a renumbering tool: the rows read through the window's own connection,
// held in memory for the grid (packed, a few dozen bytes a row), with a current row that the user
// may move.
#include <functional>
#include <string>
#include <vector>

#include "db/Value.h"

namespace mk {

class PreviewList {
public:
    // rows packed by packed::pack, as the tool makes them
    void open(std::vector<std::string> columns, std::vector<std::string> packedRows);
    void close();
    bool active() const { return active_; }

    const std::vector<std::string>& columns() const { return columns_; }
    int columnIndex(const std::string& name) const;   // -1 when missing (name without case)
    int rowCount() const { return int(rows_.size()); }
    Value value(int row, int column) const;
    Value value(int row, const std::string& column) const;   // throws mk::Error when missing
    // Text shown in the grid: numbers and texts as they are, dates "dd/mm/yyyy[ hh:mm:ss]", null empty.
    std::string text(int row, int column) const;
    // Row as one line, the columns separated by tabs.
    std::string line(int row) const;

    // Current row, from 0; 0 right after opening. Moving it on a closed list is refused.
    int current() const { return current_; }
    void setCurrent(int row);

    // Called after the list opened, closed or had its rows replaced.
    std::function<void()> onChanged;

private:
    bool active_ = false;
    std::vector<std::string> columns_;
    std::vector<std::string> rows_;
    int current_ = 0;
};

}  // namespace mk
