/*
 * Declares the window with the two plan lists, the start button and the log, which owns the tool
 * that moves the contracts.
 */
#pragma once
// TfrmMudancaPlano: "Mudança de Plano" of every contract of one plan to another.
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QPushButton;

namespace mk {
class MudarPlano;
}

namespace mk::app {

class LogMemo;
class LookupCombo;

class TfrmMudancaPlano : public TmstMaster {
    Q_OBJECT
public:
    TfrmMudancaPlano(QWidget* owner, AppContext& context);
    ~TfrmMudancaPlano() override;

    QLabel* Label1;
    LookupCombo* edtPlanoOrigem;
    QLabel* Label2;
    LookupCombo* edtPlanoDestino;
    QPushButton* Button1;
    QLabel* Label4;
    LogMemo* memSaida;

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Must stay before tool_: members are destroyed in reverse order, and the tool is given this
    // object at construction.
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::MudarPlano> tool_;
};

}  // namespace mk::app
