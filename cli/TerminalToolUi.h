#pragma once
// The tools' front end at the terminal: status texts and log lines on stdout, boxes and
// questions through the terminal front end.
#include <chrono>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "tools/ToolUi.h"

namespace mk {
class Session;
class PreviewList;
}

namespace mk::cli {

class TerminalToolUi : public ToolUi {
public:
    explicit TerminalToolUi(CommandContext& ctx);

    void status(const std::string& text) override;
    // Printed when it reaches the end, or at most once a second while it runs.
    void progress(const std::string& text, long position, long total) override;
    void log(const std::string& line) override { ctx_.out(line); }
    bool confirm(const std::string& question) override;
    void message(BoxKind kind, const std::string& text) override;
    void repaint() override {}
    // "Importando....: 120 de 5000", printed at the end or at most once a second.
    void progressOpen(const std::string& title, long total) override;
    bool progressStep(long done, long total) override;
    // SIGINT or SIGTERM received while the command runs. Test hook: with MARROWKITE_TESTE_SINAL_APOS=k
    // in the environment, the k-th question raises SIGINT itself.
    bool cancelado() override;
    void parou() override;

private:
    void print(const std::string& text);

    CommandContext& ctx_;
    std::string last_;
    std::string progressTitle_;
    std::chrono::steady_clock::time_point lastTime_{};
    long sinalApos_ = 0, perguntas_ = 0;
};

// The main session of a command that runs after the start-up.
Session& sessao(CommandContext& ctx);

// A preview list as the command prints it: the column names, then one row per line (tabs).
void imprimirLista(CommandContext& ctx, const PreviewList& lista);

// The value of an option "--name VALUE" or "--name=VALUE" of ctx.args (UTF-8 converted to
// Windows-1252); nothing when absent. Throws mk::Error when the value is missing.
std::optional<std::string> opcao(const CommandContext& ctx, const std::string& nome);

}  // namespace mk::cli
