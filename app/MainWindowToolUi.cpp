/*
 * Runs a correction in the main window and reports its outcome in one final box. executarCorrecao
 * asks about the backup, marks the window as running, calls the tool with a MainWindowToolUi and
 * then builds the text from the simulation summary and the kept log lines.
 */
#include "app/MainWindowToolUi.h"

#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>

#include "app/FrontEndQt.h"
#include "app/PerguntaBackup.h"
#include "app/QtText.h"
#include "app/frmMarrowkite.h"
#include "tools/Simulacao.h"
#include "util/Text.h"

namespace mk::app {

// Undoes busy(true) calls left open by an exception: at depth 2 the override cursor is restored
// twice.
MainWindowToolUi::~MainWindowToolUi() {
    while (busyDepth_ > 0) busy(false);
}

mk::FrontEnd& MainWindowToolUi::frontEnd() {
    static QtFrontEnd qt;
    return main_.context().frontEnd ? *main_.context().frontEnd : qt;
}

void MainWindowToolUi::status(const std::string& text) {
    if (QLabel* panel = main_.statusPanel(0)) {
        panel->setText(toQ(text));
        panel->setToolTip(toQ(text));
    }
}

bool MainWindowToolUi::confirm(const std::string& question) { return frontEnd().askYesNo(question); }

void MainWindowToolUi::message(mk::BoxKind kind, const std::string& text) { frontEnd().showMessage(kind, text); }

void MainWindowToolUi::repaint() {
    if (main_.correcaoRodando()) QCoreApplication::processEvents();
}

bool MainWindowToolUi::cancelado() { return main_.cancelamentoPedido(); }

void MainWindowToolUi::parou() { main_.marcarParada(); }

void MainWindowToolUi::busy(bool on) {
    if (on) {
        ++busyDepth_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

bool executarCorrecao(TfrmMarrowkite& main, const std::function<void(mk::ToolUi&)>& correcao) {
    // repaint() processes events during a run, so a second menu click can arrive here before the
    // first run has ended.
    if (main.correcaoRodando()) throw mk::Error(mk::W("Uma correção já está em execução."));
    const bool simular = main.chkSimular() && main.chkSimular()->isChecked();
    // A simulation writes nothing: no backup is offered before it.
    if (!simular) PerguntaBackup::antesDeGravar(&main);
    MainWindowToolUi ui(main);
    // Ends the running state on each way out, including an exception other than Cancelado.
    struct Rodando {
        TfrmMarrowkite& m;
        explicit Rodando(TfrmMarrowkite& w) : m(w) { m.iniciarCorrecao(); }
        ~Rodando() { m.terminarCorrecao(); }
    } rodando(main);

    bool cancelado = false;
    std::vector<std::string> resumo;
    {
        // The inner block destroys the simulation before the final box waits for the user.
        std::optional<mk::Simulacao> simulacao;
        if (simular) simulacao.emplace(main.context().session(), true);
        try {
            correcao(ui);
        } catch (const mk::Cancelado&) {
            cancelado = true;
        }
        if (simulacao) resumo = simulacao->encerrar();
    }
    // A tool may also stop by returning normally, so the window's own stop mark counts too.
    cancelado = cancelado || main.parou();

    std::string texto;
    if (cancelado) {
        texto = mk::W("A execução foi cancelada pelo usuário e não foi concluída.");
        const std::string linha = ui.linhas().empty() ? std::string() : ui.linhas().back();
        if (linha.rfind(mk::W("Cancelado pelo usuário"), 0) == 0) {
            texto += "\r" + linha;
            ui.status(linha);
        }
    }
    for (const std::string& l : resumo) texto += (texto.empty() ? "" : "\r") + l;
    // A full run without simulation leaves the text empty and shows no box. A cancelled run gives
    // a Warning, but with summary lines it becomes Information.
    if (!texto.empty()) ui.message(cancelado && resumo.empty() ? mk::BoxKind::Warning : mk::BoxKind::Information, texto);
    return !cancelado;
}

}  // namespace mk::app
