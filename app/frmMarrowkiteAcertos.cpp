/*
 * Runs corrections straight from the main menu: each handler passes executarCorrecao a function
 * that builds its tool on the current session and the given ToolUi, then executes it.
 */
#include "app/frmMarrowkiteAcertos.h"

#include "app/MainWindowToolUi.h"
#include "app/frmMarrowkite.h"
#include "tools/AcertarBancoOrvik.h"
#include "tools/AcertarDatasAtendimentos.h"

namespace mk::app {

namespace {

// The tool lives for one call, so no tool object is carried from one phase to the next.
void fase(TfrmMarrowkite& main, int n) {
    executarCorrecao(main, [&](mk::ToolUi& ui) {
        mk::AcertarBancoOrvik tool(mk::ToolContext{main.context().session(), ui});
        tool.executar(n);
    });
}

}  // namespace

void AcertarDatasAtendimentos1Click(TfrmMarrowkite& main) {
    executarCorrecao(main, [&](mk::ToolUi& ui) {
        mk::AcertarDatasAtendimentos tool(mk::ToolContext{main.context().session(), ui});
        tool.executar();
    });
}

void Fase11Click(TfrmMarrowkite& main) { fase(main, 1); }
void Fase21Click(TfrmMarrowkite& main) { fase(main, 2); }
void Fase31Click(TfrmMarrowkite& main) { fase(main, 3); }
void Fase41Click(TfrmMarrowkite& main) { fase(main, 4); }
void Fase51Click(TfrmMarrowkite& main) { fase(main, 5); }

}  // namespace mk::app
