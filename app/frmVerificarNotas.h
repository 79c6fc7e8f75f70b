#pragma once
// TfrmVerificarNotas: "Verificar Notas", the walk over the subscribers' fiscal notes, with grids
// on the subscriber, contract, note and item datasets and the buttons to repair a note by hand.
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLineEdit;
class QPushButton;

namespace mk {
class Dataset;
class VerificarNotas;
}

namespace mk::app {

class DataGrid;
class LogMemo;

class TfrmVerificarNotas : public TmstMaster {
    Q_OBJECT
public:
    TfrmVerificarNotas(QWidget* owner, AppContext& context);
    ~TfrmVerificarNotas() override;

    DataGrid* DBGrid1;   // subscribers (the current one)
    DataGrid* DBGrid4;   // contracts
    DataGrid* DBGrid2;   // notes
    DataGrid* DBGrid3;   // items
    LogMemo* memSaida;
    QPushButton* btnIniciar;
    QLineEdit* edtCodigo;
    QPushButton* Button5;   // Localizar
    QPushButton* Button6;   // Achar Data
    QPushButton* Button2;   // Apagar
    QPushButton* Button3;   // Copiar
    QPushButton* Button4;   // Colar
    QPushButton* Button1;   // Próximo
    QLineEdit* edtServico;
    QLineEdit* edtVlServico;
    QLineEdit* edtVlBc;
    QLineEdit* edtPrIcms;
    QLineEdit* edtVlIcms;

    void btnIniciarClick();
    void Button5Click();
    void Button6Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button1Click();

    mk::VerificarNotas& tool() { return *tool_; }
    // Reads the four datasets into the grids again.
    void atualizarGrades();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ligar(DataGrid* grid, mk::Dataset& ds, std::vector<std::string> colunas, bool soCorrente);

    std::unique_ptr<WindowToolUi> ui_;
    std::unique_ptr<mk::VerificarNotas> tool_;
};

}  // namespace mk::app
