// "apagar-protocolo PROTOCOLO [--sim]": "Apagar Protocolos".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/ApagarProtocolos.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// Deletes the service record of one protocol through ApagarProtocolos: status 0 when apagar
// returns true, 1 with a message when it returns false, 2 when there is not exactly one argument.
int run(CommandContext& ctx)
{
    if (ctx.args.size() != 1) {
        ctx.err("Uso: marrowkite-cli apagar-protocolo PROTOCOLO [--sim]");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    ApagarProtocolos tool(tc);
    // The tool receives the protocol in Windows-1252, so the UTF-8 argument is converted first.
    if (!tool.apagar(utf8ToWin1252(ctx.args[0]))) {
        ctx.err(W("Nada foi apagado."));
        return 1;
    }
    return 0;
}

CommandRegistration reg{"apagar-protocolo", "Apaga o atendimento de um protocolo (pergunta antes; --sim)", &run};

}  // namespace

}  // namespace mk::cli
