#include "app/InicializarCableMenu.h"

#include <QApplication>

#include "app/FrontEndQt.h"
#include "app/PerguntaBackup.h"
#include "app/frmMarrowkite.h"
#include "data/Startup.h"
#include "tools/InicializarCable.h"
#include "util/Errors.h"

namespace mk::app {

namespace {

// The tool's front end in the main window: boxes through the program's front end, the hourglass.
class MainWindowUi : public mk::ToolUi {
public:
    explicit MainWindowUi(mk::FrontEnd& fe) : fe_(fe) {}
    void status(const std::string&) override {}
    void progress(const std::string&, long, long) override {}
    void log(const std::string&) override {}
    bool confirm(const std::string& question) override { return fe_.askYesNo(question); }
    void message(mk::BoxKind kind, const std::string& text) override { fe_.showMessage(kind, text); }
    void repaint() override {}
    void busy(bool on) override {
        if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    }

private:
    mk::FrontEnd& fe_;
};

}  // namespace

void Iniciarlizar1Click(TfrmMarrowkite& main) {
    AppContext& context = main.context();
    if (!context.startup) throw mk::Error("Sem banco de dados.");
    PerguntaBackup::antesDeGravar(&main);
    QtFrontEnd qt;
    MainWindowUi ui(context.frontEnd ? *context.frontEnd : static_cast<mk::FrontEnd&>(qt));
    mk::InicializarCable tool(mk::ToolContext{context.session(), ui}, context.startup->registro());
    tool.inicializar(main.verificarInicializacao());
}

}  // namespace mk::app
