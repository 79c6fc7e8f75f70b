/*
 * Lets the user pick a folder, runs the database backup into it and shows its progress. Both ways
 * in end in executar(): the start button reaches it through runStep, and antesDeGravar() calls it
 * directly on a window it opens for that one run. While the tool runs, closing is refused and the
 * cancel button is the way to stop it. A failure or a cancellation travels as an exception, so
 * code after executar() runs only when a backup was written.
 */
#include "app/frmBackup.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Controls.h"
#include "app/QtText.h"
#include "data/Startup.h"
#include "db/SystemValues.h"
#include "tools/FazerBackup.h"

namespace mk::app {

TfrmBackup::TfrmBackup(QWidget* owner, AppContext& context)
    : TmstMaster(owner, *context.values, QStringLiteral("frmBackup"), u8("Fazer Backup do Banco de Dados")) {
    auto* layout = new QVBoxLayout(body());
    auto* linha = new QHBoxLayout;
    lblPasta = new QLabel(u8("Pasta"), body());
    lblPasta->setObjectName("lblPasta");
    edtPasta = new QLineEdit(body());
    edtPasta->setObjectName("edtPasta");
    edtPasta->setMinimumWidth(360);
    lblPasta->setBuddy(edtPasta);
    btnPasta = botao(body(), "btnPasta", u8("..."));
    btnIniciar = botao(body(), "btnIniciar", u8("Iniciar"));
    btnCancelar = botao(body(), "btnCancelar", u8("Cancelar"));
    btnCancelar->setEnabled(false);
    linha->addWidget(lblPasta);
    linha->addWidget(edtPasta);
    linha->addWidget(btnPasta);
    linha->addWidget(btnIniciar);
    linha->addWidget(btnCancelar);
    layout->addLayout(linha);
    memSaida = new LogMemo(body());
    memSaida->setObjectName("memSaida");
    memSaida->setMinimumSize(560, 240);
    layout->addWidget(memSaida);
    pbProgresso = new ProgressBar(body());
    pbProgresso->setObjectName("pbProgresso");
    layout->addWidget(pbProgresso);

    ui_ = std::make_unique<WindowToolUi>(*this, memSaida, pbProgresso);
    // The tool is built on *ui_, so ui_ must exist first; the default folder shown next comes from
    // the tool.
    tool_ = std::make_unique<mk::FazerBackup>(*ui_, context.startup->sistema());
    edtPasta->setText(QFile::decodeName(tool_->pastaPadrao().c_str()));
    connect(btnPasta, &QPushButton::clicked, this, &TfrmBackup::btnPastaClick);
    connect(btnIniciar, &QPushButton::clicked, this, &TfrmBackup::btnIniciarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmBackup::btnCancelarClick);
}

TfrmBackup::~TfrmBackup() = default;

void TfrmBackup::btnPastaClick() {
    const std::string pasta = folderDialog(this, "Pasta do backup", QFile::encodeName(edtPasta->text()).toStdString());
    // An empty result means no folder was chosen, and the one already shown is kept.
    if (!pasta.empty()) edtPasta->setText(QFile::decodeName(pasta.c_str()));
}

void TfrmBackup::btnIniciarClick() {
    // The backup only reads the database.
    runStep({btnIniciar, btnPasta}, [this] { executar(); }, Passo::Leitura);
}

void TfrmBackup::btnCancelarClick() {
    // Reached while executar() is still running, since the button is enabled just for that time.
    tool_->cancelar();
}

std::string TfrmBackup::executar() {
    btnCancelar->setEnabled(true);
    // The destructor disables the button on return and on exception alike. The QPointer turns null
    // if the button is destroyed during the run.
    struct Desligar {
        QPointer<QPushButton> b;
        ~Desligar() {
            if (b) b->setEnabled(false);
        }
    } desligar{btnCancelar};
    return tool_->executar(QFile::encodeName(edtPasta->text()).toStdString());
}

void TfrmBackup::antesDeGravar(QWidget* owner, AppContext& context) {
    QPointer<TfrmBackup> w = new TfrmBackup(owner, context);
    w->show();
    // Closes the window on success and on failure. It acts after executar() has ended, when
    // closeEvent() no longer refuses. The QPointer covers a window that is already gone.
    struct Fechar {
        QPointer<TfrmBackup>& w;
        ~Fechar() {
            if (w) w->close();
        }
    } fechar{w};
    // This run does not pass through runStep, so the buttons that could start or alter a run are
    // disabled by hand.
    w->btnIniciar->setEnabled(false);
    w->btnPasta->setEnabled(false);
    const std::string arquivo = w->executar();
    // The window closes by itself: the tool that asked shows where the copy went.
    if (auto* dono = qobject_cast<TmstMaster*>(owner)) dono->mostrarBackup(arquivo);
}

void TfrmBackup::closeEvent(QCloseEvent* event) {
    if (tool_ && tool_->running()) {
        event->ignore();   // "Cancelar" stops it
        return;
    }
    TmstMaster::closeEvent(event);
}

}  // namespace mk::app
