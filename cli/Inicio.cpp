#include "cli/Inicio.h"

#include <cstdlib>

#include "cli/BackupTerminal.h"
#include "cli/TerminalFrontEnd.h"
#include "data/Startup.h"
#include "util/Text.h"

namespace mk::cli {

int executarComBanco(const Command& comando, CommandContext& ctx, const std::optional<std::string>& senhaOpcao)
{
    ParametrosSistema p = ParametrosSistema::doPrograma(ctx.primeiroArgumento);
    p.dirSistema = ctx.dirSistema;

    Startup startup(*ctx.fe, std::move(p));
    Startup::Ganchos ganchos;
    ganchos.janelaPrincipal = [](TdtmSistema& s) { s.valores().Modulo = "MARROWKITE"; };
    startup.executar(ganchos);

    TdtmSistema& sistema = startup.sistema();
    std::string codigo;
    if (senhaOpcao) {
        codigo = *senhaOpcao;
    } else if (const char* env = std::getenv("MARROWKITE_SENHA"); env && *env) {
        codigo = utf8ToWin1252(env);
    } else {
        codigo = sistema.valores().SenhaSistema;
    }
    if (!sistema.settings().temCodigosAcesso()) {
        ctx.err(W("Nenhum código de acesso está configurado: grave-os com \"marrowkite-cli configurar\"."));
        return 1;
    }
    if (!sistema.codigoAceito(codigo)) {
        ctx.err(W("Código de acesso recusado."));
        return 1;
    }

    ctx.startup = &startup;
    if (ctx.backup && comando.escrita == Escrita::Grava && !backupNoTerminal(ctx, {})) {
        ctx.startup = nullptr;
        return 1;   // the command does not run without the backup asked for
    }
    const int status = comando.run(ctx);
    ctx.startup = nullptr;
    return status;
}

}  // namespace mk::cli
