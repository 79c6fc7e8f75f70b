#pragma once
// TfrmRenumerarNovosAssinantes: "Renumerar Novos Assinantes" (codes from a typed identifier on).
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mk {
class RenumerarNovosAssinantes;
}

namespace mk::app {

class DataGrid;

class TfrmRenumerarNovosAssinantes : public TmstMaster {
    Q_OBJECT
public:
    TfrmRenumerarNovosAssinantes(QWidget* owner, AppContext& context);
    ~TfrmRenumerarNovosAssinantes() override;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* edtID_CLIENTE;
    QLabel* Label3;
    QLineEdit* edtCD_CLIENTE;
    QPushButton* btnAbrir;
    QPushButton* btnRenumerar;
    DataGrid* wwDBGrid1;

    mk::RenumerarNovosAssinantes& tool() { return *tool_; }

    void btnAbrirClick();
    void btnRenumerarClick();   // from the row selected in the grid

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowToolUi ui_;
    std::unique_ptr<mk::RenumerarNovosAssinantes> tool_;
};

}  // namespace mk::app
