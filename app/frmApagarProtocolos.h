/*
 * Declares a tool window whose widgets are public pointers, while the output adapter and the tool
 * it works with are private and owned by the window.
 */
#pragma once
// TfrmApagarProtocolos: "Apagar Protocolos", one protocol number at a time.
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mk {
class ApagarProtocolos;
}

namespace mk::app {

class LogMemo;

class TfrmApagarProtocolos : public TmstMaster {
    Q_OBJECT
public:
    TfrmApagarProtocolos(QWidget* owner, AppContext& context);
    // Defined out of line, because deleting tool_ needs the complete mk::ApagarProtocolos type.
    ~TfrmApagarProtocolos() override;

    QLabel* Label1;
    QLineEdit* edtProtocolo;
    QPushButton* Button1;
    LogMemo* memSaida;

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::ApagarProtocolos> tool_;
};

}  // namespace mk::app
