/*
 * Gives the tool windows their common keyboard, sizing and step handling. The constructor puts a
 * filter on the whole application; eventFilter picks out the key presses meant for this window and
 * passes them to handleKey, which asks keepsKeys whether the focused control wants them. On the
 * first showing, setVisible settles flags and size before the window appears, and showEvent then
 * centres it. Button steps go through runStep, which holds the buttons disabled and sets the wait
 * cursor. That cursor belongs to the application, so it is cleared after a step, on closing and on
 * reactivation.
 */
#include "app/mstMaster.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/Guard.h"
#include "app/PerguntaBackup.h"
#include "db/SystemValues.h"

namespace mk::app {

namespace {

// Override cursors are stacked and one restore removes one level, so this loops until none is
// left, including cursors set elsewhere in the program.
void restoreCursor() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// An unset property converts to 0 with ok false, so an untagged widget does not count.
bool hasTagOne(const QWidget* w) {
    bool ok = false;
    return w->property("tag").toInt(&ok) == 1 && ok;
}

}  // namespace

bool keepsKeys(const QWidget* focused, const QWidget* window) {
    // The focus may sit in an inner part (the edit of a combo or date picker, a grid's cell editor).
    for (const QWidget* w = focused; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const DataMemo*>(w) ||
            qobject_cast<const QTextEdit*>(w))
            return true;
        const bool tagged = qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
                            qobject_cast<const QLineEdit*>(w);
        // An untagged match does not end the walk: the inner edit of a combo is passed over, and
        // the tag on the combo above it decides.
        if (tagged && hasTagOne(w)) return true;
    }
    return false;
}

TmstMaster::TmstMaster(QWidget* owner, mk::SystemValues& values, const QString& componentName,
                       const QString& caption)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      values_(values) {
    setObjectName(componentName);
    setWindowTitle(caption);
    // Closing destroys the object, so a pointer to the window must not be used after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    body_->setMinimumSize(378, 179 - 22);
    layout->addWidget(body_);
    stbStatus_ = new QStatusBar(this);
    stbStatus_->setObjectName(QStringLiteral("stbStatus"));
    stbStatus_->setSizeGripEnabled(false);
    layout->addWidget(stbStatus_);

    values_.Formulario = fromQ(componentName);
    // An application-wide filter sees the events of other windows too, hidden tool windows
    // included; eventFilter has to turn those away itself.
    qApp->installEventFilter(this);
}

TmstMaster::~TmstMaster() {
    qApp->removeEventFilter(this);
}

void TmstMaster::setStatus(const std::string& w1252) {
    stbStatus_->showMessage(toQ(w1252));
}

std::string TmstMaster::status() const {
    return fromQ(stbStatus_->currentMessage());
}

// Pending clicks and keys are delivered as well as paints, so a step calling this can be
// re-entered; runStep disables its buttons beforehand for that reason.
void TmstMaster::repaintNow() {
    QCoreApplication::processEvents();
}

bool TmstMaster::runStep(std::initializer_list<QAbstractButton*> buttons, const std::function<void()>& step,
                         Passo passo) {
    // Only buttons that were enabled are kept, so one already disabled stays so afterwards.
    // QPointer becomes null if a button is destroyed during the step.
    std::vector<QPointer<QAbstractButton>> disabled;
    for (QAbstractButton* b : buttons) {
        if (b && b->isEnabled()) {
            b->setEnabled(false);
            disabled.emplace_back(b);
        }
    }
    struct Restore {
        std::vector<QPointer<QAbstractButton>>& buttons;
        ~Restore() {
            restoreCursor();
            for (auto& b : buttons)
                if (b) b->setEnabled(true);
        }
    } restore{disabled};
    return runGuarded(
        [&] {
            // Asked inside the guard, so an exception here skips the step, and before the wait
            // cursor is set, so the question appears with the normal pointer.
            if (passo == Passo::Grava) PerguntaBackup::antesDeGravar(this);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            step();
        },
        this);
}

