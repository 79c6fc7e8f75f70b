/*
 * Builds a window that imports a master file together with its item file. The constructor sets up
 * the controls, two replaceable file pickers and the import tool; the button then asks for the
 * master, asks for the items and starts the import only when both paths are there. Closing is
 * refused while the tool runs.
 */
#include "app/frmImportarNotas.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "data/Startup.h"
#include "db/SystemValues.h"
#include "fiscal/ImportarNotas.h"

namespace mk::app {

TfrmImportarNotas::TfrmImportarNotas(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmImportarNotas"), u8("Importar Notas")) {
    auto* layout = new QVBoxLayout(body());
    Button1 = new QPushButton(u8("Importar M.001"), body());
    Button1->setObjectName("Button1");
    Button1->setVisible(false);
    Button2 = botao(body(), "Button2", u8("Importar M+I.001"));
    layout->addWidget(Button1);
    layout->addWidget(Button2);
    layout->addWidget(criarSimular(context.session()));
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setMinimumSize(600, 360);
    layout->addWidget(memSaida);

    OpenDialog_M = [this] { return openFileDialog(this, "Arquivo mestre", "Mestre (*M.001);;Todos (*)"); };
    OpenDialog_I = [this] { return openFileDialog(this, "Arquivo de itens", "Itens (*I.001);;Todos (*)"); };
    ui_ = std::make_unique<WindowToolUi>(*this, memSaida);
    // The tool takes its modules from startup, so a missing one stops construction here. The
    // literal is split because a hex escape takes in every hex digit after it, and the d of
    // "dulos" is one.
    if (!context.startup) throw mk::Error("Importar Notas precisa dos m\xF3" "dulos de dados");
    tool_ = std::make_unique<mk::ImportarNotas>(*ui_, context.startup->controller(), context.startup->cable());
    connect(Button2, &QPushButton::clicked, this, &TfrmImportarNotas::Button2Click);
}

TfrmImportarNotas::~TfrmImportarNotas() = default;

void TfrmImportarNotas::Button2Click() {
    runStep({Button2}, [this] {
        const std::string mestre = OpenDialog_M();
        if (mestre.empty()) return;
        const std::string itens = OpenDialog_I();
        // Cancelling the second dialog also drops the master file already chosen.
        if (itens.empty()) return;
        tool_->importar(mestre, itens);
    });
}

void TfrmImportarNotas::closeEvent(QCloseEvent* event) {
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the import runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
