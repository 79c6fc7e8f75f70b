#include "cli/Inicio.h"

#include <cstdlib>

#include "cli/BackupTerminal.h"
#include "cli/TerminalFrontEnd.h"
#include "db/Configuracao.h"
#include "data/Startup.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// Count of the operations the connection error handler reported, on stderr.
void informarFalhas(const CommandContext& ctx, int falhas, const std::string& dirSistema)
{
    if (falhas <= 0)
        return;
    const std::string quantas = falhas == 1 ? W("1 operação falhou") : std::to_string(falhas) + W(" operações falharam");
    ctx.err(quantas + W(" no banco de dados; veja as mensagens acima e o log em ") + dirSistema + "log/.");
}

}  // namespace

std::optional<Settings> codigoAcessoSemBanco(CommandContext& ctx)
{
    Settings settings;
    try {
        settings = Settings::load(Settings::caminhoPadrao(ctx.dirSistema));
    } catch (const SettingsError& e) {
        ctx.err(e.what());
        return std::nullopt;
    }
    std::string codigo;
    if (ctx.senha)
        codigo = *ctx.senha;
    else if (const char* env = std::getenv("MARROWKITE_SENHA"); env && *env)
        codigo = utf8ToWin1252(env);
    else
        codigo = lerConfiguracao(ctx.dirSistema, ctx.primeiroArgumento, caminhoIniSuite()).senhaSistema;
    if (!settings.temCodigosAcesso()) {
        ctx.err(W("Nenhum código de acesso está configurado: grave-os com \"marrowkite-cli configurar\"."));
        return std::nullopt;
    }
    if (!settings.codigoAceito(codigo)) {
        ctx.err(W("Código de acesso recusado."));
        return std::nullopt;
    }

    return settings;
}

int executarComBanco(const Command& comando, CommandContext& ctx, const std::optional<std::string>& senhaOpcao)
{
    ParametrosSistema p = ParametrosSistema::doPrograma(ctx.primeiroArgumento);
    if (ctx.dirSistema != p.dirSistema)
        p.instalado = false;   // --dir: that folder, as a program run from its own folder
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

    // Every failure the handler reported (it let the command go on) makes the run incomplete.
    const ConnectionErrorHandler& handler = sistema.sessao().errorHandler();
    ctx.startup = &startup;
    if (ctx.backup && comando.escrita == Escrita::Grava && !backupNoTerminal(ctx, {})) {
        ctx.startup = nullptr;
        informarFalhas(ctx, handler.falhas(), pastaArquivos(sistema.valores()));
        return 1;   // the command does not run without the backup asked for
    }
    int status = 0;
    try {
        status = comando.run(ctx);
    } catch (...) {
        ctx.startup = nullptr;
        informarFalhas(ctx, handler.falhas(), pastaArquivos(sistema.valores()));
        throw;
    }
    ctx.startup = nullptr;
    informarFalhas(ctx, handler.falhas(), pastaArquivos(sistema.valores()));
    if (status == 0 && handler.falhas() > 0)
        status = kSaidaFalhas;
    return status;
}

}  // namespace mk::cli
