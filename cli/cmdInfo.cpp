// "info": the database in use, as the main window's status bar shows it, and the company name.
#include "cli/Commands.h"
#include "data/Startup.h"

namespace mk::cli {

namespace {

int run(CommandContext& ctx)
{
    TdtmSistema& sistema = ctx.startup->sistema();
    ctx.out(sistema.textoStatusDados());
    ctx.out("Empresa: " + sistema.nomeEmpresa());
    return 0;
}

CommandRegistration reg{"info", "Mostra o banco de dados em uso (com a versão) e o nome da empresa", &run,
                        Needs::Database, Escrita::Leitura};

}  // namespace

}  // namespace mk::cli
