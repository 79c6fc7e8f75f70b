#pragma once
// What marrowkite-cli --ajuda prints, its manual page and its bash completion: the global options,
// each command's arguments and options beside the summaries of the command table.
#include <string>
#include <vector>
#include "ajuda/Manual.h"

namespace mk::cli {

// What follows an option or stands as a command's argument, for the completion.
enum class Argumento { Nenhum, Valor, Arquivo, Pasta };

struct OpcaoAjuda {
    std::string nome;        // "--pasta"
    std::string valor;       // "PASTA"; empty for a flag
    Argumento tipo = Argumento::Nenhum;
    std::string texto;
};

struct ComandoAjuda {
    std::string nome;
    std::string argumentos;              // usage after the name
    std::vector<std::string> palavras;   // words allowed as its first argument ("abrir", ...)
    Argumento posicional = Argumento::Nenhum;
    std::vector<OpcaoAjuda> opcoes;
};

// Options of the program itself (before or after the command).
const std::vector<OpcaoAjuda>& opcoesGlobais();
// Arguments and options of every registered command, by name.
const std::vector<ComandoAjuda>& ajudaComandos();

// marrowkite-cli(1); the commands come from the command table.
ajuda::Manual manualCli();
// Bash completion of marrowkite-cli: commands, global options and each command's options.
std::string completacaoBash();

}  // namespace mk::cli
