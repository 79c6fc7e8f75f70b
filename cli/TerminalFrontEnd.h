#pragma once
// Front end of the command line: message boxes go to stderr, questions are asked at the terminal.
#include <optional>
#include <string>
#include "db/FrontEnd.h"

namespace mk::cli {

class TerminalFrontEnd : public FrontEnd {
public:
    // sim: every question is answered "Sim" without asking (--sim).
    explicit TerminalFrontEnd(bool sim) : sim_(sim) {}

    void showMessage(BoxKind kind, const std::string& text, const std::string& title = {}) override;
    // Asks at the terminal; without a terminal on stdin and without --sim the question is refused
    // ("Não") with a message.
    bool askYesNo(const std::string& text, const std::string& title = "Confirma\xE7\xE3o") override;
    [[noreturn]] void endProgram(int exitCode) override;

private:
    bool sim_;
};

// Whether stdin is a terminal.
bool stdinIsTerminal();

// Reads a secret: from the terminal with echo off (prompt on stderr), otherwise one line of stdin.
// Nothing when stdin has ended. Windows-1252 result.
std::optional<std::string> lerSegredo(const std::string& prompt);

// A secret given to an option, never written on the command line itself: "-" reads it like
// lerSegredo (prompt: pergunta), "@ARQUIVO" takes the first line of the file. Any other value is
// refused. Nothing, with the message in erro, when refused or unreadable.
std::optional<std::string> segredoDaOpcao(const std::string& opcao, const std::string& valor,
                                          const std::string& pergunta, std::string& erro);

}  // namespace mk::cli
