#pragma once
// TfrmRenumerarAssinantes: "Renumerar Assinantes e Contratos" (open the list, stage, commit).
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QPushButton;

namespace mk {
class PreviewList;
class RenumerarAssinantes;
}

namespace mk::app {

class DataGrid;

// Shows a preview list in a grid: the grid follows every opening of the list and starts on
// its first row.
void ligarLista(DataGrid* grid, mk::PreviewList& lista);
// Takes the grid's selected row as the list's current row (a step starts from it).
void linhaAtualDaGrade(DataGrid* grid, mk::PreviewList& lista);

class TfrmRenumerarAssinantes : public TmstMaster {
    Q_OBJECT
public:
    TfrmRenumerarAssinantes(QWidget* owner, AppContext& context);
    ~TfrmRenumerarAssinantes() override;

    QLabel* Label1;
    QPushButton* btnAbrir;
    QPushButton* btnRenumerar;
    QPushButton* Button1;
    DataGrid* wwDBGrid1;

    mk::RenumerarAssinantes& tool() { return *tool_; }

    void btnAbrirClick();
    void btnRenumerarClick();
    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    WindowToolUi ui_;
    std::unique_ptr<mk::RenumerarAssinantes> tool_;
};

}  // namespace mk::app
