#pragma once
// Message boxes, questions and the end of the program as the Qt windows show them.
#include <functional>

#include <QString>

#include "db/FrontEnd.h"

class QWidget;

namespace mk::app {

// Application title "Marrowkite": the title of the plain box and of the standard error box.
QString applicationTitle();
// Title a box of this kind gets when the caller gives none.
QString defaultTitle(mk::BoxKind kind);
// Widget the boxes are shown over: the active modal window, else the active window.
QWidget* boxParent();

// "Confirmação" box with "&Sim" / "&Não"; true for Sim. Enter presses the default button; Escape
// and the close box answer Não.
bool perguntarSimNao(const std::string& text, const std::string& title, bool padraoSim);

// askYesNo asks for changes that cannot be undone: "Não" is the default button.
class QtFrontEnd : public mk::FrontEnd {
public:
    // terminate ends the process; by default it flushes the standard streams and exits at once.
    explicit QtFrontEnd(std::function<void(int)> terminate = {});

    void showMessage(mk::BoxKind kind, const std::string& text, const std::string& title = {}) override;
    bool askYesNo(const std::string& text, const std::string& title = "Confirma\xE7\xE3o") override;
    [[noreturn]] void endProgram(int exitCode) override;

private:
    std::function<void(int)> terminate_;
};

}  // namespace mk::app
