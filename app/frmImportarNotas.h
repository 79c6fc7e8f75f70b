#pragma once
// TfrmImportarNotas: "Importar Notas" from an old-layout master file and its item file.
#include <functional>
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QPushButton;

namespace mk {
class ImportarNotas;
}

namespace mk::app {

class LogMemo;

class TfrmImportarNotas : public TmstMaster {
    Q_OBJECT
public:
    TfrmImportarNotas(QWidget* owner, AppContext& context);
    ~TfrmImportarNotas() override;

    QPushButton* Button1;   // hidden, does nothing
    QPushButton* Button2;
    LogMemo* memSaida;
    // The two file dialogs (master first); tests put their own in place.
    std::function<std::string()> OpenDialog_M, OpenDialog_I;

    void Button2Click();
    mk::ImportarNotas& tool() { return *tool_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::ImportarNotas> tool_;
};

}  // namespace mk::app
