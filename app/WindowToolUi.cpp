#include "app/WindowToolUi.h"

#include <QApplication>
#include <QLabel>

#include "app/Controls.h"
#include "app/FrontEndQt.h"
#include "app/QtText.h"
#include "app/mstMaster.h"

namespace mk::app {

WindowToolUi::WindowToolUi(TmstMaster& window, LogMemo* log, ProgressBar* bar)
    : window_(&window), log_(log), bar_(bar) {}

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

}  // namespace mk::app
