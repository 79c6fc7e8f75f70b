#pragma once
// TfrmRenumerarNovosAssinantes: "Renumerar Novos Assinantes" (codes from a typed identifier on).
#include "app/frmRenumeracao.h"

class QLineEdit;

namespace mk {
class RenumerarNovosAssinantes;
}

namespace mk::app {

class TfrmRenumerarNovosAssinantes : public TfrmRenumeracao {
    Q_OBJECT
public:
    TfrmRenumerarNovosAssinantes(QWidget* owner, AppContext& context);

    QLabel* Label2;
    QLineEdit* edtID_CLIENTE;
    QLabel* Label3;
    QLineEdit* edtCD_CLIENTE;

    mk::RenumerarNovosAssinantes& tool() { return *tool_; }

    void btnAbrirClick();
    void btnRenumerarClick();   // from the row selected in the grid

private:
    mk::RenumerarNovosAssinantes* tool_;
};

}  // namespace mk::app
