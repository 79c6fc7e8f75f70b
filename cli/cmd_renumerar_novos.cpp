// "renumerar-novos abrir|renumerar --id-inicial N [--codigo N]": "Renumerar Novos Assinantes".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/RenumerarNovosAssinantes.h"

namespace mk::cli {

namespace {

// Lists or renumbers the new subscribers from an internal identifier on. The first argument names
// the step and the rest are options; both steps open the list from --id-inicial, then abrir prints
// it and renumerar goes on to change the codes.
int uso(CommandContext& ctx)
{
    ctx.err("Uso: marrowkite-cli renumerar-novos abrir --id-inicial N");
    ctx.err("     marrowkite-cli renumerar-novos renumerar --id-inicial N --codigo N");
    return 2;
}

int run(CommandContext& ctx)
{
    if (ctx.args.empty()) return uso(ctx);
    const std::string passo = ctx.args[0];
    // Starts at 1 because argument 0 is the step, which is checked further down.
    for (size_t i = 1; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--id-inicial" || a == "--codigo") ++i;
        else if (a.rfind("--id-inicial=", 0) != 0 && a.rfind("--codigo=", 0) != 0) return uso(ctx);
    }
    const auto id = opcao(ctx, "--id-inicial");
    const auto codigo = opcao(ctx, "--codigo");
    // The identifier is needed by both steps, the code only by renumerar; abrir accepts --codigo
    // and makes no use of it.
    if (!id || (passo != "abrir" && passo != "renumerar") || (passo == "renumerar" && !codigo)) return uso(ctx);

    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    RenumerarNovosAssinantes tool(tc);
    // Done for both steps, so renumerar works on a list opened in this same run.
    tool.abrir(*id);
    if (passo == "abrir") imprimirLista(ctx, tool.lista());
    else tool.renumerar(*codigo, *id);
    return 0;
}

// "abrir" only reads.
bool soAbre(const std::vector<std::string>& args) { return !args.empty() && args[0] == "abrir"; }

CommandRegistration reg{"renumerar-novos",
                        "Renumerar Novos Assinantes a partir de um código interno: abrir, renumerar", &run,
                        Needs::Database, Escrita::Grava, &soAbre};

}  // namespace

}  // namespace mk::cli
