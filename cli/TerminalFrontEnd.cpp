/*
 * Talks to the user for code that works in Windows-1252: texts become UTF-8 on the way out, and
 * what is typed or read is converted back. Boxes, questions and prompts go to stderr, so a
 * redirected stdout carries only results. Questions and secrets both read stdin through lerLinha,
 * and segredoDaOpcao builds on lerSegredo for "-" but opens a file itself for "@ARQUIVO".
 */
#include "cli/TerminalFrontEnd.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <termios.h>
#include <unistd.h>

#include "util/EcoTerminal.h"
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

// False means that nothing more could be read; an empty line is a valid answer and gives true. One
// final '\r' is dropped so that input with CRLF endings compares like plain text.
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
    // Pending stdout goes out first, so the box appears after the output that led to it when both
    // streams share a terminal.
    std::cout.flush();
    std::cerr << paraTerminal(title.empty() ? tituloPadrao(kind) : title) << ": " << paraTerminal(text) << '\n'
              << std::flush;
}

bool TerminalFrontEnd::askYesNo(const std::string& text, const std::string& title)
{
    std::cout.flush();
    std::cerr << paraTerminal(title) << ": " << paraTerminal(text);
    // Tested before the terminal check, so --sim also answers in scripts without a terminal. The
    // automatic answer is still shown.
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
    // Any other answer, an empty one included, prints the prompt again. End of input counts as
    // "no", which also keeps the loop from running forever.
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
    bool ok = false;
    {
        // The inner block ends the guard's life right after the read, so echo is already back when
        // the caller prints or asks again.
        const EcoDesligado semEco(STDIN_FILENO);   // back on even after Ctrl+C
        ok = lerLinha(linha);
    }
    if (!ok) {
        std::cerr << '\n';
        return std::nullopt;
    }
    return utf8ToWin1252(linha);
}

std::optional<std::string> segredoDaOpcao(const std::string& opcao, const std::string& valor,
                                          const std::string& pergunta, std::string& erro)
{
    erro.clear();
    if (valor == "-") {
        auto lido = lerSegredo(pergunta + ": ");
        if (!lido)
            erro = W("A entrada padrão terminou antes do valor de ") + opcao + ".";
        return lido;
    }
    // "@senha.txt" reads senha.txt; a lone "@" names no file and falls through to the refusal
    // below.
    if (valor.size() > 1 && valor[0] == '@') {
        const std::string caminho = valor.substr(1);
        std::ifstream in(caminho, std::ios::binary);
        std::string linha;
        // An empty file fails here, while a file whose first line is blank gives an empty value.
        if (!in || !std::getline(in, linha)) {
            erro = W("Não foi possível ler o valor de ") + opcao + W(" no arquivo ") + utf8ToWin1252(caminho) + ".";
            return std::nullopt;
        }
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        return utf8ToWin1252(linha);
    }
    erro = W("Por segurança, ") + opcao +
           W(" não aceita o valor escrito na linha de comando (outros usuários o veem no ps e ele fica no "
             "histórico do shell). Use ") +
           opcao + W(" - para digitá-lo sem eco ou lê-lo da entrada padrão, ou ") + opcao +
           W(" @ARQUIVO para lê-lo da primeira linha de um arquivo.");
    return std::nullopt;
}

}  // namespace mk::cli
