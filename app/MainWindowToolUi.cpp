#include "app/MainWindowToolUi.h"

#include <QApplication>

#include "app/FrontEndQt.h"
#include "app/frmMarrowkite.h"

namespace mk::app {

MainWindowToolUi::~MainWindowToolUi() {
    while (busyDepth_ > 0) busy(false);
}

mk::FrontEnd& MainWindowToolUi::frontEnd() {
    static QtFrontEnd qt;
    return main_.context().frontEnd ? *main_.context().frontEnd : qt;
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
