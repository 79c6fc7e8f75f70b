#include "app/frmRenumerarAssinantes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "db/SystemValues.h"
#include "tools/RenumerarAssinantes.h"

namespace mk::app {

void ligarLista(DataGrid* grid, mk::PreviewList& lista) {
    auto rows = std::make_shared<FunctionRows>();
    rows->rows = [&lista] { return lista.active() ? lista.rowCount() : 0; };
    rows->text = [&lista](int r, int c) {
        const mk::Value& v = lista.value(r, c);
        return v.isNull() ? std::string() : textoCelula(lista.columns().at(size_t(c)), v);
    };
    grid->setSource(rows);
    QPointer<DataGrid> g(grid);
    lista.onChanged = [g, rows, &lista] {
        if (!g) return;
        rows->titles = lista.active() ? lista.columns() : std::vector<std::string>{};
        g->setSource(rows);   // first row current, columns fitted
    };
}

void linhaAtualDaGrade(DataGrid* grid, mk::PreviewList& lista) {
    if (lista.active() && grid->currentRow() >= 0) lista.setCurrent(grid->currentRow());
}

TfrmRenumerarAssinantes::TfrmRenumerarAssinantes(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmRenumerarAssinantes"),
                 u8("Renumerar Assinantes e Contratos")),
      ui_(*this),
      tool_(std::make_unique<mk::RenumerarAssinantes>(mk::ToolContext{context.session(), ui_})) {
    auto* layout = new QVBoxLayout(body());
    Label1 = new QLabel(u8("Renumerar códigos de assinantes da base principal e seus contratos com planos do tipo "
                           "TV ou Combo."),
                        body());
    Label1->setObjectName("Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setWordWrap(true);
    layout->addWidget(Label1);

    auto* botoes = new QHBoxLayout;
    btnAbrir = new QPushButton(u8("Abrir Tabela de Assinantes e Contratos"), body());
    btnAbrir->setObjectName("btnAbrir");
    btnRenumerar = new QPushButton(u8("Renumerar Assinantes e Contratos"), body());
    btnRenumerar->setObjectName("btnRenumerar");
    Button1 = new QPushButton(u8("Efetivar a Renumeração no Banco de Dados"), body());
    Button1->setObjectName("Button1");
    for (QPushButton* b : {btnAbrir, btnRenumerar, Button1}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    layout->addLayout(botoes);

    wwDBGrid1 = new DataGrid(body());
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setMinimumSize(720, 380);
    layout->addWidget(wwDBGrid1);
    ligarLista(wwDBGrid1, tool_->lista());

    connect(btnAbrir, &QPushButton::clicked, this, &TfrmRenumerarAssinantes::btnAbrirClick);
    connect(btnRenumerar, &QPushButton::clicked, this, &TfrmRenumerarAssinantes::btnRenumerarClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmRenumerarAssinantes::Button1Click);
}

TfrmRenumerarAssinantes::~TfrmRenumerarAssinantes() { tool_->lista().onChanged = nullptr; }

void TfrmRenumerarAssinantes::btnAbrirClick() {
    runStep({btnAbrir, btnRenumerar, Button1}, [this] { tool_->abrir(); }, Passo::Leitura);
}

void TfrmRenumerarAssinantes::btnRenumerarClick() {
    runStep({btnAbrir, btnRenumerar, Button1}, [this] { tool_->renumerar(); });
}

void TfrmRenumerarAssinantes::Button1Click() {
    runStep({btnAbrir, btnRenumerar, Button1}, [this] { tool_->efetivar(); });
}

void TfrmRenumerarAssinantes::closeEvent(QCloseEvent* event) {
    if (tool_->running()) {
        event->ignore();   // not while a step runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
