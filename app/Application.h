#pragma once
// The application object: an exception that escapes any event handler (a button that does not
// guard its own action, a timer, a menu entry) ends that handler with the standard error box and
// the program goes on. Qt's own texts (file dialogs, calendars, standard buttons) are in
// Brazilian Portuguese whatever the machine's locale.
#include <QApplication>

namespace mk::app {

// Loads Qt's Brazilian Portuguese translations into app and makes pt_BR the widgets' locale.
// false when the translations are not installed (the texts then stay in English).
bool usarPortugues(QCoreApplication& app);

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace mk::app
