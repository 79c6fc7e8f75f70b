// "apagar-paralelos [--sim]": "Apagar Assinantes Base Paralela".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/ApagarParalelos.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// Deletes the subscribers of the parallel base through ApagarParalelos and turns its yes or no
// into the exit status: 0 when executar returns true, 1 with a message when it returns false.
int run(CommandContext& ctx)
{
    // An argument left in ctx.args ends the command with 2 before a session or the tool exists.
    if (!ctx.args.empty()) {
        ctx.err("Uso: marrowkite-cli apagar-paralelos [--sim]");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    ApagarParalelos tool(tc);
    if (!tool.executar()) {
        ctx.err(W("Nada foi apagado."));
        return 1;
    }
    return 0;
}

CommandRegistration reg{"apagar-paralelos", "Apaga todos os assinantes da base paralela (pergunta antes; --sim)",
                        &run};

}  // namespace

}  // namespace mk::cli
