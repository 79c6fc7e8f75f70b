/*
 * Declares the window that renumbers protocols over a date range, which owns its tool and the
 * adapter the tool talks through.
 */
#pragma once
// TfrmRenumerarProtocolos: "Renumerar Protocolos" over a date range.
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QPushButton;

namespace mk {
class RenumerarProtocolos;
}

namespace mk::app {

class DatePicker;
class LogMemo;
class ProgressBar;

class TfrmRenumerarProtocolos : public TmstMaster {
    Q_OBJECT
public:
    TfrmRenumerarProtocolos(QWidget* owner, AppContext& context);
    // Declared here and defined in the source file, where the tool's type is complete.
    ~TfrmRenumerarProtocolos() override;

    QLabel* Label4;
    DatePicker* edtDataInicial;
    QLabel* Label2;
    QLabel* Label5;
    DatePicker* edtDataFinal;
    QPushButton* Button1;
    LogMemo* memSaida;
    ProgressBar* pbProgresso;

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Declared before tool_ on purpose: members are destroyed in reverse order, so the tool goes
    // first and never holds a dead adapter.
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::RenumerarProtocolos> tool_;
};

}  // namespace mk::app
