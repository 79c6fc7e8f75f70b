#pragma once
// TfrmImportarAtendimentos: service calls appended from a workbook ("Importar Atendimentos").
#include <functional>
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QPushButton;

namespace mk {
class ImportarAtendimentos;
}

namespace mk::app {

class LogMemo;

// The file-open dialog of the import windows: title, file types in the "Name|mask|Name|mask" form
// with the given one selected, default extension. The path chosen, empty when cancelled.
std::string escolherArquivoImportacao(QWidget* parent, const std::string& titulo, const std::string& filtro,
                                      const std::string& tipoInicial, const std::string& extensao);
// The file type names of such a filter ("Excel (*.xls)", "Texto Formatado (*.txt)").
std::vector<std::string> tiposDoFiltro(const std::string& filtro);

class TfrmImportarAtendimentos : public TmstMaster {
    Q_OBJECT
public:
    TfrmImportarAtendimentos(QWidget* owner, AppContext& context);
    ~TfrmImportarAtendimentos() override;

    QPushButton* Button1;
    LogMemo* edtSql;

    void Button1Click();

    // The file dialog (replaced by the tests): takes the file type selected first.
    std::function<std::string(const std::string& tipo)> escolherArquivo;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::ImportarAtendimentos> tool_;
};

}  // namespace mk::app
