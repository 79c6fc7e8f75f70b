#pragma once
// TfrmRenumeracao: the windows of the subscriber renumbering tools (a caption, the step buttons
// with "Simular", the grid of the tool's list). Each window adds its fields and its steps.
#include <initializer_list>
#include <memory>

#include "app/AppContext.h"
#include "app/WindowToolUi.h"
#include "app/mstMaster.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mk {
class PreviewList;
class Renumeracao;
}

namespace mk::app {

class DataGrid;

// Shows a preview list in a grid: the grid follows every opening of the list and starts on
// its first row.
void ligarLista(DataGrid* grid, mk::PreviewList& lista);
// Takes the grid's selected row as the list's current row (a step starts from it).
void linhaAtualDaGrade(DataGrid* grid, mk::PreviewList& lista);

class TfrmRenumeracao : public TmstMaster {
    Q_OBJECT
public:
    ~TfrmRenumeracao() override;

    QLabel* Label1 = nullptr;
    QPushButton* btnAbrir = nullptr;
    QPushButton* btnRenumerar = nullptr;
    QPushButton* Button1 = nullptr;   // "Efetivar ...": none where step 2 writes by itself
    DataGrid* wwDBGrid1 = nullptr;

protected:
    TfrmRenumeracao(QWidget* owner, AppContext& context, const QString& nome, const QString& titulo,
                    const QString& rotulo);

    QVBoxLayout* layout() const { return layout_; }
    // The buttons (Button1 only with a caption for it), "Simular" and the grid on the tool's list.
    void montar(std::unique_ptr<mk::Renumeracao> tool, const QString& abrir, const QString& renumerar,
                const QString& efetivar, int larguraGrade);
    // A step with the window's buttons disabled while it runs.
    void passo(const std::function<void()>& step, Passo tipo = Passo::Grava);

    void closeEvent(QCloseEvent* event) override;

    WindowToolUi ui_;

private:
    AppContext& context_;
    QVBoxLayout* layout_;
    std::unique_ptr<mk::Renumeracao> tool_;
};

}  // namespace mk::app
