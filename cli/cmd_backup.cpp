// "backup [--pasta PASTA]": "Fazer Backup do Banco de Dados".
#include <csignal>

#include "cli/BackupTerminal.h"
#include "cli/Inicio.h"
#include "cli/TerminalToolUi.h"
#include "data/Startup.h"
#include "tools/FazerBackup.h"

namespace mk::cli {

namespace {

// Backs up the database from the terminal, with Ctrl+C turned into a cancellation request. The
// signal handler does no more than set this flag, and backupNoTerminal gives FazerBackup a
// callback that reports it together with cancelamentoPedido(). When the backup fails, run reads
// the same flag to tell a cancellation from an error, so it must keep its value after
// backupNoTerminal returns.
volatile std::sig_atomic_t interrompido = 0;

void aoInterromper(int) { interrompido = 1; }

// The progress lines only (each is also the status).
class BackupUi : public TerminalToolUi {
public:
    using TerminalToolUi::TerminalToolUi;
    void progress(const std::string&, long, long) override {}
    void status(const std::string&) override {}
};

int uso(CommandContext& ctx)
{
    ctx.err("Uso: marrowkite-cli backup [--pasta PASTA]");
    return 2;
}

int run(CommandContext& ctx)
{
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // A separate --pasta is followed by its value, which is stepped over here and fetched by
        // opcao below.
        if (a == "--pasta") ++i;
        else if (a.rfind("--pasta=", 0) != 0) return uso(ctx);
    }
    const auto pasta = opcao(ctx, "--pasta");
    if (backupNoTerminal(ctx, pasta.value_or(""))) return 0;
    // Reached only when the backup did not finish; one that completed in spite of Ctrl+C has
    // already returned 0.
    return interrompido || cancelamentoPedido() ? kSaidaCancelada : 1;
}

CommandRegistration reg{"backup", "Fazer Backup do Banco de Dados (arquivo .fbk na pasta backup ao lado do sistema.ini)",
                        &run, Needs::Database, Escrita::Leitura};

}  // namespace

bool backupNoTerminal(CommandContext& ctx, const std::string& pasta)
{
    BackupUi ui(ctx);
    FazerBackup backup(ui, ctx.startup->sistema());
    // Cleared before the handler is installed, so an interruption left from an earlier call does
    // not cancel this backup.
    interrompido = 0;
    struct sigaction novo {}, antigo {};
    novo.sa_handler = aoInterromper;
    sigemptyset(&novo.sa_mask);
    sigaction(SIGINT, &novo, &antigo);
    bool ok = false;
    try {
        backup.executar(pasta, [] { return interrompido != 0 || cancelamentoPedido(); });   // its last line names the file
        ok = true;
    } catch (const std::exception& e) {
        ctx.err(e.what());
    }
    // Puts back the SIGINT handling found on entry; the catch above lets a backup that failed with
    // a std::exception get here too.
    sigaction(SIGINT, &antigo, nullptr);
    return ok;
}

}  // namespace mk::cli
