#include "app/MainWindowToolUi.h"

#include <QApplication>
#include <QLabel>

#include "app/Controls.h"
#include "app/FrontEndQt.h"
#include "app/QtText.h"
#include "app/frmMarrowkite.h"

namespace mk::app {

MainWindowToolUi::~MainWindowToolUi() {
    while (busyDepth_ > 0) busy(false);
    if (ProgressBar* bar = main_.progressBar()) bar->hide();
}

mk::FrontEnd& MainWindowToolUi::frontEnd() {
    static QtFrontEnd qt;
    return main_.context().frontEnd ? *main_.context().frontEnd : qt;
}

void MainWindowToolUi::status(const std::string& text) {
    if (QLabel* panel = main_.statusPanel(0)) {
        panel->setText(toQ(text));
        panel->setToolTip(toQ(text));
    }
}

void MainWindowToolUi::progress(const std::string& text, long position, long total) {
    status(text);
    if (ProgressBar* bar = main_.progressBar()) {
        bar->setProgress(position, total);
        bar->show();
    }
}

void MainWindowToolUi::repaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool MainWindowToolUi::confirm(const std::string& question) { return frontEnd().askYesNo(question); }

void MainWindowToolUi::message(mk::BoxKind kind, const std::string& text) { frontEnd().showMessage(kind, text); }

void MainWindowToolUi::busy(bool on) {
    if (on) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace mk::app
