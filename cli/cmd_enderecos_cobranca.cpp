// "ajustar-enderecos --inicial N --final N": "Ajustar Endereços de Cobrança";
// "verificar-enderecos --inicial N --final N": "Verificar Endereços de Cobrança Excedentes".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "data/Startup.h"
#include "tools/EnderecosCobranca.h"

namespace mk::cli {

namespace {

// Adjusts or checks the billing addresses of a range of subscriber identifiers, two commands built
// from one template. The flag Ajustar picks the command name in the usage text, the method called
// on EnderecosCobranca and the wording of the closing line. Both methods give a result with a
// count of refusals, which decides between status 0 and kSaidaFalhas.
template <bool Ajustar>
int run(CommandContext& ctx)
{
    const char* nome = Ajustar ? "ajustar-enderecos" : "verificar-enderecos";
    // An unknown argument clears this, which leaves both options unset below, so that one test
    // covers unknown and missing arguments alike.
    bool ok = true;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // Steps over the value of a separate option; in --inicial 10 the 10 is never compared with
        // the option names.
        if (a == "--inicial" || a == "--final") ++i;
        else if (a.rfind("--inicial=", 0) != 0 && a.rfind("--final=", 0) != 0) ok = false;
    }
    const auto inicial = ok ? opcao(ctx, "--inicial") : std::nullopt;
    const auto final_ = ok ? opcao(ctx, "--final") : std::nullopt;
    if (!inicial || !final_) {
        ctx.err(std::string("Uso: marrowkite-cli ") + nome + " --inicial N --final N");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    EnderecosCobranca tool(tc, ctx.startup->registro());
    const auto r = Ajustar ? tool.ajustar(*inicial, *final_) : tool.verificar(*inicial, *final_);
    // The closing line is logged before the status is chosen, so it appears when there were
    // refusals too.
    ui.log(EnderecosCobranca::linhaFinal(r, Ajustar));
    return r.recusados == 0 ? 0 : kSaidaFalhas;
}

CommandRegistration ajustar{"ajustar-enderecos",
                            "Ajustar Endereços de Cobrança dos assinantes de um intervalo de identificadores",
                            &run<true>};
CommandRegistration verificar{"verificar-enderecos",
                              "Verificar Endereços de Cobrança Excedentes (mais de 38 caracteres) de um intervalo",
                              &run<false>};

}  // namespace

}  // namespace mk::cli
