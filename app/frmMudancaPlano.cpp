/*
 * Builds a window to pick an origin and a destination plan and move contracts between them. The
 * constructor creates the tool, then fills both lists from it, with descriptions padded into
 * columns. The button passes the two chosen keys to the tool, and closing is refused while the
 * tool runs.
 */
#include "app/frmMudancaPlano.h"

#include <optional>

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "db/SystemValues.h"
#include "tools/MudarPlano.h"
#include "util/Funcoes.h"

namespace mk::app {

namespace {

// Cuts or pads to exactly n bytes: with n = 10, "Basico" gets four spaces and a text of 12 is cut
// to 10.
std::string largura(std::string texto, size_t n) {
    texto = texto.substr(0, n);
    texto.resize(n, ' ');
    return texto;
}

// An empty key means nothing is chosen and gives nullopt, so the tool receives the absence of a
// plan and not a zero.
std::optional<int64_t> escolhido(const LookupCombo* combo) {
    const std::string chave = combo->currentKey();
    if (chave.empty()) return std::nullopt;
    return mk::StrToInt64(chave);
}

}  // namespace

TfrmMudancaPlano::TfrmMudancaPlano(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmMudancaPlano"), u8("Mudança de Plano")) {
    auto* layout = new QVBoxLayout(body());
    auto* campos = new QGridLayout;
    Label1 = new QLabel(u8("Plano Origem"), body());
    Label1->setObjectName("Label1");
    edtPlanoOrigem = new LookupCombo(body());
    edtPlanoOrigem->setObjectName("edtPlanoOrigem");
    // The list text is aligned with spaces, which needs a fixed-width font.
    edtPlanoOrigem->setFont(fixedFont());
    Label2 = new QLabel(u8("Plano Destino"), body());
    Label2->setObjectName("Label2");
    edtPlanoDestino = new LookupCombo(body());
    edtPlanoDestino->setObjectName("edtPlanoDestino");
    edtPlanoDestino->setFont(fixedFont());
    Label1->setBuddy(edtPlanoOrigem);
    Label2->setBuddy(edtPlanoDestino);
    Button1 = botao(body(), "Button1", u8("Iniciar Mudança"));
    campos->addWidget(Label1, 0, 0);
    campos->addWidget(edtPlanoOrigem, 1, 0);
    campos->addWidget(Label2, 2, 0);
    campos->addWidget(edtPlanoDestino, 3, 0);
    campos->addWidget(Button1, 3, 1);
    campos->addWidget(criarSimular(context.session()), 4, 1);
    layout->addLayout(campos);
    Label4 = new QLabel(u8("Histórico"), body());
    Label4->setObjectName("Label4");
    layout->addWidget(Label4);
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setMinimumSize(520, 260);
    Label4->setBuddy(memSaida);
    layout->addWidget(memSaida);

    ui_ = std::make_unique<WindowToolUi>(*this, memSaida);
    // Must exist before the lists below are filled, since both come from the tool.
    tool_ = std::make_unique<mk::MudarPlano>(mk::ToolContext{context.session(), *ui_});
    // The two lists are read once, now.
    std::vector<std::pair<std::string, std::string>> itens;
    for (const auto& p : tool_->planosOrigem()) {
        const std::string n = std::to_string(p.quantidade);
        // Right-aligns the count in 10 places after the 40-wide description: 125 has three digits
        // and gets seven spaces. The min stops the unsigned subtraction from wrapping when the
        // number is longer than 10 characters.
        itens.emplace_back(std::to_string(p.id), largura(p.descricao, 40) + " " + std::string(10 - std::min<size_t>(10, n.size()), ' ') + n);
    }
    edtPlanoOrigem->setItems(itens);
    itens.clear();
    for (const auto& p : tool_->planosDestino()) itens.emplace_back(std::to_string(p.id), largura(p.descricao, 50));
    edtPlanoDestino->setItems(itens);
    connect(Button1, &QPushButton::clicked, this, &TfrmMudancaPlano::Button1Click);
}

TfrmMudancaPlano::~TfrmMudancaPlano() = default;

void TfrmMudancaPlano::Button1Click() {
    // The choices are read inside the step, when it runs.
    runStep({Button1}, [this] { tool_->mudar(escolhido(edtPlanoOrigem), escolhido(edtPlanoDestino)); });
}

void TfrmMudancaPlano::closeEvent(QCloseEvent* event) {
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the contracts move
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
