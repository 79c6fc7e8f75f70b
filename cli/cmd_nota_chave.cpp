// "nota-chave ID_NOTA": a note's totals and its authentication code.
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "data/Startup.h"
#include "db/Value.h"
#include "fiscal/NotaChave.h"
#include "util/Errors.h"
#include "util/Funcoes.h"

namespace mk::cli {

namespace {

// Prints the totals and the authentication code of one invoice, as notaCalculada works them out
// from its id. A wrong id gives 2 and a note that is not found gives 1, each with a message on the
// error output.
int run(CommandContext& ctx)
{
    if (ctx.args.size() != 1) {
        ctx.err("Uso: marrowkite-cli nota-chave ID_NOTA");
        return 2;
    }
    int64_t id = 0;
    try {
        // A text that is not a whole number raises ConversionError, handled here as a usage error.
        id = inteiroDoCampo(ctx.args[0], "ID_NOTA");
    } catch (const ConversionError& e) {
        ctx.err(e.what());
        return 2;
    }
    // Zero and negative numbers convert without error but are no note id, so they are refused
    // apart.
    if (id <= 0) {
        ctx.err("Uso: marrowkite-cli nota-chave ID_NOTA");
        return 2;
    }
    const auto n = notaCalculada(ctx.startup->controller(), ctx.startup->cable(), id);
    if (!n) {
        // Byte E3 is the letter ã in Windows-1252; the escape ends there because the o after it is
        // no hexadecimal digit.
        ctx.err("Nota " + std::to_string(id) + " n\xE3o encontrada");
        return 1;
    }
    ctx.out("ID_NOTA: " + std::to_string(n->idNota));
    ctx.out("CD_CLIENTE: " + n->cdCliente);
    ctx.out("CD_NOTA: " + n->cdNota);
    ctx.out("VL_TOTAL: " + formatFixed(n->vlTotal, 2));
    ctx.out("VL_BASECALCULO: " + formatFixed(n->vlBaseCalculo, 2));
    // The rate goes through formatFloat, without the fixed two decimals of the amounts.
    ctx.out("PR_ICMS: " + formatFloat(n->prIcms));
    ctx.out("VL_ICMS: " + formatFixed(n->vlIcms, 2));
    ctx.out("CD_CHAVE: " + n->cdChave);
    return 0;
}

CommandRegistration reg{"nota-chave", "Totais e código de autenticação (CD_CHAVE) de uma nota fiscal", &run,
                        Needs::Database, Escrita::Leitura};

}  // namespace

}  // namespace mk::cli
