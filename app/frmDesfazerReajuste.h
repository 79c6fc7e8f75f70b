/*
 * Declares the window that undoes a price adjustment, with its input controls public and its tool
 * private.
 */
#pragma once
// TfrmDesfazerReajuste: "Desfazer Reajuste" of one plan on one adjustment date.
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QPushButton;

namespace mk {
class DesfazerReajuste;
}

namespace mk::app {

class DatePicker;
class LogMemo;
class LookupCombo;

class TfrmDesfazerReajuste : public TmstMaster {
    Q_OBJECT
public:
    TfrmDesfazerReajuste(QWidget* owner, AppContext& context);
    // Defined where mk::DesfazerReajuste is complete, as unique_ptr requires.
    ~TfrmDesfazerReajuste() override;

    QLabel* Label6;
    LookupCombo* edtPlano;
    QLabel* Label8;
    DatePicker* edtData;
    QPushButton* Button1;
    LogMemo* memSaida;

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Declared before tool_, which is built on it: members are destroyed in reverse order, so the
    // tool goes first.
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::DesfazerReajuste> tool_;
};

}  // namespace mk::app
