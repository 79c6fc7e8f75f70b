// "importar-notas MESTRE ITENS": "Importar Notas" from an old-layout master file and its item file.
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "data/Startup.h"
#include "fiscal/ImportarNotas.h"

namespace mk::cli {

namespace {

int run(CommandContext& ctx)
{
    if (ctx.args.size() != 2 || ctx.args[0].rfind("--", 0) == 0 || ctx.args[1].rfind("--", 0) == 0) {
        ctx.err("Uso: marrowkite-cli importar-notas MESTRE ITENS");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ImportarNotas tool(ui, ctx.startup->controller(), ctx.startup->cable());
    return tool.importar(ctx.args[0], ctx.args[1]) ? 0 : 1;
}

CommandRegistration reg{"importar-notas", "Importar Notas de um arquivo mestre e do seu arquivo de itens (Convênio 115, leiaute antigo)",
                        &run};

}  // namespace

}  // namespace mk::cli
