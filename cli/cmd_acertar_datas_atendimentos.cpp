// "acertar-datas-atendimentos": "Acertar Datas Atendimentos".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/AcertarDatasAtendimentos.h"

namespace mk::cli {

namespace {

int run(CommandContext& ctx)
{
    if (!ctx.args.empty()) {
        ctx.err("Uso: marrowkite-cli acertar-datas-atendimentos");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    AcertarDatasAtendimentos tool(tc);
    return tool.executar() ? 0 : kSaidaFalhas;   // ran to its end with failed statements
}

CommandRegistration reg{"acertar-datas-atendimentos",
                        "Acertar Datas Atendimentos: atendimentos encerrados sem data de atendimento", &run};

}  // namespace

}  // namespace mk::cli
