/*
 * Builds the window that renumbers subscribers from a typed identifier on, with two text fields
 * beside the buttons and grid of the base window. Opening passes the identifier to the tool as a
 * reading step. Renumbering first makes the grid's selected row the current row of the tool's
 * list, then passes both typed texts as a writing step.
 */
#include "app/frmRenumerarNovosAssinantes.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/QtText.h"
#include "tools/RenumerarNovosAssinantes.h"

namespace mk::app {

TfrmRenumerarNovosAssinantes::TfrmRenumerarNovosAssinantes(QWidget* owner, AppContext& context)
    : TfrmRenumeracao(owner, context, QStringLiteral("frmRenumerarNovosAssinantes"),
                      u8("Renumerar Assinantes Paralelos"),
                      u8("Renumerar códigos de assinantes a partir do código interno selecionado.")) {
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
    layout()->addLayout(campos);

    auto tool = std::make_unique<mk::RenumerarNovosAssinantes>(mk::ToolContext{context.session(), ui_});
    // Borrowed pointer, read while the local owner still holds the tool; the base window owns it
    // after montar.
    tool_ = tool.get();
    // The empty third caption means no commit button: Button1 stays null here and must not be
    // connected.
    montar(std::move(tool), u8("Abrir Tabela de Assinantes"), u8("Renumerar Assinantes"), QString(), 520);
    connect(btnAbrir, &QPushButton::clicked, this, &TfrmRenumerarNovosAssinantes::btnAbrirClick);
    connect(btnRenumerar, &QPushButton::clicked, this, &TfrmRenumerarNovosAssinantes::btnRenumerarClick);
}

void TfrmRenumerarNovosAssinantes::btnAbrirClick() {
    passo([this] { tool_->abrir(fromQ(edtID_CLIENTE->text())); }, Passo::Leitura);
}

void TfrmRenumerarNovosAssinantes::btnRenumerarClick() {
    passo([this] {
        // The grid's selection and the list's current row are separate; without this copy the step
        // would start from the row the list was last on.
        linhaAtualDaGrade(wwDBGrid1, tool_->lista());
        // The new code goes first and the internal identifier second, the reverse of the fields'
        // order on screen.
        tool_->renumerar(fromQ(edtCD_CLIENTE->text()), fromQ(edtID_CLIENTE->text()));
    });
}

}  // namespace mk::app
