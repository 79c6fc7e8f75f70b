// "inicializar-cable [--sem-verificar]": "Inicializar Banco de Dados CABLE".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "data/Startup.h"
#include "tools/InicializarCable.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// The final box goes to stdout when it tells success, to stderr when it warns.
class Saida : public TerminalToolUi {
public:
    explicit Saida(CommandContext& ctx) : TerminalToolUi(ctx), ctx_(ctx) {}
    // Boxes other than Information keep the base class behaviour. An Information box is cut at
    // carriage returns and printed line by line, so "a\rb" comes out as two lines.
    void message(BoxKind kind, const std::string& text) override {
        if (kind != BoxKind::Information) return TerminalToolUi::message(kind, text);
        for (const std::string& linha : split(text, '\r')) ctx_.out(linha);
    }

private:
    // A reference to the caller's context, which must outlive this object.
    CommandContext& ctx_;
};

// Accepts --sem-verificar, even repeated, and refuses anything else with 2. The whole list is
// checked before a session is obtained, so a wrong argument after a right one still stops the
// command in time.
int run(CommandContext& ctx)
{
    bool verificar = true;
    for (const std::string& a : ctx.args) {
        if (a != "--sem-verificar") {
            ctx.err("Uso: marrowkite-cli inicializar-cable [--sem-verificar]");
            return 2;
        }
        // Without the option verificar stays true; giving it makes the tool create the chart of
        // accounts even if there is one.
        verificar = false;
    }
    Saida ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    InicializarCable tool(tc, ctx.startup->registro());
    return tool.inicializar(verificar).ok() ? 0 : kSaidaFalhas;
}

CommandRegistration reg{"inicializar-cable",
                        "Inicializar Banco de Dados CABLE (configuração financeira e plano de contas básico); "
                        "--sem-verificar cria o plano de contas mesmo que já exista",
                        &run};

}  // namespace

}  // namespace mk::cli
