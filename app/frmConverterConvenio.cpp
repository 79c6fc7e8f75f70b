/*
 * Puts a window around the file converter and acts as the screen that the converter reports to. A
 * button handler asks for a file where one is needed, then executar() runs the converter's step
 * with the window marked busy. During the step the converter calls back through the private
 * TelaConverterConvenio methods to move the bar, change the label and log lines. Which buttons are
 * enabled is decided by the converter's own state together with ocupado_, and aplicarBotoes() is
 * the place where the two are combined.
 */
#include "app/frmConverterConvenio.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppContext.h"
#include "app/Controls.h"
#include "app/FrontEndQt.h"
#include "app/Guard.h"
#include "app/QtText.h"
#include "data/Startup.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::app {

namespace {

// Called while the base class is being initialised, so a context without values ends in a clear
// error before any widget exists, instead of a null dereference.
mk::SystemValues& valoresDe(AppContext& context) {
    if (!context.values) throw mk::Error(mk::W("Valores do sistema não disponíveis."));
    return *context.values;
}

}  // namespace

TfrmConverterConvenio::TfrmConverterConvenio(QWidget* owner, AppContext& context)
    : TmstMaster(owner, valoresDe(context), QStringLiteral("frmConverterConvenio"),
                 QStringLiteral("Atualizar Convenio 115/03")) {
    // The settings of the started system win over those of the context; with neither, settings_
    // stays default constructed. This must come before substitutos_, which is built from
    // settings_, and conversor_ in turn is built from substitutos_.
    if (context.startup) settings_ = context.startup->sistema().settings();
    else if (context.settings) settings_ = *context.settings;
    substitutos_ = std::make_unique<mk::DocumentosSubstitutosSettings>(settings_);
    // The cast is needed because the base is private: the conversion is allowed here, but not
    // inside make_unique.
    conversor_ = std::make_unique<mk::ConverterConvenio>(static_cast<mk::TelaConverterConvenio&>(*this), *substitutos_);

    auto* layout = new QVBoxLayout(body());
    lblProgresso_ = new QLabel(QStringLiteral("Progresso"), body());
    lblProgresso_->setObjectName(QStringLiteral("lblProgresso"));
    lblProgresso_->setAlignment(Qt::AlignCenter);
    lblProgresso_->setMinimumWidth(420);
    layout->addWidget(lblProgresso_);

    progressBar_ = new ProgressBar(body());
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    layout->addWidget(progressBar_);

    auto* botoes = new QHBoxLayout;
    btnCarregar_ = new QPushButton(QStringLiteral("Carregar Arquivos"), body());
    btnCarregar_->setObjectName(QStringLiteral("btnCarregar"));
    btnGerar_ = new QPushButton(QStringLiteral("Gerar Arquivos"), body());
    btnGerar_->setObjectName(QStringLiteral("btnGerar"));
    btnIdentificacao_ = new QPushButton(u8("Gerar Identificação"), body());
    btnIdentificacao_->setObjectName(QStringLiteral("btnIdentificacao"));
    for (QPushButton* b : {btnCarregar_, btnGerar_, btnIdentificacao_}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    layout->addLayout(botoes);

    connect(btnCarregar_, &QPushButton::clicked, this, [this] { btnCarregarClick(); });
    connect(btnGerar_, &QPushButton::clicked, this, [this] { btnGerarClick(); });
    connect(btnIdentificacao_, &QPushButton::clicked, this, [this] { btnIdentificacaoClick(); });
    // Needs the converter and all three buttons, so it comes last.
    aplicarBotoes();
}

TfrmConverterConvenio::~TfrmConverterConvenio() = default;

void TfrmConverterConvenio::btnCarregarClick() {
    if (ocupado_) return;
    const std::string arquivo = escolherArquivoMestre();
    if (arquivo.empty()) return;
    carregarArquivo(arquivo);
}

void TfrmConverterConvenio::btnGerarClick() {
    // The handler is public and can be called without a click, so it repeats the test that enables
    // the button.
    if (ocupado_ || !conversor_->estadoBotoes().gerar) return;
    executar([this] { conversor_->gerarOuFalhar(); });
}

void TfrmConverterConvenio::btnIdentificacaoClick() {
    if (ocupado_ || !conversor_->estadoBotoes().identificacao) return;
    const std::string arquivo = escolherArquivoIdentificacao(conversor_->pastaMestre().string());
    if (arquivo.empty()) return;
    gerarIdentificacaoEm(arquivo);
}

bool TfrmConverterConvenio::carregarArquivo(const std::string& arquivoMestre) {
    // The path is captured by value. A failure in the step becomes an error box and a false result
    // in executar().
    return executar([this, arquivoMestre] { conversor_->carregarOuFalhar(std::filesystem::path(arquivoMestre)); });
}

bool TfrmConverterConvenio::gerarIdentificacaoEm(const std::string& arquivo) {
    return executar([this, arquivo] { conversor_->gerarIdentificacaoOuFalhar(std::filesystem::path(arquivo)); });
}

std::string TfrmConverterConvenio::escolherArquivoMestre() {
    return openFileDialog(this, W("Abrir arquivo mestre"), "Arquivo Mestre (*NM.001)");
}

std::string TfrmConverterConvenio::escolherArquivoIdentificacao(const std::string& pasta) {
    // Suggests the identification file's fixed name inside the master file's folder. The constant
    // is turned from Windows-1252 into UTF-8 before it joins the path.
    const std::string inicial = (std::filesystem::path(pasta) /
                                 win1252ToUtf8(mk::ConverterConvenio::kNomeIdentificacao)).string();
    return saveFileDialog(this, W("Salvar arquivo de identificação"), W("Arquivo de identificação (*.in)"), inicial);
}

// Runs a step with every button disabled (the window repaints while it runs, so no click may
// start another step); the buttons then follow the conversion's state.
bool TfrmConverterConvenio::executar(const std::function<void()>& passo) {
    ocupado_ = true;
    for (QPushButton* b : {btnCarregar_, btnGerar_, btnIdentificacao_}) b->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the window on every way out. ocupado_ must be cleared before aplicarBotoes(), which
    // keeps all three buttons disabled while it is set. The destructor runs after runGuarded has
    // returned, so the window still counts as busy while an error box is open.
    struct Fim {
        TfrmConverterConvenio& janela;
        ~Fim() {
            QApplication::restoreOverrideCursor();
            janela.ocupado_ = false;
            janela.aplicarBotoes();
        }
    } fim{*this};
    return runGuarded(passo, this);
}

// Also called by the converter in the middle of a step, through botoesAlterados(). ocupado_ then
// holds the buttons disabled, and the new state shows when the step ends.
void TfrmConverterConvenio::aplicarBotoes() {
    const mk::EstadoBotoesConvenio& e = conversor_->estadoBotoes();
    btnCarregar_->setEnabled(!ocupado_ && e.carregar);
    btnGerar_->setEnabled(!ocupado_ && e.gerar);
    btnIdentificacao_->setEnabled(!ocupado_ && e.identificacao);
}

void TfrmConverterConvenio::closeEvent(QCloseEvent* event) {
    // The window goes away on close: not while a step is still using it.
    if (ocupado_) {
        event->ignore();
        return;
    }
    TmstMaster::closeEvent(event);
}

void TfrmConverterConvenio::progresso(const std::string& texto) { lblProgresso_->setText(toQ(texto)); }

// The maximum is remembered because setProgress takes position and maximum together. After
// barraMaximo(200) the bar is at 0 of 200, and barraPosicao(50) moves it to 50 of 200.
void TfrmConverterConvenio::barraMaximo(int maximo) {
    maximo_ = maximo;
    progressBar_->setProgress(0, maximo_);
}

void TfrmConverterConvenio::barraPosicao(int posicao) { progressBar_->setProgress(posicao, maximo_); }

void TfrmConverterConvenio::registrar(const std::string& linha) { setStatus(linha); }

void TfrmConverterConvenio::mensagem(mk::BoxKind tipo, const std::string& texto) {
    QtFrontEnd().showMessage(tipo, texto);
}

void TfrmConverterConvenio::repintar() { repaintNow(); }

void TfrmConverterConvenio::botoesAlterados() { aplicarBotoes(); }

}  // namespace mk::app
