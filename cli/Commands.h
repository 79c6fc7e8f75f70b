#pragma once
// Command table of marrowkite-cli. Each command lives in its own file and registers itself:
//
//     static int run(mk::cli::CommandContext& ctx) { ... }
//     static mk::cli::CommandRegistration reg{"converter-convenio", "Converte ...", &run};
//
// Commands that need the database run after the whole start-up (configuration, connection step,
// data modules) and after the access code was accepted; ctx.startup is then set.
#include <optional>
#include <string>
#include <vector>

namespace mk {
class Startup;
}

namespace mk::cli {

class TerminalFrontEnd;

struct CommandContext {
    std::vector<std::string> args;    // arguments after the command name, as typed (UTF-8)
    std::string dirSistema;           // folder of sistema.ini, ending in '/'
    std::optional<std::string> primeiroArgumento;   // first program argument (Windows-1252)
    bool sim = false;                 // --sim: questions are answered "Sim"
    bool backup = false;              // --backup: a backup before a command that writes
    bool simular = false;             // --simular: a command that writes runs and everything is rolled back
    TerminalFrontEnd* fe = nullptr;
    Startup* startup = nullptr;       // null for commands that do not need the database
    std::optional<std::string> senha; // --senha (Windows-1252), for commands that check the code without the database

    // Output at the terminal; texts are Windows-1252 and converted to UTF-8.
    void out(const std::string& linha) const;    // stdout: log lines, status texts, results
    void err(const std::string& linha) const;    // stderr: errors
};

// Exit statuses: 0 done; 1 ended on an error (start-up, access code, an error that stopped the
// command); 2 wrong usage; kSaidaFalhas when the command ran to its end but the connection
// error handler reported failed operations (their count goes to stderr).
constexpr int kSaidaFalhas = 3;
// Exit status of a run the user stopped (Ctrl+C, SIGINT or SIGTERM).
constexpr int kSaidaCancelada = 130;

enum class Needs { Database, Nothing };
// Whether a command may write to the database: the global option --backup backs the database up
// before the commands that write.
enum class Escrita { Grava, Leitura };

using CommandFn = int (*)(CommandContext&);
// For a command that writes: whether these arguments name a step that only reads.
using SoLeFn = bool (*)(const std::vector<std::string>& args);

struct Command {
    std::string name;
    std::string summary;   // UTF-8, printed as is by the help
    CommandFn run = nullptr;
    Needs needs = Needs::Database;
    Escrita escrita = Escrita::Grava;
    SoLeFn soLe = nullptr;

    // Whether this run may write (and so is backed up first with --backup).
    bool grava(const std::vector<std::string>& args) const {
        return escrita == Escrita::Grava && !(soLe && soLe(args));
    }
};

struct CommandRegistration {
    CommandRegistration(const char* name, const char* summaryUtf8, CommandFn run,
                        Needs needs = Needs::Database, Escrita escrita = Escrita::Grava, SoLeFn soLe = nullptr);
};

// Registered commands, sorted by name.
std::vector<Command> commands();
const Command* findCommand(const std::string& name);

}  // namespace mk::cli
