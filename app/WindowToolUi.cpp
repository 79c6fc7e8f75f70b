/*
 * Carries a tool's output to its window and the user's cancel request back to the tool. The
 * widgets are held in QPointers, which turn null when a widget is destroyed, so calls check them
 * before use. Cancelling in the progress dialog is passed on to the window, where cancelado()
 * reads it.
 */
#include "app/WindowToolUi.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>

#include "app/Controls.h"
#include "app/FrontEndQt.h"
#include "app/QtText.h"
#include "app/mstMaster.h"

namespace mk::app {

WindowToolUi::WindowToolUi(TmstMaster& window, LogMemo* log, ProgressBar* bar)
    : window_(&window), log_(log), bar_(bar) {
    // The first ToolUi registered with the window stays; a later one works without replacing it,
    // and the destructor clears the entry just for its own object.
    if (!window.toolUi()) window.setToolUi(this);
}

WindowToolUi::~WindowToolUi() {
    if (window_ && window_->toolUi() == this) window_->setToolUi(nullptr);
}

void WindowToolUi::setStatusLabel(QLabel* label) {
    statusLabel_ = label;
}

void WindowToolUi::status(const std::string& text) {
    if (statusLabel_) statusLabel_->setText(toQ(text));
    else if (window_) window_->setStatus(text);
}

void WindowToolUi::progress(const std::string& text, long position, long total) {
    status(text);
    if (bar_) bar_->setProgress(position, total);
}

void WindowToolUi::log(const std::string& line) {
    if (log_) log_->addLine(line);
}

bool WindowToolUi::confirm(const std::string& question) {
    QtFrontEnd fe;
    return fe.askYesNo(question);
}

void WindowToolUi::message(mk::BoxKind kind, const std::string& text) {
    QtFrontEnd fe;
    fe.showMessage(kind, text);
}

void WindowToolUi::repaint() {
    QCoreApplication::processEvents();
}

void WindowToolUi::busy(bool on) {
    if (on) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

void WindowToolUi::progressOpen(const std::string& title, long total) {
    progressClose();
    auto* d = new QProgressDialog(window_);
    d->setObjectName("dlgProgresso");
    d->setWindowTitle(toQ(title));
    d->setCancelButtonText(QStringLiteral("Cancelar"));
    d->setWindowModality(Qt::WindowModal);
    // Without these two settings the dialog would reset and hide itself on reaching its maximum,
    // before progressClose().
    d->setAutoClose(false);
    d->setAutoReset(false);
    d->setMinimumDuration(0);
    // A range of 0 to 0 would show Qt's busy indicator, so a total of 0 becomes 0 to 1.
    d->setRange(0, int(std::max(total, 1L)));
    d->setValue(0);
    d->setLabelText(QString("0 de %1").arg(total));
    d->show();
    progressDialog_ = d;
    QCoreApplication::processEvents();
}

bool WindowToolUi::progressStep(long done, long total) {
    if (!progressDialog_) {
        // With no dialog open the step just lets events through and reports that work may go on.
        repaint();
        return true;
    }
    progressDialog_->setMaximum(int(std::max(total, 1L)));
    // The bar is capped but the label is not: 12 of 10 sets the bar to 10 and shows "12 de 10".
    progressDialog_->setValue(int(std::min(done, total)));
    progressDialog_->setLabelText(QString("%1 de %2").arg(done).arg(total));
    QCoreApplication::processEvents();
    // Processing events may have destroyed the dialog or the window, hence the repeated checks. A
    // dialog that is gone gives false, like a cancelled one.
    if (progressDialog_ && progressDialog_->wasCanceled() && window_) window_->pedirCancelamento();
    return progressDialog_ && !progressDialog_->wasCanceled();
}

bool WindowToolUi::cancelado() {
    if (progressDialog_ && progressDialog_->wasCanceled() && window_) window_->pedirCancelamento();
    return window_ && window_->cancelamentoPedido();
}

void WindowToolUi::parou() {
    if (window_) window_->marcarParada();
}

QProgressDialog* WindowToolUi::progressDialog() const { return progressDialog_; }

void WindowToolUi::progressClose() {
    delete progressDialog_.data();
    progressDialog_ = nullptr;
}

}  // namespace mk::app
