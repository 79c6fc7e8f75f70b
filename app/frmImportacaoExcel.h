#pragma once
// TfrmImportacaoExcel: rows of a workbook or a text file into the result set of a typed SELECT
// ("Importação Excel").
#include <functional>
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mk {
class ImportacaoExcel;
}

namespace mk::app {

class DataGrid;
class LogMemo;

class TfrmImportacaoExcel : public TmstMaster {
    Q_OBJECT
public:
    TfrmImportacaoExcel(QWidget* owner, AppContext& context);
    ~TfrmImportacaoExcel() override;

    QLabel* Label1;
    LogMemo* edtSql;
    QLabel* Label2;
    QLineEdit* edtChave;
    QCheckBox* chkAdicionar;
    QCheckBox* chkAtualizar;
    QPushButton* btnAbrir;
    QPushButton* btnExcel;
    QPushButton* btnTxt;
    DataGrid* wwDBGrid1;

    void btnAbrirClick();
    void btnExcelClick(bool texto);

    // The file dialog (replaced by the tests): takes the file type selected first.
    std::function<std::string(const std::string& tipo)> escolherArquivo;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void abrir();

    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::ImportacaoExcel> tool_;
    bool importando_ = false;
};

}  // namespace mk::app
