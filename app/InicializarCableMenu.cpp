/*
 * Connects the menu entry to the tool through executarCorrecao, which supplies the ToolUi.
 */
#include "app/InicializarCableMenu.h"

#include "app/MainWindowToolUi.h"
#include "app/frmMarrowkite.h"
#include "data/Startup.h"
#include "tools/InicializarCable.h"
#include "util/Errors.h"

namespace mk::app {

void Iniciarlizar1Click(TfrmMarrowkite& main) {
    AppContext& context = main.context();
    // Checked first, so that without a database no backup question appears and startup is not
    // dereferenced.
    if (!context.startup) throw mk::Error("Sem banco de dados.");
    executarCorrecao(main, [&](mk::ToolUi& ui) {
        mk::InicializarCable tool(mk::ToolContext{context.session(), ui}, context.startup->registro());
        tool.inicializar(main.verificarInicializacao());
    });
}

}  // namespace mk::app
