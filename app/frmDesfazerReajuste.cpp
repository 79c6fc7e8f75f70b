/*
 * Lets the user choose a plan and an adjustment date and has the tool undo that adjustment. The
 * constructor fills the plan list once from the database, with the plan's code as the key and its
 * description and price as the text. A click then reads the key and the date inside runStep and
 * passes them to the tool. The window refuses to close while the tool is running.
 */
#include "app/frmDesfazerReajuste.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "data/Startup.h"
#include "db/SystemValues.h"
#include "tools/DesfazerReajuste.h"
#include "util/Currency.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk::app {

namespace {

// Builds one line of two columns: the text padded or cut to largura, a space, and the value
// aligned right. colunas("TV", 5, "9,90", 6) gives "TV" with three spaces, the separating space,
// then two spaces and "9,90", 12 characters in all. A value wider than its column is not cut and
// makes the line longer. Widths count bytes.
std::string colunas(const std::string& texto, int largura, const std::string& valor, int larguraValor) {
    std::string t = texto.substr(0, size_t(largura));
    t.resize(size_t(largura), ' ');
    std::string v = valor.size() < size_t(larguraValor) ? std::string(size_t(larguraValor) - valor.size(), ' ') + valor
                                                        : valor;
    return t + " " + v;
}

}  // namespace

TfrmDesfazerReajuste::TfrmDesfazerReajuste(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmDesfazerReajuste"), u8("Desfazer Reajuste")) {
    auto* layout = new QVBoxLayout(body());
    auto* campos = new QGridLayout;
    Label6 = new QLabel(u8("Plano"), body());
    Label6->setObjectName("Label6");
    edtPlano = new LookupCombo(body());
    edtPlano->setObjectName("edtPlano");
    // The items are padded with spaces, so their columns line up only in a fixed-width font.
    edtPlano->setFont(fixedFont());
    Label8 = new QLabel(u8("Data Reajuste"), body());
    Label8->setObjectName("Label8");
    edtData = new DatePicker(body());
    edtData->setObjectName("edtData");
    Label6->setBuddy(edtPlano);
    Label8->setBuddy(edtData);
    Button1 = botao(body(), "Button1", u8("Desfazer Reajuste"));
    campos->addWidget(Label6, 0, 0);
    campos->addWidget(Label8, 0, 1);
    campos->addWidget(edtPlano, 1, 0);
    campos->addWidget(edtData, 1, 1);
    campos->addWidget(Button1, 1, 2);
    campos->addWidget(criarSimular(context.session()), 2, 2);
    layout->addLayout(campos);
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setFocusPolicy(Qt::ClickFocus);
    memSaida->setMinimumSize(560, 300);
    layout->addWidget(memSaida);
    edtData->setDateValue(mk::DateTime::today());

    // The plans of the cable data module, ordered by their code.
    mk::Dataset* planos = context.startup ? context.startup->registro().dataset("dtmCable.tblPlanos", nullptr) : nullptr;
    if (!planos) throw mk::Error("Sem banco de dados.");
    planos->open();
    std::vector<std::pair<std::string, std::string>> itens;
    // The key of each pair is what currentKey() is later parsed from, so it must stay a number.
    for (planos->first(); !planos->eof(); planos->next())
        itens.emplace_back(planos->value("ID_PLANO").asString(),
                           colunas(planos->value("TX_DESCRICAO").asString(), 40,
                                   mk::formatMoney(planos->value("VL_PLANO").asCurrency()), 10));
    edtPlano->setItems(itens);

    ui_ = std::make_unique<WindowToolUi>(*this, memSaida);
    tool_ = std::make_unique<mk::DesfazerReajuste>(mk::ToolContext{context.session(), *ui_});
    connect(Button1, &QPushButton::clicked, this, &TfrmDesfazerReajuste::Button1Click);
}

TfrmDesfazerReajuste::~TfrmDesfazerReajuste() = default;

void TfrmDesfazerReajuste::Button1Click() {
    runStep({Button1}, [this] {
        const std::string plano = edtPlano->currentKey();
        // Thrown before the memo is cleared, so the output of the previous run stays when no plan
        // is chosen.
        if (plano.empty()) throw mk::Error(mk::W("Escolha o plano."));
        memSaida->clearLines();
        tool_->desfazer(mk::StrToInt64(plano), edtData->dateValue());
    });
}

void TfrmDesfazerReajuste::closeEvent(QCloseEvent* event) {
    // tool_ is null until the end of the constructor, hence the first test.
    if (tool_ && tool_->running()) {
        event->ignore();   // not while the run goes on
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
