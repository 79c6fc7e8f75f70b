/*
 * Builds a window that takes a protocol from a text field and passes it to the tool, whose log
 * lines appear in memSaida. Focus is set on the field when the window is shown and after a step,
 * ready for the next entry.
 */
#include "app/frmApagarProtocolos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "db/SystemValues.h"
#include "tools/ApagarProtocolos.h"

namespace mk::app {

TfrmApagarProtocolos::TfrmApagarProtocolos(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmApagarProtocolos"), u8("Apagar Protocolos")) {
    auto* layout = new QVBoxLayout(body());
    Label1 = new QLabel(u8("Protocolo"), body());
    Label1->setObjectName("Label1");
    layout->addWidget(Label1);
    auto* linha = new QHBoxLayout;
    edtProtocolo = new QLineEdit(body());
    edtProtocolo->setObjectName("edtProtocolo");
    edtProtocolo->setMaxLength(20);
    Label1->setBuddy(edtProtocolo);
    Button1 = botao(body(), "Button1", u8("Apagar Protocolo"));
    linha->addWidget(edtProtocolo);
    linha->addWidget(Button1);
    linha->addWidget(criarSimular(context.session()));
    layout->addLayout(linha);
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setFocusPolicy(Qt::ClickFocus);   // not reached with Tab
    memSaida->setMinimumSize(360, 200);
    layout->addWidget(memSaida);

    // Created before the tool, whose context is built from *ui_.
    ui_ = std::make_unique<WindowToolUi>(*this, memSaida);
    tool_ = std::make_unique<mk::ApagarProtocolos>(mk::ToolContext{context.session(), *ui_});
    connect(Button1, &QPushButton::clicked, this, &TfrmApagarProtocolos::Button1Click);
}

TfrmApagarProtocolos::~TfrmApagarProtocolos() = default;

void TfrmApagarProtocolos::showEvent(QShowEvent* event) {
    // The base class handles the event first, so that the focus set afterwards is the one that
    // stays.
    TmstMaster::showEvent(event);
    edtProtocolo->setFocus();
}

void TfrmApagarProtocolos::Button1Click() {
    // The field is read when the step runs and converted to Windows-1252. Nothing is trimmed or
    // checked here, so an empty field reaches apagar() as an empty string.
    runStep({Button1}, [this] { tool_->apagar(fromQ(edtProtocolo->text())); });
    edtProtocolo->setFocus();
}

}  // namespace mk::app
