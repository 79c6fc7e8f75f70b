/*
 * Builds the window that renumbers one kind of bank slip, with a single start button and a
 * read-only memo. The tool gets the database session, the window's adapter and the controller data
 * module, and a click runs it as one step. Closing is refused while the tool is running.
 */
#include "app/frmRenumerarUnibanco20.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "data/Startup.h"
#include "data/dtmController.h"
#include "db/SystemValues.h"
#include "tools/RenumerarUnibanco20.h"

namespace mk::app {

TfrmRenumerarUnibanco20::TfrmRenumerarUnibanco20(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmRenumerarUnibanco20"),
                 u8("Renumerar Boletos Unibanco 20")) {
    auto* layout = new QVBoxLayout(body());
    Button1 = botao(body(), "Button1", u8("Iniciar"));
    layout->addWidget(Button1);
    layout->addWidget(criarSimular(context.session()));
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setReadOnly(true);
    memSaida->setMinimumSize(420, 200);
    layout->addWidget(memSaida);

    // Made without the memo, so the adapter has no reference to memSaida; it must exist before the
    // tool, which keeps its context.
    ui_ = std::make_unique<WindowToolUi>(*this);
    mk::Session& session = context.session();   // throws without a database
    tool_ = std::make_unique<mk::RenumerarUnibanco20>(mk::ToolContext{session, *ui_},
                                                      context.startup->controller());
    connect(Button1, &QPushButton::clicked, this, &TfrmRenumerarUnibanco20::Button1Click);
}

// Placed here because the tool's full type, needed to delete it, is known only in this source
// file.
TfrmRenumerarUnibanco20::~TfrmRenumerarUnibanco20() = default;

void TfrmRenumerarUnibanco20::Button1Click() {
    runStep({Button1}, [this] { tool_->iniciar(); });
}

void TfrmRenumerarUnibanco20::closeEvent(QCloseEvent* event) {
    // tool_ is still null if a close event arrives during construction, hence the first test.
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the slips are renumbered
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
