/*
 * Declares a shared base window and two thin variants of it. The base holds the controls, the
 * click handler and the tool, and the variants differ in what they pass to its constructor.
 */
#pragma once
// The two billing-address windows over a range of subscriber identifiers:
// TfrmAjustarEnderecos ("Ajustar Endereços de Cobrança") and TfrmVerificarEnderecos ("Verificar Endereços").
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mk {
class EnderecosCobranca;
}

namespace mk::app {

class LogMemo;

class TfrmEnderecosBase : public TmstMaster {
    Q_OBJECT
public:
    ~TfrmEnderecosBase() override;

    QLabel* Label4;
    QLineEdit* edtCodigoInicial;
    QLabel* Label6;
    QLineEdit* edtCodigoFinal;
    QPushButton* Button1;
    QLabel* txtStatus;
    LogMemo* memSaida;

    void Button1Click();

protected:
    // Protected, so the window is created through a derived class that fixes the mode.
    TfrmEnderecosBase(QWidget* owner, AppContext& context, const QString& componentName, const QString& caption,
                      const QString& botao, bool ajustar);
    void closeEvent(QCloseEvent* event) override;

private:
    // Set once at construction; true corrects addresses, false verifies them.
    bool ajustar_;
    // Must outlive tool_, which is built on it, so it is declared first.
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::EnderecosCobranca> tool_;
};

class TfrmAjustarEnderecos : public TfrmEnderecosBase {
    Q_OBJECT
public:
    TfrmAjustarEnderecos(QWidget* owner, AppContext& context);
};

class TfrmVerificarEnderecos : public TfrmEnderecosBase {
    Q_OBJECT
public:
    TfrmVerificarEnderecos(QWidget* owner, AppContext& context);
};

}  // namespace mk::app
