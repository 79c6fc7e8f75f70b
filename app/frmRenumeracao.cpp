/*
 * Provides the common part of the renumbering windows and ties a preview list to a grid. The
 * constructor makes only the label; montar must follow to take over the tool and add the buttons
 * and the grid. The grid then reads its cells from the tool's list, which calls back when it
 * changes. Steps run through passo, and closing is refused while the tool runs.
 */
#include "app/frmRenumeracao.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "db/SystemValues.h"
#include "tools/Renumeracao.h"

namespace mk::app {

// The row source holds the list by reference and copies no data, so the list must live as long as
// the grid reads from it.
void ligarLista(DataGrid* grid, mk::PreviewList& lista) {
    auto rows = std::make_shared<FunctionRows>();
    rows->rows = [&lista] { return lista.active() ? lista.rowCount() : 0; };
    rows->text = [&lista](int r, int c) {
        const mk::Value& v = lista.value(r, c);
        return v.isNull() ? std::string() : textoCelula(lista.columns().at(size_t(c)), v);
    };
    grid->setSource(rows);
    // The callback can outlast the grid; the QPointer turns null and the call does nothing.
    QPointer<DataGrid> g(grid);
    lista.onChanged = [g, rows, &lista] {
        if (!g) return;
        rows->titles = lista.active() ? lista.columns() : std::vector<std::string>{};
        g->setSource(rows);   // first row current, columns fitted
    };
}

// Copies the grid's current row to the list; with an inactive list or no current row the list
// keeps its own.
void linhaAtualDaGrade(DataGrid* grid, mk::PreviewList& lista) {
    if (lista.active() && grid->currentRow() >= 0) lista.setCurrent(grid->currentRow());
}

TfrmRenumeracao::TfrmRenumeracao(QWidget* owner, AppContext& context, const QString& nome,
                                 const QString& titulo, const QString& rotulo)
    : TmstMaster(owner, *context.values, nome, titulo), ui_(*this), context_(context),
      layout_(new QVBoxLayout(body())) {
    Label1 = new QLabel(rotulo, body());
    Label1->setObjectName("Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setWordWrap(true);
    layout_->addWidget(Label1);
}

TfrmRenumeracao::~TfrmRenumeracao() {
    // Unhooks the callback before the members and widgets are destroyed.
    if (tool_) tool_->lista().onChanged = nullptr;
}

void TfrmRenumeracao::montar(std::unique_ptr<mk::Renumeracao> tool, const QString& abrir,
                             const QString& renumerar, const QString& efetivar, int larguraGrade) {
    tool_ = std::move(tool);
    auto* botoes = new QHBoxLayout;
    btnAbrir = new QPushButton(abrir, body());
    btnAbrir->setObjectName("btnAbrir");
    btnRenumerar = new QPushButton(renumerar, body());
    btnRenumerar->setObjectName("btnRenumerar");
    // An empty efetivar means a window with two buttons and no Button1.
    if (!efetivar.isEmpty()) {
        Button1 = new QPushButton(efetivar, body());
        Button1->setObjectName("Button1");
    }
    for (QPushButton* b : {btnAbrir, btnRenumerar, Button1}) {
        if (!b) continue;
        // Keeps Enter in the dialog from pressing one of these buttons by default.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    botoes->addWidget(criarSimular(context_.session()));
    layout_->addLayout(botoes);

    wwDBGrid1 = new DataGrid(body());
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setMinimumSize(larguraGrade, 380);
    layout_->addWidget(wwDBGrid1);
    ligarLista(wwDBGrid1, tool_->lista());
}

// Button1 is optional, so a null pointer is kept out of the button list.
void TfrmRenumeracao::passo(const std::function<void()>& step, Passo tipo) {
    if (Button1)
        runStep({btnAbrir, btnRenumerar, Button1}, step, tipo);
    else
        runStep({btnAbrir, btnRenumerar}, step, tipo);
}

void TfrmRenumeracao::closeEvent(QCloseEvent* event) {
    // tool_ is null until montar has run.
    if (tool_ && tool_->running()) {
        event->ignore();   // not while a step runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
