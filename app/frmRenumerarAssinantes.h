#pragma once
// TfrmRenumerarAssinantes: "Renumerar Assinantes e Contratos" (open the list, stage, commit).
#include "app/frmRenumeracao.h"

namespace mk {
class RenumerarAssinantes;
}

namespace mk::app {

class TfrmRenumerarAssinantes : public TfrmRenumeracao {
    Q_OBJECT
public:
    TfrmRenumerarAssinantes(QWidget* owner, AppContext& context);

    mk::RenumerarAssinantes& tool() { return *tool_; }

    void btnAbrirClick();
    void btnRenumerarClick();
    void Button1Click();

private:
    mk::RenumerarAssinantes* tool_;
};

}  // namespace mk::app
