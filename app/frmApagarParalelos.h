/*
 * Declares the window that owns both the tool and the ToolUi the tool reports to.
 */
#pragma once
// TfrmApagarParalelos: "Apagar Assinantes Base Paralela".
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QPushButton;

namespace mk {
class ApagarParalelos;
}

namespace mk::app {

class LogMemo;

class TfrmApagarParalelos : public TmstMaster {
    Q_OBJECT
public:
    TfrmApagarParalelos(QWidget* owner, AppContext& context);
    ~TfrmApagarParalelos() override;

    LogMemo* memSaida;
    QPushButton* Button1;

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Keep ui_ before tool_: members are destroyed in reverse order, so the tool goes before the
    // ToolUi it was given.
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::ApagarParalelos> tool_;
};

}  // namespace mk::app
