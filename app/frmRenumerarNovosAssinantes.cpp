#include "app/frmRenumerarNovosAssinantes.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "app/frmRenumerarAssinantes.h"
#include "db/SystemValues.h"
#include "tools/RenumerarNovosAssinantes.h"

namespace mk::app {

TfrmRenumerarNovosAssinantes::TfrmRenumerarNovosAssinantes(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmRenumerarNovosAssinantes"),
                 u8("Renumerar Assinantes Paralelos")),
      ui_(*this),
      tool_(std::make_unique<mk::RenumerarNovosAssinantes>(mk::ToolContext{context.session(), ui_})) {
    auto* layout = new QVBoxLayout(body());
    Label1 = new QLabel(u8("Renumerar códigos de assinantes a partir do código interno selecionado."), body());
    Label1->setObjectName("Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setWordWrap(true);
    layout->addWidget(Label1);

    auto* campos = new QGridLayout;
    Label2 = new QLabel(u8("Cödigo Interno"), body());
    Label2->setObjectName("Label2");
    edtID_CLIENTE = new QLineEdit(body());
    edtID_CLIENTE->setObjectName("edtID_CLIENTE");
    Label3 = new QLabel(u8("Novo Codigo"), body());
    Label3->setObjectName("Label3");
    edtCD_CLIENTE = new QLineEdit(body());
    edtCD_CLIENTE->setObjectName("edtCD_CLIENTE");
    Label2->setBuddy(edtID_CLIENTE);
    Label3->setBuddy(edtCD_CLIENTE);
    campos->addWidget(Label2, 0, 0);
    campos->addWidget(Label3, 0, 1);
    campos->addWidget(edtID_CLIENTE, 1, 0);
    campos->addWidget(edtCD_CLIENTE, 1, 1);
    layout->addLayout(campos);

    auto* botoes = new QHBoxLayout;
    btnAbrir = new QPushButton(u8("Abrir Tabela de Assinantes"), body());
    btnAbrir->setObjectName("btnAbrir");
    btnRenumerar = new QPushButton(u8("Renumerar Assinantes"), body());
    btnRenumerar->setObjectName("btnRenumerar");
    for (QPushButton* b : {btnAbrir, btnRenumerar}) {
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

    connect(btnAbrir, &QPushButton::clicked, this, &TfrmRenumerarNovosAssinantes::btnAbrirClick);
    connect(btnRenumerar, &QPushButton::clicked, this, &TfrmRenumerarNovosAssinantes::btnRenumerarClick);
}

TfrmRenumerarNovosAssinantes::~TfrmRenumerarNovosAssinantes() { tool_->lista().onChanged = nullptr; }

void TfrmRenumerarNovosAssinantes::btnAbrirClick() {
    runStep({btnAbrir, btnRenumerar}, [this] { tool_->abrir(fromQ(edtID_CLIENTE->text())); }, Passo::Leitura);
}

void TfrmRenumerarNovosAssinantes::btnRenumerarClick() {
    runStep({btnAbrir, btnRenumerar}, [this] {
        linhaAtualDaGrade(wwDBGrid1, tool_->lista());
        tool_->renumerar(fromQ(edtCD_CLIENTE->text()), fromQ(edtID_CLIENTE->text()));
    });
}

void TfrmRenumerarNovosAssinantes::closeEvent(QCloseEvent* event) {
    if (tool_->running()) {
        event->ignore();   // not while a step runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
