// "desfazer-reajuste --plano CD_PLANO --data dd/mm/aaaa": "Desfazer Reajuste".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/DesfazerReajuste.h"
#include "tools/Planos.h"
#include "util/DateTime.h"

namespace mk::cli {

namespace {

// Undoes the price adjustment that a plan's contracts received on a given date. The loop in run
// only refuses unknown arguments; opcao then fetches the values, the date is parsed and the plan
// code is resolved to its id before DesfazerReajuste starts. The status is 0 when the tool counts
// no refusals and kSaidaFalhas otherwise.
int uso(CommandContext& ctx)
{
    ctx.err("Uso: marrowkite-cli desfazer-reajuste --plano CD_PLANO --data dd/mm/aaaa");
    return 2;
}

int run(CommandContext& ctx)
{
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // The value after a separate option is skipped unread, so it is not judged as an option
        // itself.
        if (a == "--plano" || a == "--data") ++i;
        else if (a.rfind("--plano=", 0) != 0 && a.rfind("--data=", 0) != 0) return uso(ctx);
    }
    const auto plano = opcao(ctx, "--plano");
    const auto data = opcao(ctx, "--data");
    if (!plano || !data) return uso(ctx);
    const DateTime dia = parseDate(*data);
    Session& s = sessao(ctx);
    // The tool works on the plan's id, while the user types its code.
    const int64_t idPlano = idPlanoDoCodigo(s, *plano);

    TerminalToolUi ui(ctx);
    ToolContext tc{s, ui};
    DesfazerReajuste tool(tc);
    tool.desfazer(idPlano, dia);
    return tool.recusados() == 0 ? 0 : kSaidaFalhas;
}

CommandRegistration reg{"desfazer-reajuste",
                        "Desfazer Reajuste dos contratos de um plano reajustados numa data", &run};

}  // namespace

}  // namespace mk::cli
