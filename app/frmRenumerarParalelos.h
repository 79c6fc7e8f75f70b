#pragma once
// TfrmRenumerarParalelos: "Renumerar Assinantes Paralelos" (open the list, stage, commit).
#include "app/frmRenumeracao.h"

namespace mk {
class RenumerarParalelos;
}

namespace mk::app {

class TfrmRenumerarParalelos : public TfrmRenumeracao {
    Q_OBJECT
public:
    TfrmRenumerarParalelos(QWidget* owner, AppContext& context);

    mk::RenumerarParalelos& tool() { return *tool_; }

    void btnAbrirClick();
    void btnRenumerarClick();   // from the row selected in the grid
    void Button1Click();

private:
    mk::RenumerarParalelos* tool_;
};

}  // namespace mk::app
