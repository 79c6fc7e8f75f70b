/*
 * Prepares the Qt application and shields its event loop from exceptions. The constructor sets the
 * name, then locale and translations, then the version; afterwards each event passes through
 * notify, which turns an escaping exception into an error box or an exit.
 */
#include "app/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/FrontEndQt.h"
#include "app/Guard.h"
#include "db/AppVerInfo.h"
#include "db/FrontEnd.h"

namespace mk::app {

bool usarPortugues(QCoreApplication& app) {
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(ptBR);
    bool carregou = false;
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* nome : {"qtbase", "qt"}) {
        // Owned by app once loaded; a failed attempt is deleted at once.
        auto* t = new QTranslator(&app);
        if (t->load(ptBR, QString::fromLatin1(nome), QStringLiteral("_"), pasta)) {
            app.installTranslator(t);
            carregou = true;
            break;   // "qt" only gathers the modules; qtbase holds the widgets' texts
        }
        delete t;
    }
    return carregou;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(applicationTitle());
    usarPortugues(*this);
    setApplicationVersion(QString::fromStdString(mk::TAppVerInfo().FileVersion()));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const mk::ProgramEnded& e) {
        // This is QCoreApplication::exit: it asks the event loop to stop with that code and
        // returns here.
        exit(e.exitCode);
    } catch (const std::exception& e) {
        showErrorBox(e);
    } catch (...) {
        showErrorBox(std::runtime_error("Erro desconhecido."));
    }
    return false;
}

}  // namespace mk::app
