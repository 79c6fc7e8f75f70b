#include "cli/TerminalFrontEnd.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

#include "util/Text.h"

namespace mk::cli {

namespace {

std::string tituloPadrao(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Plain: return "Marrowkite";
    case BoxKind::Error: return "Erro";
    case BoxKind::Warning: return "Aviso";
    case BoxKind::Information: return W("Informação");
    }
    return "Marrowkite";
}

// Message lines are separated by '\r'.
std::string paraTerminal(const std::string& texto)
{
    std::string s = texto;
    for (char& c : s)
        if (c == '\r')
            c = '\n';
    return win1252ToUtf8(s);
}

bool lerLinha(std::string& linha)
{
    if (!std::getline(std::cin, linha))
        return false;
    if (!linha.empty() && linha.back() == '\r')
        linha.pop_back();
    return true;
}

}  // namespace

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void TerminalFrontEnd::showMessage(BoxKind kind, const std::string& text, const std::string& title)
{
    std::cout.flush();
    std::cerr << paraTerminal(title.empty() ? tituloPadrao(kind) : title) << ": " << paraTerminal(text) << '\n'
              << std::flush;
}

bool TerminalFrontEnd::askYesNo(const std::string& text, const std::string& title)
{
    std::cout.flush();
    std::cerr << paraTerminal(title) << ": " << paraTerminal(text);
    if (sim_) {
        std::cerr << " [s/n] s (--sim)\n" << std::flush;
        return true;
    }
    if (!stdinIsTerminal()) {
        std::cerr << '\n'
                  << paraTerminal(W("Pergunta recusada: não há terminal para responder. Use --sim para responder Sim."))
                  << '\n' << std::flush;
        return false;
    }
    for (;;) {
        std::cerr << " [s/n] " << std::flush;
        std::string linha;
        if (!lerLinha(linha))
            return false;
        const std::string r = lowerCase(trim(utf8ToWin1252(linha)));
        if (r == "s" || r == "sim")
            return true;
        if (r == "n" || r == "nao" || r == W("não"))
            return false;
    }
}

void TerminalFrontEnd::endProgram(int exitCode)
{
    std::cout.flush();
    std::cerr.flush();
    std::exit(exitCode);
}

std::optional<std::string> lerSegredo(const std::string& prompt)
{
    std::string linha;
    if (!stdinIsTerminal()) {
        if (!lerLinha(linha))
            return std::nullopt;
        return utf8ToWin1252(linha);
    }
    std::cerr << paraTerminal(prompt) << std::flush;
    termios antigo{};
    const bool temTermios = tcgetattr(STDIN_FILENO, &antigo) == 0;
    if (temTermios) {
        termios semEco = antigo;
        semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        semEco.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    }
    const bool ok = lerLinha(linha);
    if (temTermios)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &antigo);
    if (!ok) {
        std::cerr << '\n';
        return std::nullopt;
    }
    return utf8ToWin1252(linha);
}

}  // namespace mk::cli
