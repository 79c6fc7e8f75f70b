// "verificar-convenio CAMINHO/...M.001": "Verificar Arquivos Convênio 115". Prints one line per
// problem (arquivo:linha:coluna: mensagem) and the summary; exit 0 clean, 1 with problems, 2 when
// the delivery cannot be read or the access code is refused.
#include "cli/Commands.h"
#include "cli/Inicio.h"
#include "convenio115/Verificador.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

int run(CommandContext& ctx)
{
    if (ctx.args.size() != 1 || ctx.args[0].rfind("-", 0) == 0) {
        ctx.err(W("Uso: marrowkite-cli verificar-convenio CAMINHO/…M.001"));
        return 2;
    }
    if (!codigoAcessoSemBanco(ctx)) return 2;   // no database, but the access code as for every tool
    conv115::ResultadoVerificacao r;
    try {
        r = conv115::VerificarEntrega(ctx.args[0]);
    } catch (const Error& e) {
        ctx.err(e.what());
        return 2;
    }
    for (const conv115::Problema& p : r.problemas)
        ctx.out(p.arquivo + ":" + std::to_string(p.linha) + ":" + std::to_string(p.coluna) + ": " + p.mensagem);
    if (r.problemasOmitidos > 0)
        ctx.out(conv115::LinhaOmitidos(r));
    ctx.out(conv115::ResumoVerificacao(r));
    return r.limpo() ? 0 : 1;
}

CommandRegistration reg{"verificar-convenio",
                        "Verificar Arquivos Convênio 115 (CAMINHO/…M.001): 0 sem problemas, 1 com problemas, 2 ilegível",
                        &run, Needs::Nothing, Escrita::Leitura};

}  // namespace

}  // namespace mk::cli
