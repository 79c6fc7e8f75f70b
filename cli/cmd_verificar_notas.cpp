// "verificar-notas [--codigo CD_CLIENTE]": "Verificar Notas" from a subscriber code. Exit status 0
// when the walk reached the end, 3 when it stopped on a note at fault.
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "data/Startup.h"
#include "fiscal/VerificarNotas.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

int run(CommandContext& ctx)
{
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--codigo" && i + 1 < ctx.args.size()) ++i;
        else if (a.rfind("--codigo=", 0) != 0) {
            ctx.err("Uso: marrowkite-cli verificar-notas [--codigo CD_CLIENTE]");
            return 2;
        }
    }
    const std::string codigo = utf8ToWin1252(opcao(ctx, "--codigo").value_or("100001"));
    TerminalToolUi ui(ctx);
    VerificarNotas tool(ui, ctx.startup->controller(), ctx.startup->cable());
    tool.aoReparar = [&ctx](const std::string& r) { ctx.out("Reparo: assinante " + r); };
    if (tool.iniciar(codigo)) {
        ctx.out("Fim: todas as notas verificadas");
        return 0;
    }
    const VerificarNotas::Parada& p = tool.parada();
    ctx.out("Parou em " + p.checagem + ": assinante " + p.cdCliente + ", nota " + std::to_string(p.idNota));
    return 3;
}

CommandRegistration reg{"verificar-notas", "Verificar Notas Fiscais a partir de um código de assinante (padrão 100001)",
                        &run};

}  // namespace

}  // namespace mk::cli
