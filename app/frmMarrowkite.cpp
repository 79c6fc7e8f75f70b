/*
 * Runs the main window: warnings, a status bar, a menu built from a table, and the controls for
 * corrections that have no window of their own. A menu click goes by entry name through trigger to
 * a handler, which either opens a modal tool window or runs a correction. The first show queues
 * formShow, which fills the status bar and caption and then asks for the access code. A running
 * correction and the window share three flags: running, cancel requested and stopped.
 * iniciarCorrecao and terminarCorrecao must bracket each correction.
 */
#include "app/frmMarrowkite.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/Guard.h"
#include "app/QtText.h"
#include "app/frmAutenticacao.h"
#include "db/SystemValues.h"
#include "tools/Simulacao.h"

namespace mk::app {

namespace {

// Red warning of the design: 553 pixels wide, at least h high; taller when the font needs it.
QLabel* warningLabel(QWidget* parent, const char* name, const char* text, int h) {
    auto* label = new QLabel(u8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Arial"), 20);
    font.setBold(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(p);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFixedWidth(553);
    // The font and word wrap are set earlier because the height is measured from them. With h at
    // 96, text that wraps to 130 pixels gets 130, and text that needs 70 keeps 96.
    label->setMinimumHeight(std::max(h, label->heightForWidth(553)));
    return label;
}

const QString kCaption = QStringLiteral("Tarvossa Marrowkite");

}  // namespace

// The context is kept by reference and must outlive the window.
TfrmMarrowkite::TfrmMarrowkite(AppContext& context, QWidget* parent) : QMainWindow(parent), context_(context) {
    setObjectName(QStringLiteral("frmMarrowkite"));
    setWindowTitle(kCaption);
    resize(607, 466);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(24, 24, 24, 8);
    layout->setSpacing(16);
    layout->addWidget(warningLabel(central, "Label1",
                 "Recomenda-se, antes de utilizar qualquer opção deste programa que se realize um BACKUP do "
                 "banco de dados do sistema.",
                 96));
    layout->addWidget(warningLabel(central, "Label2",
                 "A utilização deste módulo e as mudanças realizadas por ele no banco de dados são de inteira "
                 "responsabilidade do cliente.",
                 96));
    layout->addWidget(warningLabel(central, "Label3",
                 "Caso você não concorde com os termos acima ou não tenha total certeza do que está fazendo, "
                 "por favor não utilize este aplicativo.",
                 128));
    layout->addStretch(1);

    // The corrections run from the menu: their simulation and their cancel.
    auto* linha = new QHBoxLayout;
    chkSimular_ = new QCheckBox(u8("Simular (não grava nada)"), central);
    chkSimular_->setObjectName(QStringLiteral("chkSimular"));
    chkSimular_->setToolTip(u8("Vale para o que este menu executa sem janela própria: Inicializar, Acertar Datas "
                               "Atendimentos e as fases de Acertar Banco ORVIK."));
    btnCancelar_ = new QPushButton(QStringLiteral("Cancelar"), central);
    btnCancelar_->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar_->setEnabled(false);
    // Without a focus policy the button takes no keyboard focus from a click or Tab.
    btnCancelar_->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(chkSimular_);
    linha->addStretch(1);
    linha->addWidget(btnCancelar_);
    layout->addLayout(linha);
    lblAvisoSimulacao_ = new QLabel(central);
    lblAvisoSimulacao_->setObjectName(QStringLiteral("lblAvisoSimulacao"));
    lblAvisoSimulacao_->setWordWrap(true);
    lblAvisoSimulacao_->setFixedWidth(553);
    layout->addWidget(lblAvisoSimulacao_);
    // The notice shows only while the box is ticked; otherwise the label is empty.
    connect(chkSimular_, &QCheckBox::toggled, this,
            [this](bool on) { lblAvisoSimulacao_->setText(on ? toQ(mk::kAvisoSimulacao) : QString()); });
    // Only raises a flag, which cancelamentoPedido() exposes. Nothing is interrupted here; the
    // running correction has to look at it.
    connect(btnCancelar_, &QPushButton::clicked, this, [this] { cancelar_ = true; });

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        panels_[i]->setFixedWidth(300);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        panels_[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panels_[i]);
    }
    setStatusBar(bar);

    buildMenu();

    // FormCreate
    if (context_.values) context_.values->Modulo = "MARROWKITE";
}

TfrmMarrowkite::~TfrmMarrowkite() = default;

// Walks the table once and remembers the latest menu of each level. A Menu row sets menus[1], a
// Submenu row sets menus[2], and other rows are added to menus[level], so a level 2 entry lands in
// the last submenu seen. Each menu or submenu must therefore come before its own entries in the
// table.
void TfrmMarrowkite::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* menus[3] = {nullptr, nullptr, nullptr};   // current menu per level
    for (const MenuItem& item : menuItems()) {
        const QString name = QString::fromLatin1(item.name);
        const QString caption = u8(item.caption);
        if (item.kind == MenuKind::Menu) {
            menus[1] = bar->addMenu(caption);
            menus[1]->setObjectName(name);
            // The menu and its action share one name; menu() and menuAction() tell them apart by
            // type.
            menus[1]->menuAction()->setObjectName(name);
            // Keeps separators visible even when they are adjacent or at the ends of the menu,
            // where Qt would otherwise hide them.
            menus[1]->setSeparatorsCollapsible(false);
            continue;
        }
        QMenu* parentMenu = menus[item.level];
        if (item.kind == MenuKind::Separator) {
            parentMenu->addSeparator();
            continue;
        }
        if (item.kind == MenuKind::Submenu) {
            menus[2] = parentMenu->addMenu(caption);
            menus[2]->setObjectName(name);
            menus[2]->menuAction()->setObjectName(name);
            menus[2]->setSeparatorsCollapsible(false);
            continue;
        }
        QAction* action = parentMenu->addAction(caption);
        action->setObjectName(name);
        switch (item.kind) {
        // Starts checked and is not added to entries_, so setHandler ignores it.
        case MenuKind::Check:
            action->setCheckable(true);
            action->setChecked(true);
            break;
        case MenuKind::Hidden:
            action->setVisible(false);
            break;
        case MenuKind::Inert:
            break;
        case MenuKind::Entry:
            entries_.insert(name);
            if (item.handler) {
                const MenuHandler h = item.handler;
                handlers_[name] = [h](TfrmMarrowkite& w) { h(w); };
            }
            action->setEnabled(item.handler != nullptr);
            // Connected even when the entry has no handler yet, so setHandler can enable it later
            // without a new connection. The name is captured, not the handler, so a click runs
            // whatever is registered at that moment.
            connect(action, &QAction::triggered, this, [this, name] { trigger(name); });
            break;
        default:
            break;
        }
    }
}

void TfrmMarrowkite::trigger(const QString& name) {
    auto it = handlers_.find(name);
    if (it == handlers_.end() || !it->second) return;
    auto handler = it->second;   // a handler may replace itself while it runs
    runGuarded([&] { handler(*this); }, this);
}

// Searches the whole child tree; null when no action has this name.
QAction* TfrmMarrowkite::menuAction(const QString& name) const {
    return findChild<QAction*>(name);
}

QMenu* TfrmMarrowkite::menu(const QString& name) const {
    return findChild<QMenu*>(name);
}

// index must be 0 or 1; it is not range checked.
QLabel* TfrmMarrowkite::statusPanel(int index) const {
    return panels_[index];
}

// A missing entry counts as not checked.
bool TfrmMarrowkite::verificarInicializacao() const {
    QAction* a = menuAction(QStringLiteral("mnuNaoVerificar"));
    return a && a->isChecked();
}

// Names that are unknown or not of kind Entry are ignored. The enabled state is taken before the
// move, since the handler's content cannot be relied on afterwards.
void TfrmMarrowkite::setHandler(const QString& name, std::function<void(TfrmMarrowkite&)> handler) {
    QAction* action = menuAction(name);
    if (!action || !entries_.contains(name)) return;
    action->setEnabled(static_cast<bool>(handler));
    handlers_[name] = std::move(handler);
}

// The QPointer becomes null if the dialog is deleted, so a window that is already gone is not
// executed. The window is shown outside the guard, which covers its creation only.
void TfrmMarrowkite::openToolWindow(const std::function<QDialog*(QWidget* owner)>& create) {
    QPointer<QDialog> window;
    if (!runGuarded([&] { window = create(this); }, this) || !window) return;
    window->exec();
}

bool TfrmMarrowkite::formShow() {
    const std::string banco = context_.values ? context_.values->BancoDados : std::string();
    // A failed reading shows its error; the access dialog runs all the same.
    runGuarded([&] {
        panels_[1]->setText(toQ(context_.statusDados ? context_.statusDados() : "Dados: " + banco + " ()"));
    }, this);
    // Guarded apart from the status text, so a failure in one does not skip the other. Without a
    // company name the caption ends in " - ".
    runGuarded([&] {
        const std::string empresa = context_.companyName ? context_.companyName() : std::string();
        setWindowTitle(kCaption + QStringLiteral(" - ") + toQ(empresa));
    }, this);

    // The dialog is created once and reused; its text is set again from SenhaSistema on each call.
    if (!autenticacao_) autenticacao_ = new TfrmAutenticacao(this);
    autenticacao_->edtSenha()->setText(context_.values ? toQ(context_.values->SenhaSistema) : QString());
    autenticacao_->exec();
    // However the dialog was closed, only the text decides.
    const std::string codigo = fromQ(autenticacao_->edtSenha()->text());
    // With no codeAccepted function set, every code is refused and the window closes.
    const bool accepted = context_.codeAccepted && context_.codeAccepted(codigo);
    if (!accepted) close();
    return accepted;
}

// Clears the flags of the previous run, so an old cancel does not stop the new correction. Turning
// the menu off keeps a second one from being started there. Without the matching terminarCorrecao
// the window would go on refusing to close.
void TfrmMarrowkite::iniciarCorrecao() {
    rodando_ = true;
    cancelar_ = false;
    parou_ = false;
    menuBar()->setEnabled(false);
    chkSimular_->setEnabled(false);
    btnCancelar_->setEnabled(true);
}

// Leaves the cancel and stopped flags as they are, so the outcome can still be read after the run.
void TfrmMarrowkite::terminarCorrecao() {
    rodando_ = false;
    btnCancelar_->setEnabled(false);
    chkSimular_->setEnabled(true);
    menuBar()->setEnabled(true);
}

void TfrmMarrowkite::closeEvent(QCloseEvent* event) {
    // Not in the middle of a correction: closing asks it to stop after its current row.
    if (rodando_) {
        cancelar_ = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Only the first show counts; later ones, such as after a restore, return early. The call is
// queued so that this event finishes before the modal access dialog starts its own event loop.
void TfrmMarrowkite::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    QMetaObject::invokeMethod(this, [this] { formShow(); }, Qt::QueuedConnection);
}

}  // namespace mk::app
