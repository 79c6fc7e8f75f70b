// "acertar-orvik --fase 1..5 [--sim]": "Acertar Banco ORVIK", one phase.
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/AcertarBancoOrvik.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// Runs one phase of the ORVIK repair, chosen by --fase, and maps the tool's result to the exit
// status: 0 when concluded, 1 when refused, kSaidaFalhas for the remaining case. Arguments are
// checked before a session is obtained, so a usage error ends with 2 and no tool is built.
int run(CommandContext& ctx)
{
    // Two arguments are required, the option and its value as separate words; --fase=3 counts as
    // one and gets the usage text.
    const auto fase = ctx.args.size() == 2 ? opcao(ctx, "--fase") : std::nullopt;
    if (!fase || fase->size() != 1 || (*fase)[0] < '1' || (*fase)[0] > '5') {
        ctx.err("Uso: marrowkite-cli acertar-orvik --fase 1..5 [--sim]");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    AcertarBancoOrvik tool(tc);
    // The check above leaves one character from '1' to '5', so '3' - '0' gives 3.
    const int n = (*fase)[0] - '0';
    switch (tool.executar(n)) {
    case AcertarBancoOrvik::Resultado::Concluida:
        return 0;
    case AcertarBancoOrvik::Resultado::Recusada:
        ctx.err(W("Nada foi alterado."));
        return 1;
    default:
        return kSaidaFalhas;   // ran to its end with failed statements
    }
}

CommandRegistration reg{"acertar-orvik",
                        "Acertar Banco ORVIK: executa uma das fases 1 a 5 (pergunta antes; --sim)", &run};

}  // namespace

}  // namespace mk::cli
