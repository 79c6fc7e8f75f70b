// "importar-atendimentos ARQUIVO" (.xls, .xlsx or .ods): "Importar Atendimentos".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "data/Startup.h"
#include "data/dtmCable.h"
#include "tools/ImportarAtendimentos.h"

namespace mk::cli {

namespace {

// Imports service records from one spreadsheet file. The tool's records are opened first, then
// importar reads the file and returns its counts.
int run(CommandContext& ctx)
{
    // A lone argument starting with two dashes is taken for a mistyped option, not for a file
    // name.
    if (ctx.args.size() != 1 || ctx.args[0].rfind("--", 0) == 0) {
        ctx.err("Uso: marrowkite-cli importar-atendimentos ARQUIVO.xls|.xlsx|.ods");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    ImportarAtendimentos tool(tc, ctx.startup->cable());
    tool.abrirAtendimentos();
    const ContagemImportacao n = tool.importar(ctx.args[0]);
    // A run that adds no record ends with 1, even when importar returned normally.
    return n.adicionados > 0 ? 0 : 1;
}

CommandRegistration reg{"importar-atendimentos", "Importar Atendimentos de uma planilha (.xls, .xlsx ou .ods)", &run};

}  // namespace

}  // namespace mk::cli
