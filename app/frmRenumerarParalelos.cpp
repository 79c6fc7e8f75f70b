#include "app/frmRenumerarParalelos.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "app/frmRenumerarAssinantes.h"
#include "db/SystemValues.h"
#include "tools/RenumerarParalelos.h"

namespace mk::app {

TfrmRenumerarParalelos::TfrmRenumerarParalelos(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmRenumerarParalelos"),
                 u8("Renumerar Assinantes Paralelos")),
      ui_(*this),
      tool_(std::make_unique<mk::RenumerarParalelos>(mk::ToolContext{context.session(), ui_})) {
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
    btnAbrir = new QPushButton(u8("Abrir Tabela de Paralelos"), body());
    btnAbrir->setObjectName("btnAbrir");
    btnRenumerar = new QPushButton(u8("Renumerar Assinantes"), body());
    btnRenumerar->setObjectName("btnRenumerar");
    Button1 = new QPushButton(u8("Efetivar a Renumeração no Banco de Dados"), body());
    Button1->setObjectName("Button1");
    for (QPushButton* b : {btnAbrir, btnRenumerar, Button1}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    botoes->addWidget(criarSimular(context.session()));
    layout->addLayout(botoes);

    wwDBGrid1 = new DataGrid(body());
    wwDBGrid1->setObjectName("wwDBGrid1");
    wwDBGrid1->setMinimumSize(520, 380);
    layout->addWidget(wwDBGrid1);
    ligarLista(wwDBGrid1, tool_->lista());

    connect(btnAbrir, &QPushButton::clicked, this, &TfrmRenumerarParalelos::btnAbrirClick);
    connect(btnRenumerar, &QPushButton::clicked, this, &TfrmRenumerarParalelos::btnRenumerarClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmRenumerarParalelos::Button1Click);
}

TfrmRenumerarParalelos::~TfrmRenumerarParalelos() { tool_->lista().onChanged = nullptr; }

void TfrmRenumerarParalelos::btnAbrirClick() {
    runStep({btnAbrir, btnRenumerar, Button1}, [this] { tool_->abrir(); }, Passo::Leitura);
}

void TfrmRenumerarParalelos::btnRenumerarClick() {
    runStep({btnAbrir, btnRenumerar, Button1}, [this] {
        linhaAtualDaGrade(wwDBGrid1, tool_->lista());
        tool_->renumerar();
    });
}

void TfrmRenumerarParalelos::Button1Click() {
    runStep({btnAbrir, btnRenumerar, Button1}, [this] { tool_->efetivar(); });
}

void TfrmRenumerarParalelos::closeEvent(QCloseEvent* event) {
    if (tool_->running()) {
        event->ignore();   // not while a step runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
