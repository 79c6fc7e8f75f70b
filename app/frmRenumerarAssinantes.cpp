/*
 * Builds the window that renumbers subscribers together with their contracts, and turns its three
 * buttons into steps of one tool. The constructor creates the tool, keeps a plain pointer to it
 * and hands the ownership to the base window. Each click then makes one tool call through passo:
 * opening is a reading step, while renumbering and committing use the default writing kind.
 */
#include "app/frmRenumerarAssinantes.h"

#include <QPushButton>

#include "app/QtText.h"
#include "tools/RenumerarAssinantes.h"

namespace mk::app {

TfrmRenumerarAssinantes::TfrmRenumerarAssinantes(QWidget* owner, AppContext& context)
    : TfrmRenumeracao(owner, context, QStringLiteral("frmRenumerarAssinantes"),
                      u8("Renumerar Assinantes e Contratos"),
                      u8("Renumerar códigos de assinantes da base principal e seus contratos com planos do "
                         "tipo TV ou Combo.")) {
    auto tool = std::make_unique<mk::RenumerarAssinantes>(mk::ToolContext{context.session(), ui_});
    // Taken before the move below, which empties the local owner; from then on this class only
    // borrows the tool.
    tool_ = tool.get();
    montar(std::move(tool), u8("Abrir Tabela de Assinantes e Contratos"), u8("Renumerar Assinantes e Contratos"),
           u8("Efetivar a Renumeração no Banco de Dados"), 720);
    // The button pointers are null until montar has filled them, so the connections come after it.
    connect(btnAbrir, &QPushButton::clicked, this, &TfrmRenumerarAssinantes::btnAbrirClick);
    connect(btnRenumerar, &QPushButton::clicked, this, &TfrmRenumerarAssinantes::btnRenumerarClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmRenumerarAssinantes::Button1Click);
}

void TfrmRenumerarAssinantes::btnAbrirClick() { passo([this] { tool_->abrir(); }, Passo::Leitura); }

void TfrmRenumerarAssinantes::btnRenumerarClick() { passo([this] { tool_->renumerar(); }); }

void TfrmRenumerarAssinantes::Button1Click() { passo([this] { tool_->efetivar(); }); }

}  // namespace mk::app
