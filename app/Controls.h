#pragma once
// Controls of the tool windows: grid over rows, memos, date picker, lookup combo, progress bar,
// file dialogs. Texts given to and read from them are Windows-1252.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>

#include "db/Value.h"
#include "util/DateTime.h"

namespace mk::app {

// Rows and columns of text a grid shows (a dataset, a query result, a list in memory).
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual std::string columnTitle(int column) const = 0;
    virtual std::string cell(int row, int column) const = 0;
    virtual bool editable(int /*column*/) const { return false; }
    // Tool tip of a cell: by default its whole text (a column may be narrower than it).
    virtual std::string toolTip(int row, int column) const { return cell(row, column); }
    // Stores an edited cell; false refuses the change.
    virtual bool setCell(int /*row*/, int /*column*/, const std::string& /*text*/) { return false; }
};

// Rows held in memory.
class VectorRows : public RowSource {
public:
    VectorRows() = default;
    VectorRows(std::vector<std::string> titles, std::vector<std::vector<std::string>> rows)
        : titles_(std::move(titles)), rows_(std::move(rows)) {}
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int columnCount() const override { return static_cast<int>(titles_.size()); }
    std::string columnTitle(int column) const override { return titles_.at(column); }
    std::string cell(int row, int column) const override;
    std::string toolTip(int row, int column) const override;
    std::vector<std::vector<std::string>>& rows() { return rows_; }
    // Tool tips of the cells, row by row; a missing or empty one is the cell's text.
    std::vector<std::vector<std::string>>& tips() { return tips_; }
    std::vector<std::string>& titles() { return titles_; }

private:
    std::vector<std::string> titles_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::vector<std::string>> tips_;
};

// Rows read through functions (adapts any dataset without depending on it).
class FunctionRows : public RowSource {
public:
    std::function<int()> rows;
    std::vector<std::string> titles;
    std::function<std::string(int row, int column)> text;
    int rowCount() const override { return rows ? rows() : 0; }
    int columnCount() const override { return static_cast<int>(titles.size()); }
    std::string columnTitle(int column) const override { return titles.at(column); }
    std::string cell(int row, int column) const override { return text ? text(row, column) : std::string(); }
};

class RowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowTableModel(std::shared_ptr<RowSource> source, QObject* parent = nullptr);
    void setSource(std::shared_ptr<RowSource> source);
    RowSource* source() const { return source_.get(); }
    // Reads the source again (after it changed).
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::shared_ptr<RowSource> source_;
};

// Data grid: keeps its own keys in a tool window (Enter and Escape included).
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    void setSource(std::shared_ptr<RowSource> source);
    RowTableModel* rowModel() const { return model_; }
    void reload();
    // Columns as wide as their visible texts (dates and times readable), none wider than a third
    // of the grid; with stretchLast the last column takes the room left.
    void fitColumns(bool stretchLast = false);
    int currentRow() const;              // -1 without rows
    void setCurrentRow(int row);

private:
    RowTableModel* model_;
};

// Plain multi-line text box of the tool windows' logs (fixed-pitch font, vertical scroll bar).
// Enter and Escape keep their window meaning in it.
class LogMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogMemo(QWidget* parent = nullptr);
    void addLine(const std::string& w1252);
    std::vector<std::string> lines() const;
    void clearLines() { clear(); }
};

// Data-aware memo: keeps its own keys in a tool window.
class DataMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

// Data-aware rich-text editor: keeps its own keys in a tool window.
class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;
};

// Date picker shown as dd/mm/yyyy; a year typed with two digits reads with epoch 1950
// (50-99 -> 1950-1999, 00-49 -> 2000-2049).
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    mk::DateTime dateValue() const;               // the date at 00:00:00
    void setDateValue(const mk::DateTime& d);

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// Combo over a list of (key, text) pairs, as the lookup combos of the tool windows.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);
    void setItems(const std::vector<std::pair<std::string, std::string>>& keyAndText);
    std::string currentKey() const;               // empty without a selection
    bool setCurrentKey(const std::string& key);
};

// Progress bar with the "0.00%" text.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void setProgress(long long done, long long total);
    QString text() const override;

private:
    double fraction_ = 0;
};

// Text of a grid cell: a money column (named VL_...) with two decimals ("69,90", "1234,50"); anything else as
// the value writes itself.
std::string textoCelula(const std::string& coluna, const mk::Value& valor);

// Fixed-pitch font of the log memos.
QFont fixedFont();

// Button of a tool window: named, never the default button (Enter moves between fields).
QPushButton* botao(QWidget* pai, const char* nome, const QString& texto);

// File dialogs. filter in Qt form ("Planilhas (*.xls);;Todos (*)"); the result is the path as the
// file system takes it (empty when cancelled).
std::string openFileDialog(QWidget* parent, const std::string& caption, const std::string& filter,
                           const std::string& startDir = {});
std::string saveFileDialog(QWidget* parent, const std::string& caption, const std::string& filter,
                           const std::string& startDir = {});
std::string folderDialog(QWidget* parent, const std::string& caption, const std::string& startDir = {});

}  // namespace mk::app
