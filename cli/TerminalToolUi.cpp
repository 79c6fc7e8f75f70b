/*
 * Shows a tool's status, progress and questions at the terminal, and gives commands helpers for
 * their session, lists and options. Status and progress texts pass through print, which records
 * the last text and its time; both use these to skip repeats, and progress also to limit its rate.
 * Cancellation relies on the signal flags kept in cli/Inicio.cpp.
 */
#include "cli/TerminalToolUi.h"

#include <csignal>
#include <cstdlib>

#include "cli/Inicio.h"
#include "cli/TerminalFrontEnd.h"
#include "data/Startup.h"
#include "tools/PreviewList.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::cli {

TerminalToolUi::TerminalToolUi(CommandContext& ctx) : ctx_(ctx) {
    if (const char* k = std::getenv("MARROWKITE_TESTE_SINAL_APOS")) sinalApos_ = std::atol(k);
}

bool TerminalToolUi::cancelado() {
    if (sinalApos_ > 0 && ++perguntas_ == sinalApos_) std::raise(SIGINT);
    return cancelamentoPedido();
}

void TerminalToolUi::parou() { marcarParada(); }

void TerminalToolUi::print(const std::string& text) {
    ctx_.out(text);
    last_ = text;
    lastTime_ = std::chrono::steady_clock::now();
}

void TerminalToolUi::status(const std::string& text) {
    if (!text.empty() && text != last_) print(text);
}

void TerminalToolUi::progress(const std::string& text, long position, long total) {
    if (text == last_) return;
    // With 5000 of 5000 the text is printed at once; with 120 of 5000 only if a second has passed
    // since the last printed text, status texts included.
    if (position >= total || std::chrono::steady_clock::now() - lastTime_ >= std::chrono::seconds(1)) print(text);
}

void TerminalToolUi::progressOpen(const std::string& title, long total) {
    progressTitle_ = title;
    (void)total;
}

bool TerminalToolUi::progressStep(long done, long total) {
    progress(progressTitle_ + ": " + std::to_string(done) + " de " + std::to_string(total), done, total);
    return true;
}

bool TerminalToolUi::confirm(const std::string& question) { return ctx_.fe->askYesNo(question); }

void TerminalToolUi::message(BoxKind kind, const std::string& text) { ctx_.fe->showMessage(kind, text); }

// Needs ctx.startup, which executarComBanco sets only around the command's run; a command
// registered with Needs::Nothing must not call it.
Session& sessao(CommandContext& ctx) { return ctx.startup->sistema().sessao(); }

void imprimirLista(CommandContext& ctx, const PreviewList& lista) {
    std::string cabecalho;
    for (size_t i = 0; i < lista.columns().size(); ++i) cabecalho += (i ? "\t" : "") + lista.columns()[i];
    ctx.out(cabecalho);
    for (int r = 0; r < lista.rowCount(); ++r) ctx.out(lista.line(r));
}

// The first match wins. "--pasta X" takes the next argument whatever it looks like, even another
// option, and "--pasta=" gives an empty text, which differs from an absent option.
std::optional<std::string> opcao(const CommandContext& ctx, const std::string& nome) {
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == nome) {
            if (i + 1 >= ctx.args.size()) throw Error(W("Falta o valor da opção ") + nome + ".");
            return utf8ToWin1252(ctx.args[i + 1]);
        }
        if (a.rfind(nome + "=", 0) == 0) return utf8ToWin1252(a.substr(nome.size() + 1));
    }
    return std::nullopt;
}

}  // namespace mk::cli
