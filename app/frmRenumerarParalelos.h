#pragma once
// TfrmRenumerarParalelos: "Renumerar Assinantes Paralelos" (open the list, stage, commit).
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QPushButton;

namespace mk {
class RenumerarParalelos;
}

namespace mk::app {

class DataGrid;

class TfrmRenumerarParalelos : public TmstMaster {
    Q_OBJECT
public:
    TfrmRenumerarParalelos(QWidget* owner, AppContext& context);
    ~TfrmRenumerarParalelos() override;

    QLabel* Label1;
    QPushButton* btnAbrir;
    QPushButton* btnRenumerar;
    QPushButton* Button1;
    DataGrid* wwDBGrid1;

    mk::RenumerarParalelos& tool() { return *tool_; }

    void btnAbrirClick();
    void btnRenumerarClick();   // from the row selected in the grid
    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowToolUi ui_;
    std::unique_ptr<mk::RenumerarParalelos> tool_;
};

}  // namespace mk::app
