/*
 * Builds a window with a start button, a simulation control and a read-only log, and runs the
 * migration tool from it. The click runs the tool as a step of the base class, and closing is
 * refused while it is running.
 */
#include "app/frmMigrarAssinantes.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "db/SystemValues.h"
#include "tools/MigrarAssinantes.h"

namespace mk::app {

TfrmMigrarAssinantes::TfrmMigrarAssinantes(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmMigrarAssinantes"),
                 u8("Migrar Assinantes com Atendimentos")) {
    auto* layout = new QVBoxLayout(body());
    Button1 = botao(body(), "Button1", u8("Iniciar"));
    layout->addWidget(Button1);
    layout->addWidget(criarSimular(context.session()));
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setReadOnly(true);
    memSaida->setMinimumSize(420, 260);
    layout->addWidget(memSaida);

    // ui_ comes first because the tool is given a reference to it.
    ui_ = std::make_unique<WindowToolUi>(*this, memSaida);
    tool_ = std::make_unique<mk::MigrarAssinantes>(mk::ToolContext{context.session(), *ui_});
    connect(Button1, &QPushButton::clicked, this, &TfrmMigrarAssinantes::Button1Click);
}

// Defined here, where the tool type is complete, as unique_ptr needs it to delete the tool.
TfrmMigrarAssinantes::~TfrmMigrarAssinantes() = default;

void TfrmMigrarAssinantes::Button1Click() {
    runStep({Button1}, [this] { tool_->iniciar(); });
}

void TfrmMigrarAssinantes::closeEvent(QCloseEvent* event) {
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the migration runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
