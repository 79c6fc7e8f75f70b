#pragma once
// TfrmVerificarConvenio: "Verificar Arquivos Convênio 115": the master file of a delivery, the
// list of its problems (file, line, column, message) and the counts.
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "app/mstMaster.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mk::app {

class DataGrid;
class VectorRows;

// Short name of a delivery file's kind for the grid: "mestre", "itens", "destinatários" (Windows-1252);
// another name is returned as it is.
std::string tipoDoArquivo(const std::string& nome);

class TfrmVerificarConvenio : public TmstMaster {
    Q_OBJECT
public:
    TfrmVerificarConvenio(QWidget* owner, AppContext& context);
    ~TfrmVerificarConvenio() override;

    QLabel* lblArquivo;
    QLineEdit* edtArquivo;
    QPushButton* btnArquivo;
    QPushButton* btnVerificar;
    DataGrid* grdProblemas;
    QLabel* lblResumo;

    void btnArquivoClick();
    void btnVerificarClick();

private:
    std::shared_ptr<VectorRows> linhas_;
};

}  // namespace mk::app
