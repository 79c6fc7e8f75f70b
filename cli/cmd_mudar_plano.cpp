// "mudar-plano --origem CD_PLANO --destino CD_PLANO": "Mudar Assinantes de Plano".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/MudarPlano.h"
#include "tools/Planos.h"

namespace mk::cli {

namespace {

// Moves the contracts of one plan to another. run refuses unknown arguments, requires both plan
// codes and resolves them to ids in the same session the tool then uses. MudarPlano counts the
// refusals, and one or more turn the status from 0 into kSaidaFalhas.
int uso(CommandContext& ctx)
{
    ctx.err("Uso: marrowkite-cli mudar-plano --origem CD_PLANO --destino CD_PLANO");
    return 2;
}

int run(CommandContext& ctx)
{
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // Skips the value as well, which opcao picks up after the loop.
        if (a == "--origem" || a == "--destino") ++i;
        else if (a.rfind("--origem=", 0) != 0 && a.rfind("--destino=", 0) != 0) return uso(ctx);
    }
    const auto origem = opcao(ctx, "--origem");
    const auto destino = opcao(ctx, "--destino");
    if (!origem || !destino) return uso(ctx);
    Session& s = sessao(ctx);
    const int64_t idOrigem = idPlanoDoCodigo(s, *origem);
    // Both codes are resolved before the tool is built, so the change starts with two ids in hand.
    const int64_t idDestino = idPlanoDoCodigo(s, *destino);

    TerminalToolUi ui(ctx);
    ToolContext tc{s, ui};
    MudarPlano tool(tc);
    tool.mudar(idOrigem, idDestino);
    return tool.recusados() == 0 ? 0 : kSaidaFalhas;
}

CommandRegistration reg{"mudar-plano", "Mudar Assinantes de Plano: os contratos de um plano passam a outro", &run};

}  // namespace

}  // namespace mk::cli
