/*
 * Implements the widgets the tool windows are built from. Grid text flows from a RowSource through
 * RowTableModel to DataGrid, and an edit goes back through setData to setCell. The model keeps no
 * copy of the rows, so whoever changes a source directly has to call reload. Widget texts cross
 * through toQ and fromQ, while paths from the file dialogs use the file system's encoding. The
 * date picker adds two-digit years by expanding the text before QDateEdit parses it.
 */
#include "app/Controls.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>

#include "app/QtText.h"
#include "util/Currency.h"

namespace mk::app {

// ---- grid -------------------------------------------------------------------------------------

std::string VectorRows::cell(int row, int column) const {
    // A row past the end throws through at(), while a row shorter than the titles reads as empty
    // cells.
    const auto& r = rows_.at(row);
    return column < static_cast<int>(r.size()) ? r[column] : std::string();
}

std::string VectorRows::toolTip(int row, int column) const {
    // tips_ may have fewer rows or columns than the data, so both sizes are checked before the
    // entry is read.
    if (row < static_cast<int>(tips_.size()) && column < static_cast<int>(tips_[size_t(row)].size()) &&
        !tips_[size_t(row)][size_t(column)].empty())
        return tips_[size_t(row)][size_t(column)];
    return cell(row, column);
}

std::string textoCelula(const std::string& coluna, const mk::Value& valor) {
    // The size test protects the three index reads and asks for something after the prefix:
    // "vl_total" counts as money, "VL_" alone does not.
    const bool dinheiro = coluna.size() > 3 && (coluna[0] == 'V' || coluna[0] == 'v') &&
                          (coluna[1] == 'L' || coluna[1] == 'l') && coluna[2] == '_';
    if (dinheiro && !valor.isNull()) {
        // Only numeric kinds are converted; a text value in a money column drops to asString
        // below, as a null does.
        switch (valor.kind()) {
        case mk::Value::Kind::Currency:
        case mk::Value::Kind::Float:
        case mk::Value::Kind::Integer: return mk::formatFixed(valor.asCurrency(), 2);
        default: break;
        }
    }
    return valor.asString();
}

RowTableModel::RowTableModel(std::shared_ptr<RowSource> source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)) {}

void RowTableModel::setSource(std::shared_ptr<RowSource> source) {
    // The reset must bracket the swap: views discard their indexes to the old rows, and with them
    // the current cell and selection.
    beginResetModel();
    source_ = std::move(source);
    endResetModel();
}

void RowTableModel::reload() {
    // An empty reset is enough, because the rows already changed inside the source and views ask
    // for counts and cells again.
    beginResetModel();
    endResetModel();
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell, and a table's cells have none.
    return parent.isValid() || !source_ ? 0 : source_->rowCount();
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !source_ ? 0 : source_->columnCount();
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    if (!source_ || !index.isValid()) return {};
    if (role == Qt::ToolTipRole) {
        const std::string tip = source_->toolTip(index.row(), index.column());
        return tip.empty() ? QVariant() : QVariant(toQ(tip));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // The edit role gets the same text as the display role, so an editor opens with what the cell
    // shows.
    return toQ(source_->cell(index.row(), index.column()));
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !source_) return {};
    if (orientation == Qt::Horizontal) return toQ(source_->columnTitle(section));
    return section + 1;
}

Qt::ItemFlags RowTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (source_ && index.isValid() && source_->editable(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool RowTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!source_ || !index.isValid() || role != Qt::EditRole) return false;
    // A refusal by the source ends here without a signal, and the cell goes on showing the
    // source's value.
    if (!source_->setCell(index.row(), index.column(), fromQ(value.toString()))) return false;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

// The model is a child of the grid, which deletes it; until setSource is called it reports no rows
// or columns.
DataGrid::DataGrid(QWidget* parent) : QTableView(parent), model_(new RowTableModel(nullptr, this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
}

void DataGrid::setSource(std::shared_ptr<RowSource> source) {
    model_->setSource(std::move(source));
    fitColumns(horizontalHeader()->stretchLastSection());
    if (model_->rowCount() > 0) setCurrentRow(0);
}

void DataGrid::reload() {
    // The row has to be read before the reset, which clears the current index. It is then clamped
    // to the new size: row 7 of a list cut to five rows becomes 4, and -1 becomes 0.
    const int row = currentRow();
    model_->reload();
    fitColumns(horizontalHeader()->stretchLastSection());
    if (model_->rowCount() > 0) setCurrentRow(std::clamp(row, 0, model_->rowCount() - 1));
}

void DataGrid::fitColumns(bool stretchLast) {
    // A viewport 900 pixels wide caps columns at 300; one of 300 caps them at 120, not 100.
    // Stretching comes after the loop, so the last column may exceed the cap.
    const int limite = std::max(120, viewport()->width() / 3);
    for (int c = 0; c < model_->columnCount(); ++c) {
        resizeColumnToContents(c);
        if (columnWidth(c) > limite) setColumnWidth(c, limite);
    }
    horizontalHeader()->setStretchLastSection(stretchLast);
}

int DataGrid::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row) {
    // Keeps the current column while changing rows; without a current cell the column is -1 and
    // becomes 0.
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model_->index(row, column));
}

// ---- memos ------------------------------------------------------------------------------------

QPushButton* botao(QWidget* pai, const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

QFont fixedFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    return f;
}

LogMemo::LogMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(fixedFont());
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
}

void LogMemo::addLine(const std::string& w1252) {
    appendPlainText(toQ(w1252));
    // Jumps to the newest line at each call, even if the user had scrolled up.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

std::vector<std::string> LogMemo::lines() const {
    std::vector<std::string> out;
    const QString text = toPlainText();
    // Splitting an empty text would give one empty line, so an empty memo returns no lines
    // instead.
    if (text.isEmpty()) return out;
    for (const QString& line : text.split(QChar('\n'))) out.push_back(fromQ(line));
    return out;
}

// ---- date picker ------------------------------------------------------------------------------

namespace {

const QRegularExpression& twoDigitYear() {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2})\\s*$"));
    return re;
}