bool TmstMaster::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != this || !isVisible()) return false;
    // Only the first delivery: to the focused control (or to the window when nothing has focus).
    QWidget* focused = focusWidget();
    // A key the focused control ignores travels up through its parents and passes this filter
    // again at each one; without this test one Enter could move the focus several times.
    const bool first = w == focused || (w == this && (!focused || focused == this));
    if (!first) return false;
    return handleKey(static_cast<QKeyEvent*>(event));
}

bool TmstMaster::handleKey(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    if (!enter && !escape) return false;
    // Shift is not tested, so Shift+Enter also moves forward.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (keepsKeys(focusWidget(), this)) return false;
    if (enter) {
        focusNextChild();
    } else {
        // Deletion on close is deferred by Qt to the event loop, so the object still exists when
        // this returns.
        close();
    }
    // Consuming the key keeps it from the control: Enter on a focused button moves on instead of
    // pressing it.
    return true;
}

void TmstMaster::keyPressEvent(QKeyEvent* event) {
    // No default or cancel button: keys the controls left unused end here.
    QWidget::keyPressEvent(event);
}

void TmstMaster::mostrarBackup(const std::string& path) {
    const QString caminho = QFile::decodeName(QByteArray::fromStdString(path));
    // Found by object name, so a second call updates the same label instead of adding another.
    auto* nota = stbStatus_->findChild<QLabel*>(QStringLiteral("lblBackup"));
    if (!nota) {
        nota = new QLabel(stbStatus_);
        nota->setObjectName(QStringLiteral("lblBackup"));
        stbStatus_->addPermanentWidget(nota);
    }
    // The whole path in the tool tip and the log; in the bar, cut in the middle when long.
    nota->setToolTip(u8("Backup do banco de dados gravado em %1").arg(caminho));
    nota->setText(nota->fontMetrics().elidedText(u8("Backup: %1").arg(caminho), Qt::ElideMiddle, 360));
    if (auto* log = findChild<LogMemo*>()) log->addLine(fromQ(nota->toolTip()));
}

// An available area of 1920x1040 gives 1904x1000; one smaller than the frame gives 0 rather than a
// negative size.
QSize TmstMaster::espacoUtil(const QRect& disponivel) {
    // Title bar and borders of a usual window manager.
    return (disponivel.size() - QSize(16, 40)).expandedTo(QSize(0, 0));
}

void TmstMaster::setVisible(bool visible) {
    // Must come before the window is shown, because changing window flags hides a visible window.
    // Done once, so a size chosen by the user survives hiding and showing again.
    if (visible && !ajustada_) {
        ajustada_ = true;
        ajustarTamanho();
    }
    QDialog::setVisible(visible);
}

void TmstMaster::ajustarTamanho() {
    // A grid, a list or a log of the window itself (not the list of a combo's or a date's popup).
    redimensionavel_ = false;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->window() != this) continue;
        if (qobject_cast<QAbstractItemView*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)) {
            redimensionavel_ = true;
            break;
        }
    }
    if (layout()) layout()->activate();
    QSize tamanho = sizeHint();
    // The screen limits the size first and the minimum is applied after, so the minimum wins. With
    // room for 1904x1000, a hint of 900x1200 becomes 900x1000, but a minimum height of 1100 would
    // raise it to 1100.
    if (QScreen* tela = screen()) tamanho = tamanho.boundedTo(espacoUtil(tela->availableGeometry()));
    tamanho = tamanho.expandedTo(minimumSizeHint());
    if (redimensionavel_) {
        setWindowFlag(Qt::WindowMaximizeButtonHint, true);
        setSizeGripEnabled(false);
        stbStatus_->setSizeGripEnabled(true);
        resize(tamanho);
    } else {
        // Fixed: the window follows its controls' size, as before.
        setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
        if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
}

void TmstMaster::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing centres, so a window the user has moved stays where it was put.
    if (!centred_) {
        centred_ = true;
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

void TmstMaster::closeEvent(QCloseEvent* event) {
    restoreCursor();
    QDialog::closeEvent(event);
}

void TmstMaster::changeEvent(QEvent* event) {
    // After a dialog opened by a step closes, this window becomes active again and the wait cursor
    // goes, even if the step is still running.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) restoreCursor();
    QDialog::changeEvent(event);
}

}  // namespace mk::app
