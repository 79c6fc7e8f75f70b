// "renumerar-assinantes abrir|renumerar|efetivar": the three steps of "Renumerar Assinantes e Contratos".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/RenumerarAssinantes.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

int run(CommandContext& ctx)
{
    const std::string passo = ctx.args.size() == 1 ? ctx.args[0] : "";
    if (passo != "abrir" && passo != "renumerar" && passo != "efetivar") {
        ctx.err("Uso: marrowkite-cli renumerar-assinantes abrir|renumerar|efetivar");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    RenumerarAssinantes tool(tc);
    if (passo == "abrir") {
        tool.abrir();
        imprimirLista(ctx, tool.lista());
    } else if (passo == "renumerar") {
        tool.abrir();
        tool.renumerar();
    } else {
        tool.efetivar();
    }
    return 0;
}

CommandRegistration reg{"renumerar-assinantes",
                        "Renumerar Assinantes e Contratos: abrir (lista), renumerar (prepara), efetivar (grava)",
                        &run};

}  // namespace

}  // namespace mk::cli
