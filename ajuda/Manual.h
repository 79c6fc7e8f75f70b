#pragma once
// A program's manual: one text printed by --ajuda and written as its manual page (roff).
// Every text is UTF-8.
#include <string>
#include <vector>

namespace mk::ajuda {

struct Item {
    std::string termo;   // "--dir PASTA", "0", "/etc/marrowkite/sistema.ini"
    std::string texto;
    std::vector<Item> subitens;   // a command's options
};

struct Secao {
    std::string titulo;                    // "OPÇÕES"
    std::vector<std::string> paragrafos;   // before the items
    std::vector<Item> itens;
};

struct Manual {
    std::string programa;                  // "marrowkite-cli"
    std::string resumo;                    // one line, after the name in NOME
    std::vector<std::string> sinopse;      // one usage a line, each beginning with the program's name
    std::vector<std::string> descricao;    // paragraphs
    std::vector<Secao> secoes;
};

// The text of --ajuda: usage, description and every section, wrapped to the width.
std::string texto(const Manual& manual, size_t largura = 100);

// The manual page, section 1, in roff (man macros), declared UTF-8.
std::string roff(const Manual& manual, const std::string& versao);

// Escapes a text for roff: backslashes, hyphens and a leading control character.
std::string escaparRoff(const std::string& texto);

// Breaks a text into lines of at most largura characters (UTF-8 sequences count as one)
// after recuo spaces; a word longer than the width stays whole.
std::vector<std::string> quebrar(const std::string& texto, size_t largura, size_t recuo = 0);

}  // namespace mk::ajuda
