#include "cli/Inicio.h"

#include <csignal>
#include <cstdlib>

#include "cli/BackupTerminal.h"
#include "cli/TerminalFrontEnd.h"
#include "db/Configuracao.h"
#include "data/Startup.h"
#include "tools/Simulacao.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

volatile std::sig_atomic_t pedido = 0;
bool parada = false;   // the command stopped on the request

void aoSinal(int) { pedido = 1; }

// SIGINT and SIGTERM ask the command to stop after its current row; a second one ends the
// program as usual.
class SinaisDeCancelamento {
public:
    SinaisDeCancelamento() {
        pedido = 0;
        parada = false;
        struct sigaction novo {};
        novo.sa_handler = aoSinal;
        novo.sa_flags = SA_RESETHAND;
        sigemptyset(&novo.sa_mask);
        sigaction(SIGINT, &novo, &int_);
        sigaction(SIGTERM, &novo, &term_);
    }
    ~SinaisDeCancelamento() {
        sigaction(SIGINT, &int_, nullptr);
        sigaction(SIGTERM, &term_, nullptr);
    }
    SinaisDeCancelamento(const SinaisDeCancelamento&) = delete;
    SinaisDeCancelamento& operator=(const SinaisDeCancelamento&) = delete;

private:
    struct sigaction int_ {}, term_ {};
};

void informarCancelamento(const CommandContext& ctx)
{
    ctx.err(W("Cancelado pelo usuário: o comando não foi concluído."));
}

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
    else {
        codigo = lerConfiguracao(ctx.dirSistema, ctx.primeiroArgumento, caminhoIniSuite()).senhaSistema;
        if (const std::string aviso = avisoIniSuite(caminhoIniSuite()); !aviso.empty())
            ctx.err(aviso);
    }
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

bool cancelamentoPedido()
{
    return pedido != 0;
}

void marcarParada()
{
    parada = true;
}

int executarComBanco(const Command& comando, CommandContext& ctx, const std::optional<std::string>& senhaOpcao)
{
    // The access code first: it needs no database, and a wrong one does nothing at all (no
    // connection, no clock set, no rows written).
    if (senhaOpcao)
        ctx.senha = senhaOpcao;
    if (!codigoAcessoSemBanco(ctx))
        return 1;

    ParametrosSistema p = ParametrosSistema::doPrograma(ctx.primeiroArgumento);
    if (ctx.dirSistema != p.dirSistema)
        p.instalado = false;   // --dir: that folder, as a program run from its own folder
    p.dirSistema = ctx.dirSistema;

    Startup startup(*ctx.fe, std::move(p));
    Startup::Ganchos ganchos;
    ganchos.janelaPrincipal = [](TdtmSistema& s) { s.valores().Modulo = "MARROWKITE"; };
    startup.executar(ganchos);

    TdtmSistema& sistema = startup.sistema();
    // Every failure the handler reported (it let the command go on) makes the run incomplete.
    const ConnectionErrorHandler& handler = sistema.sessao().errorHandler();
    ctx.startup = &startup;
    // A simulation writes nothing: no backup before it.
    if (ctx.backup && !ctx.simular && comando.grava(ctx.args) && !backupNoTerminal(ctx, {})) {
        ctx.startup = nullptr;
        informarFalhas(ctx, handler.falhas(), pastaArquivos(sistema.valores()));
        return 1;   // the command does not run without the backup asked for
    }
    int status = 0;
    const bool simulacao = ctx.simular && comando.grava(ctx.args);
    {
        SinaisDeCancelamento sinais;
        // Rolled back when the command ends, also on an error; the summary goes after its output.
        Simulacao simulada(sistema.sessao(), simulacao);
        auto resumo = [&] {
            if (!simulada.ativa()) return;
            for (const std::string& l : simulada.encerrar()) ctx.out(l);
        };
        try {
            status = comando.run(ctx);
            if (parada) {
                informarCancelamento(ctx);   // a run that stops by itself after a cancel (imports)
                status = kSaidaCancelada;
            }
        } catch (const Cancelado&) {
            informarCancelamento(ctx);
            status = kSaidaCancelada;
        } catch (...) {
            ctx.startup = nullptr;
            try {
                resumo();
            } catch (const std::exception& e) {
                ctx.err(e.what());
            }
            informarFalhas(ctx, handler.falhas(), pastaArquivos(sistema.valores()));
            throw;
        }
        resumo();
    }
    ctx.startup = nullptr;
    informarFalhas(ctx, handler.falhas(), pastaArquivos(sistema.valores()));
    if (status == 0 && handler.falhas() > 0)
        status = kSaidaFalhas;
    return status;
}

}  // namespace mk::cli
