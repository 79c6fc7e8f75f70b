// "renumerar-unibanco20": "Renumerar Boletos Unibanco 20".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "data/Startup.h"
#include "data/dtmController.h"
#include "tools/RenumerarUnibanco20.h"

namespace mk::cli {

namespace {

// Renumbers the Unibanco 20 payment slips through RenumerarUnibanco20, which needs the controller
// module beside the session. The command takes no arguments: one or more give 2 before the tool is
// built, and otherwise the status is 0 once iniciar returns.
int run(CommandContext& ctx)
{
    if (!ctx.args.empty()) {
        ctx.err("Uso: marrowkite-cli renumerar-unibanco20");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    RenumerarUnibanco20 tool(tc, ctx.startup->controller());
    tool.iniciar();
    return 0;
}

CommandRegistration reg{"renumerar-unibanco20",
                        "Renumerar Boletos UNIBANCO 20: números de 18 caracteres passam a ter 14", &run};

}  // namespace

}  // namespace mk::cli
