/*
 * Runs handlers so that an exception becomes an error box and a false result instead of reaching
 * Qt's event loop.
 */
#include "app/Guard.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/FrontEndQt.h"
#include "app/QtText.h"
#include "db/FrontEnd.h"
#include "db/TextoErro.h"

namespace mk::app {

void showErrorBox(const std::exception& e, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, applicationTitle(), messageToQ(mk::textoDoErro(e)), QMessageBox::NoButton,
                    parent ? parent : boxParent());
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

bool runGuarded(const std::function<void()>& handler, QWidget* parent) {
    try {
        handler();
        return true;
    } catch (const mk::ProgramEnded&) {
        // This clause must stay first, or the catch-all below would swallow the end of the
        // program.
        throw;
    } catch (const std::exception& e) {
        showErrorBox(e, parent);
    } catch (...) {
        // Something thrown that is no std::exception has no message, so a fixed one is wrapped for
        // showErrorBox.
        showErrorBox(std::runtime_error("Erro desconhecido."), parent);
    }
    return false;
}

}  // namespace mk::app
