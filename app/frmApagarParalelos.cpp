/*
 * Builds a window with a log, a run button and the simulation box, and hands the button's work to
 * runStep. The tool writes through ui_ into memSaida.
 */
#include "app/frmApagarParalelos.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "db/SystemValues.h"
#include "tools/ApagarParalelos.h"

namespace mk::app {

TfrmApagarParalelos::TfrmApagarParalelos(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmApagarParalelos"), u8("Apagar Assinantes Base Paralela")) {
    auto* layout = new QVBoxLayout(body());
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setMinimumSize(480, 260);
    layout->addWidget(memSaida);
    Button1 = botao(body(), "Button1", u8("Executar Rotina"));
    layout->addWidget(Button1);
    layout->addWidget(criarSimular(context.session()));

    // ui_ must exist before tool_, whose context is built from *ui_.
    ui_ = std::make_unique<WindowToolUi>(*this, memSaida);
    tool_ = std::make_unique<mk::ApagarParalelos>(mk::ToolContext{context.session(), *ui_});
    connect(Button1, &QPushButton::clicked, this, &TfrmApagarParalelos::Button1Click);
}

// Defined here because unique_ptr needs the complete ApagarParalelos to delete it, and the header
// just declares that class.
TfrmApagarParalelos::~TfrmApagarParalelos() = default;

void TfrmApagarParalelos::Button1Click() {
    runStep({Button1}, [this] { tool_->executar(); });
}

void TfrmApagarParalelos::closeEvent(QCloseEvent* event) {
    // The tool's repaint() processes events, so a close request can arrive in mid-run.
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the routine runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
