#pragma once
// The application object: an exception that escapes any event handler (a button that does not
// guard its own action, a timer, a menu entry) ends that handler with the standard error box and
// the program goes on.
#include <QApplication>

namespace mk::app {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace mk::app
