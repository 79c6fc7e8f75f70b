#pragma once
// TfrmBackup: "Fazer Backup do Banco de Dados" into a folder of this computer, with the progress
// lines, a progress bar and "Cancelar".
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mk {
class FazerBackup;
}

namespace mk::app {

class LogMemo;
class ProgressBar;

class TfrmBackup : public TmstMaster {
    Q_OBJECT
public:
    TfrmBackup(QWidget* owner, AppContext& context);
    ~TfrmBackup() override;

    QLabel* lblPasta;
    QLineEdit* edtPasta;
    QPushButton* btnPasta;
    QPushButton* btnIniciar;
    QPushButton* btnCancelar;
    LogMemo* memSaida;
    ProgressBar* pbProgresso;

    void btnPastaClick();
    void btnIniciarClick();
    void btnCancelarClick();

    // Runs the backup into the folder shown and returns the file written; throws when it failed
    // or was cancelled. "Cancelar" is enabled while it runs.
    std::string executar();
    // The backup asked for before a writing step: the window opens, runs it into the default
    // folder and closes. Throws when it failed or was cancelled.
    static void antesDeGravar(QWidget* owner, AppContext& context);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::FazerBackup> tool_;
};

}  // namespace mk::app
