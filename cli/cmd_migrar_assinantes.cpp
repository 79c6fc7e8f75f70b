// "migrar-assinantes": "Migrar Assinantes com Atendimentos".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/MigrarAssinantes.h"

namespace mk::cli {

namespace {

// Migrates subscribers through MigrarAssinantes, which does all the work in iniciar. An argument
// of any kind gives 2 before a session is obtained; otherwise the status is 0 once iniciar
// returns.
int run(CommandContext& ctx)
{
    if (!ctx.args.empty()) {
        ctx.err("Uso: marrowkite-cli migrar-assinantes");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    MigrarAssinantes tool(tc);
    tool.iniciar();
    return 0;
}

CommandRegistration reg{"migrar-assinantes",
                        "Migrar Assinantes com Atendimentos finalizados em novembro e dezembro de 2008", &run};

}  // namespace

}  // namespace mk::cli
