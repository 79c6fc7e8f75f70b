/*
 * Builds the window that renumbers the subscribers of the parallel list in three steps: open,
 * renumber, commit. The base window owns the tool and the grid, and this class keeps a borrowed
 * pointer for its click handlers. Each handler runs inside passo, with only the opening marked as
 * a reading step.
 */
#include "app/frmRenumerarParalelos.h"

#include <QPushButton>

#include "app/QtText.h"
#include "tools/RenumerarParalelos.h"

namespace mk::app {

TfrmRenumerarParalelos::TfrmRenumerarParalelos(QWidget* owner, AppContext& context)
    : TfrmRenumeracao(owner, context, QStringLiteral("frmRenumerarParalelos"), u8("Renumerar Assinantes Paralelos"),
                      u8("Renumerar códigos de assinantes da base principal e seus contratos com planos do "
                         "tipo TV ou Combo.")) {
    auto tool = std::make_unique<mk::RenumerarParalelos>(mk::ToolContext{context.session(), ui_});
    tool_ = tool.get();
    // Moves the tool into the base window and creates the three buttons, so it must precede the
    // connections below.
    montar(std::move(tool), u8("Abrir Tabela de Paralelos"), u8("Renumerar Assinantes"),
           u8("Efetivar a Renumeração no Banco de Dados"), 520);
    connect(btnAbrir, &QPushButton::clicked, this, &TfrmRenumerarParalelos::btnAbrirClick);
    connect(btnRenumerar, &QPushButton::clicked, this, &TfrmRenumerarParalelos::btnRenumerarClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmRenumerarParalelos::Button1Click);
}

void TfrmRenumerarParalelos::btnAbrirClick() { passo([this] { tool_->abrir(); }, Passo::Leitura); }

void TfrmRenumerarParalelos::btnRenumerarClick() {
    passo([this] {
        // The tool works from its list's current row, so the row selected in the grid is carried
        // over just before renumbering, inside the same step.
        linhaAtualDaGrade(wwDBGrid1, tool_->lista());
        tool_->renumerar();
    });
}

void TfrmRenumerarParalelos::Button1Click() { passo([this] { tool_->efetivar(); }); }

}  // namespace mk::app
