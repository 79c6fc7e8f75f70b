/*
 * Builds the window that renumbers protocols between two dates, with a memo and a progress bar
 * handed to the tool's user interface adapter. The button runs one step that reads both dates and
 * passes them to the tool. The tool writes through the adapter and the adapter refers to the
 * window's widgets, so they are created in the order widgets, adapter, tool. While the tool
 * reports that it is running, the window refuses to close.
 */
#include "app/frmRenumerarProtocolos.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "db/SystemValues.h"
#include "tools/RenumerarProtocolos.h"

namespace mk::app {

TfrmRenumerarProtocolos::TfrmRenumerarProtocolos(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmRenumerarProtocolos"), u8("Renumerar Protocolos")) {
    auto* layout = new QVBoxLayout(body());
    auto* datas = new QGridLayout;
    Label4 = new QLabel(u8("Data Inicial"), body());
    Label4->setObjectName("Label4");
    edtDataInicial = new DatePicker(body());
    edtDataInicial->setObjectName("edtDataInicial");
    Label2 = new QLabel(u8("até"), body());
    Label2->setObjectName("Label2");
    Label5 = new QLabel(u8("Data Final"), body());
    Label5->setObjectName("Label5");
    edtDataFinal = new DatePicker(body());
    edtDataFinal->setObjectName("edtDataFinal");
    Label4->setBuddy(edtDataInicial);
    Label5->setBuddy(edtDataFinal);
    datas->addWidget(Label4, 0, 0);
    datas->addWidget(Label5, 0, 2);
    datas->addWidget(edtDataInicial, 1, 0);
    datas->addWidget(Label2, 1, 1);
    datas->addWidget(edtDataFinal, 1, 2);
    Button1 = botao(body(), "Button1", u8("Renumerar"));
    datas->addWidget(Button1, 1, 3);
    datas->addWidget(criarSimular(context.session()), 2, 3);
    layout->addLayout(datas);

    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setMinimumSize(560, 300);
    layout->addWidget(memSaida);
    pbProgresso = new ProgressBar(body());
    pbProgresso->setObjectName("pbProgresso");
    layout->addWidget(pbProgresso);

    // One value serves both fields, so an untouched window asks for a range that starts and ends
    // on the same day.
    const mk::DateTime hoje = mk::DateTime::today();
    edtDataInicial->setDateValue(hoje);
    edtDataFinal->setDateValue(hoje);

    // The tool's context takes a reference to the adapter, so the adapter has to exist first and
    // has to outlive the tool.
    ui_ = std::make_unique<WindowToolUi>(*this, memSaida, pbProgresso);
    tool_ = std::make_unique<mk::RenumerarProtocolos>(mk::ToolContext{context.session(), *ui_});
    connect(Button1, &QPushButton::clicked, this, &TfrmRenumerarProtocolos::Button1Click);
}

// Defaulted here and not in the header because deleting through unique_ptr needs the full tool
// type, which the header only forward declares.
TfrmRenumerarProtocolos::~TfrmRenumerarProtocolos() = default;

void TfrmRenumerarProtocolos::Button1Click() {
    // The dates are read when the step runs, so the tool gets what the fields show at that moment.
    runStep({Button1}, [this] { tool_->renumerar(edtDataInicial->dateValue(), edtDataFinal->dateValue()); });
}

void TfrmRenumerarProtocolos::closeEvent(QCloseEvent* event) {
    // The null test covers a close event that comes before the constructor has made the tool.
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the renumbering runs
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
