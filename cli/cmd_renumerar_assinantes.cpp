// "renumerar-assinantes" and "renumerar-paralelos" abrir|renumerar|efetivar: the three steps of
// "Renumerar Assinantes e Contratos" and of "Renumerar Assinantes Paralelos".
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/RenumerarAssinantes.h"
#include "tools/RenumerarParalelos.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// Carries out one step of a renumbering, for subscribers or for parallel subscribers, with the
// tool class and the command name as template arguments. The steps are separate runs of the
// program: abrir prints the list, renumerar prepares the new numbers and efetivar writes them.
// Each run builds a new tool, so nothing held in memory passes from one step to the next.
template <class Ferramenta, const char* Nome>
int run(CommandContext& ctx)
{
    // No argument, or more than one, becomes an empty step, which the test below refuses.
    const std::string passo = ctx.args.size() == 1 ? ctx.args[0] : "";
    if (passo != "abrir" && passo != "renumerar" && passo != "efetivar") {
        ctx.err(std::string("Uso: marrowkite-cli ") + Nome + " abrir|renumerar|efetivar");
        return 2;
    }
    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    Ferramenta tool(tc);
    if (passo == "abrir") {
        tool.abrir();
        imprimirLista(ctx, tool.lista());
    } else if (passo == "renumerar") {
        // This tool object has not opened its list yet, whatever an earlier abrir command did, so
        // it is opened again first.
        tool.abrir();
        tool.renumerar();
    } else {
        tool.efetivar();
    }
    return 0;
}

// "abrir" only reads.
bool soAbre(const std::vector<std::string>& args) { return !args.empty() && args[0] == "abrir"; }

// The names are constexpr arrays because a string literal cannot be a template argument; the
// registration and the usage text share them.
constexpr char kAssinantes[] = "renumerar-assinantes";
constexpr char kParalelos[] = "renumerar-paralelos";

// The command is registered as a writing one, and soAbre tells its abrir step apart.
CommandRegistration regAssinantes{kAssinantes,
                                  "Renumerar Assinantes e Contratos: abrir (lista), renumerar (prepara), efetivar (grava)",
                                  &run<RenumerarAssinantes, kAssinantes>, Needs::Database, Escrita::Grava, &soAbre};
CommandRegistration regParalelos{kParalelos,
                                 "Renumerar Assinantes Paralelos: abrir (lista), renumerar (prepara), efetivar (grava)",
                                 &run<RenumerarParalelos, kParalelos>, Needs::Database, Escrita::Grava, &soAbre};

}  // namespace

}  // namespace mk::cli
