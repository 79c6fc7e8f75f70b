/*
 * Declares the window that starts the migration and shows its log, keeping the tool type out of
 * the including files.
 */
#pragma once
// TfrmMigrarAssinantes: "Migrar Assinantes com Atendimentos".
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QPushButton;

namespace mk {
class MigrarAssinantes;
}

namespace mk::app {

class LogMemo;

class TfrmMigrarAssinantes : public TmstMaster {
    Q_OBJECT
public:
    TfrmMigrarAssinantes(QWidget* owner, AppContext& context);
    ~TfrmMigrarAssinantes() override;

    QPushButton* Button1;
    LogMemo* memSaida;

    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Declared before tool_, so it is destroyed after the tool that was given it.
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::MigrarAssinantes> tool_;
};

}  // namespace mk::app
