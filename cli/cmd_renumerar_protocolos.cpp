// "renumerar-protocolos --inicial dd/mm/aaaa --final dd/mm/aaaa": "Renumerar Protocolos".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/RenumerarProtocolos.h"
#include "util/DateTime.h"

namespace mk::cli {

namespace {

// Renumbers the protocols of the service records between two dates. run refuses unknown arguments,
// requires both dates and parses them before it obtains the session and builds
// RenumerarProtocolos. The status is 0 once renumerar returns.
int uso(CommandContext& ctx)
{
    ctx.err("Uso: marrowkite-cli renumerar-protocolos --inicial dd/mm/aaaa --final dd/mm/aaaa");
    return 2;
}

int run(CommandContext& ctx)
{
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // Moves past the date that follows a separate option; the form with '=' carries its own.
        if (a == "--inicial" || a == "--final") ++i;
        else if (a.rfind("--inicial=", 0) != 0 && a.rfind("--final=", 0) != 0) return uso(ctx);
    }
    const auto inicial = opcao(ctx, "--inicial");
    const auto final_ = opcao(ctx, "--final");
    if (!inicial || !final_) return uso(ctx);
    // The tool receives DateTime values, not the dd/mm/aaaa texts, and both are parsed before the
    // session is obtained.
    const DateTime de = parseDate(*inicial), ate = parseDate(*final_);

    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    RenumerarProtocolos tool(tc);
    tool.renumerar(de, ate);
    return 0;
}

CommandRegistration reg{"renumerar-protocolos", "Renumerar Protocolos dos atendimentos de um intervalo de datas",
                        &run};

}  // namespace

}  // namespace mk::cli
