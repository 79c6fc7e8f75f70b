/*
 * Declares the slip renumbering window, which owns its tool and the adapter that links the tool to
 * the window.
 */
#pragma once
// TfrmRenumerarUnibanco20: "Renumerar Boletos Unibanco 20".
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QPushButton;

namespace mk {
class RenumerarUnibanco20;
}

namespace mk::app {

class LogMemo;

class TfrmRenumerarUnibanco20 : public TmstMaster {
    Q_OBJECT
public:
    TfrmRenumerarUnibanco20(QWidget* owner, AppContext& context);
    ~TfrmRenumerarUnibanco20() override;

    QPushButton* Button1;
    LogMemo* memSaida;   // not written by the tool

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Must stay above tool_: the tool refers to this adapter, and reverse destruction order
    // removes the tool first.
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::RenumerarUnibanco20> tool_;
};

}  // namespace mk::app
