/*
 * Runs the billing-address tool over a range of codes, either correcting or just verifying. One
 * base class builds the window and does all the work; the two derived classes supply a name, the
 * captions and the flag that selects the mode. A click clears the memo, passes both limits to the
 * tool inside runStep and ends with a summary line. Closing is refused while the tool runs.
 */
#include "app/frmEnderecos.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "data/Startup.h"
#include "db/SystemValues.h"
#include "tools/EnderecosCobranca.h"
#include "util/Errors.h"

namespace mk::app {

TfrmEnderecosBase::TfrmEnderecosBase(QWidget* owner, AppContext& context, const QString& componentName,
                                     const QString& caption, const QString& botao, bool ajustar)
    : TmstMaster(owner, *context.values, componentName, caption), ajustar_(ajustar) {
    auto* layout = new QVBoxLayout(body());
    auto* campos = new QGridLayout;
    Label4 = new QLabel(u8("Código Inicial"), body());
    Label4->setObjectName("Label4");
    edtCodigoInicial = new QLineEdit(body());
    edtCodigoInicial->setObjectName("edtCodigoInicial");
    Label6 = new QLabel(u8("Código Final"), body());
    Label6->setObjectName("Label6");
    edtCodigoFinal = new QLineEdit(body());
    edtCodigoFinal->setObjectName("edtCodigoFinal");
    Label4->setBuddy(edtCodigoInicial);
    Label6->setBuddy(edtCodigoFinal);
    // Qualified because the parameter botao hides the function of the same name.
    Button1 = app::botao(body(), "Button1", botao);
    campos->addWidget(Label4, 0, 0);
    campos->addWidget(Label6, 0, 1);
    campos->addWidget(edtCodigoInicial, 1, 0);
    campos->addWidget(edtCodigoFinal, 1, 1);
    campos->addWidget(Button1, 1, 2);
    layout->addLayout(campos);
    txtStatus = new QLabel(body());
    txtStatus->setObjectName("txtStatus");
    layout->addWidget(txtStatus);
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setMinimumSize(520, 280);
    layout->addWidget(memSaida);

    // The tool needs the registry of a started system, so the window cannot be built without one.
    if (!context.startup) throw mk::Error("Sem banco de dados.");
    ui_ = std::make_unique<WindowToolUi>(*this, memSaida);
    // Gives the adapter the label as well as the memo, before the tool that uses the adapter is
    // created.
    ui_->setStatusLabel(txtStatus);
    tool_ = std::make_unique<mk::EnderecosCobranca>(mk::ToolContext{context.session(), *ui_},
                                                    context.startup->registro());
    connect(Button1, &QPushButton::clicked, this, &TfrmEnderecosBase::Button1Click);
}

TfrmEnderecosBase::~TfrmEnderecosBase() = default;

void TfrmEnderecosBase::Button1Click() {
    memSaida->clearLines();   // a new run lists only its own subscribers
    runStep({Button1}, [this] {
        // The limits go to the tool as typed; an empty or reversed range is not tested here.
        const std::string de = fromQ(edtCodigoInicial->text()), ate = fromQ(edtCodigoFinal->text());
        // The same flag picks the operation and the wording of the final line, so the two agree.
        // If the run throws, no final line is added.
        const auto r = ajustar_ ? tool_->ajustar(de, ate) : tool_->verificar(de, ate);
        memSaida->addLine(mk::EnderecosCobranca::linhaFinal(r, ajustar_));
    });
}

void TfrmEnderecosBase::closeEvent(QCloseEvent* event) {
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the range is gone through
        return;
    }
    TmstMaster::closeEvent(event);
}

// Passes true: Button1Click() calls ajustar().
TfrmAjustarEnderecos::TfrmAjustarEnderecos(QWidget* owner, AppContext& context)
    : TfrmEnderecosBase(owner, context, QStringLiteral("frmAjustarEnderecos"), u8("Ajustar Endereços de Cobrança"),
                        u8("Iniciar Ajuste"), true) {}

// Passes false: the same click calls verificar() instead.
TfrmVerificarEnderecos::TfrmVerificarEnderecos(QWidget* owner, AppContext& context)
    : TfrmEnderecosBase(owner, context, QStringLiteral("frmVerificarEnderecos"), u8("Verificar Endereços"),
                        u8("Iniciar Verificação"), false) {}

}  // namespace mk::app
