#include "app/Application.h"

#include "app/FrontEndQt.h"
#include "app/Guard.h"
#include "db/AppVerInfo.h"
#include "db/FrontEnd.h"

namespace mk::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(applicationTitle());
    setApplicationVersion(QString::fromStdString(mk::TAppVerInfo().FileVersion()));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const mk::ProgramEnded& e) {
        exit(e.exitCode);
    } catch (const std::exception& e) {
        showErrorBox(e);
    } catch (...) {
        showErrorBox(std::runtime_error("Erro desconhecido."));
    }
    return false;
}

}  // namespace mk::app