// "5/3/09" -> "05/03/2009"; anything else unchanged.
// A complete "dd/mm/yyyy" text naming a day that does not exist (31/02/2024).
bool impossibleDate(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    // The text is day, month, year and QDate takes the reverse, hence the captures from 3 down to
    // 1. 29/02/2024 passes as a real date. Text that is incomplete or in another form returns
    // false.
    const auto m = re.match(text);
    return m.hasMatch() && !QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()).isValid();
}

// Pads and expands without checking the day: "31/2/24" becomes "31/02/2024", which impossibleDate
// then recognises.
QString expandYear(const QString& text) {
    const auto m = twoDigitYear().match(text);
    if (!m.hasMatch()) return text;
    const int yy = m.captured(3).toInt();
    const int year = yy < 50 ? 2000 + yy : 1900 + yy;
    return QStringLiteral("%1/%2/%3")
        .arg(m.captured(1).toInt(), 2, 10, QChar('0'))
        .arg(m.captured(2).toInt(), 2, 10, QChar('0'))
        .arg(year, 4, 10, QChar('0'));
}

}  // namespace

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);   // an impossible date is not bent into another
    setDate(QDate::currentDate());
}

mk::DateTime DatePicker::dateValue() const {
    const QDate d = date();
    return mk::DateTime::ofDate(d.year(), d.month(), d.day());
}

void DatePicker::setDateValue(const mk::DateTime& d) {
    // A null value gives an invalid QDate, which setDate ignores, so the picker keeps the date it
    // had.
    setDate(d.isNull() ? QDate() : QDate(d.year, d.month, d.day));
}

QDateTime DatePicker::dateTimeFromText(const QString& text) const {
    return QDateEdit::dateTimeFromText(expandYear(text));
}

QValidator::State DatePicker::validate(QString& input, int& pos) const {
    // "01/02/20" may be a finished short date or the start of 2020, so it stays intermediate and
    // typing can go on.
    if (twoDigitYear().match(input).hasMatch()) return QValidator::Intermediate;
    if (impossibleDate(input)) return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void DatePicker::fixup(QString& input) const {
    const QString expanded = expandYear(input);
    if (expanded != input) {
        input = expanded;
        return;
    }
    if (impossibleDate(input)) return;   // left invalid: the previous date comes back
    QDateEdit::fixup(input);
}

// ---- lookup combo -----------------------------------------------------------------------------

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {}

void LookupCombo::setItems(const std::vector<std::pair<std::string, std::string>>& keyAndText) {
    clear();
    for (const auto& [key, text] : keyAndText) addItem(toQ(text), toQ(key));
    // QComboBox selects the first item added to an empty box; resetting to -1 leaves the choice to
    // the user or to setCurrentKey.
    setCurrentIndex(-1);
}

std::string LookupCombo::currentKey() const {
    return currentIndex() < 0 ? std::string() : fromQ(currentData().toString());
}

bool LookupCombo::setCurrentKey(const std::string& key) {
    // The first item with the key wins. An unknown key gives -1, which also clears the previous
    // selection.
    const int i = findData(toQ(key));
    setCurrentIndex(i);
    return i >= 0;
}

// ---- progress bar -----------------------------------------------------------------------------

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    // With 10000 steps the bar moves by hundredths of a percent: 1 of 3 sets it to 3333.
    setRange(0, 10000);
    setValue(0);
    setTextVisible(true);
}

void ProgressBar::setProgress(long long done, long long total) {
    // Set before setValue, because a repaint takes its text from fraction_. A total of zero counts
    // as no progress. Only the bar is clamped: 3 of 2 fills it, while the text formats 1.5.
    fraction_ = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    setValue(static_cast<int>(std::clamp(fraction_, 0.0, 1.0) * 10000.0));
}

QString ProgressBar::text() const {
    return toQ(mk::formatPercent(fraction_));
}

// ---- file dialogs -----------------------------------------------------------------------------

namespace {
std::string localPath(const QString& path) {
    // A cancelled dialog returns an empty path, passed on as an empty string. Other paths are
    // encoded for the file system, not as Windows-1252, so they can be opened as they are.
    return path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
}
QString startIn(const std::string& dir) {
    return dir.empty() ? QString() : QFile::decodeName(QByteArray::fromStdString(dir));
}
// A dialog without a caption of its own still gets a Portuguese title.
QString titulo(const std::string& caption, const char* padrao) {
    // The two sources differ in encoding: the built-in title is a UTF-8 literal, the caller's
    // caption goes through toQ.
    return caption.empty() ? QString::fromUtf8(padrao) : toQ(caption);
}
}  // namespace

std::string openFileDialog(QWidget* parent, const std::string& caption, const std::string& filter,
                           const std::string& startDir) {
    return localPath(QFileDialog::getOpenFileName(parent, titulo(caption, "Abrir arquivo"), startIn(startDir), toQ(filter)));
}

std::string saveFileDialog(QWidget* parent, const std::string& caption, const std::string& filter,
                           const std::string& startDir) {
    return localPath(QFileDialog::getSaveFileName(parent, titulo(caption, "Salvar arquivo"), startIn(startDir), toQ(filter)));
}

std::string folderDialog(QWidget* parent, const std::string& caption, const std::string& startDir) {
    return localPath(QFileDialog::getExistingDirectory(parent, titulo(caption, "Selecionar pasta"), startIn(startDir)));
}

}  // namespace mk::app
