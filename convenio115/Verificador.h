#pragma once
// Checker of a Convênio 115 delivery: the master, item and recipient files of either layout,
// named from the master file as the writer names them. Reports every problem with its file,
// line and column; texts are Windows-1252.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convenio115/Convenio115.h"

namespace mk::conv115 {

enum class TipoArquivo { Mestre, Item, Destinatario };

struct Problema {
    std::string arquivo;    // file name, without the folder
    long linha = 0;         // 1-based; 0: the whole file
    int coluna = 0;         // 1-based; 0: the whole line
    std::string mensagem;
};

// Problems kept in the list; the others are only counted.
constexpr size_t kLimiteProblemas = 1000;

struct ResultadoVerificacao {
    TLayoutConv115 layout = TLayoutConv115::Novo;
    long documentos = 0;    // lines of the master file
    long itens = 0;         // lines of the item file
    std::vector<Problema> problemas;   // at most kLimiteProblemas
    int64_t problemasOmitidos = 0;     // found beyond them
    bool limpo() const { return problemas.empty() && problemasOmitidos == 0; }
};

// Width of a line (record and its 32-digit code): old 258/254/258, new 425/331/287.
int TamanhoLinha(TLayoutConv115 layout, TipoArquivo tipo);

// Layout and names of the item and recipient files from the master file's name
// ("RJ0011612NM.001", or the 29-character new name); false when the name is not a master's.
bool NomesDaEntrega(const std::string& nomeMestre, TLayoutConv115& layout, std::string& nomeItem,
                    std::string& nomeDestinatario);

// Checks of one line on its own (without its line break; crlf: it ended with CR LF): width,
// terminator, characters (printable Windows-1252), record code and CNPJ/CPF check digits.
// Returns whether the line has the layout's width (its fields can then be read).
bool VerificarLinha(std::string_view linha, bool crlf, TLayoutConv115 layout, TipoArquivo tipo,
                    const std::string& arquivo, long numero, std::vector<Problema>& problemas);

// Checks the delivery of the master file at caminho. Throws FileError when the master file
// cannot be read, its layout cannot be told or it holds no document.
ResultadoVerificacao VerificarEntrega(const std::string& caminhoMestre);

// "Nenhum problema encontrado (N documentos, M itens)." or the number of problems found.
std::string ResumoVerificacao(const ResultadoVerificacao& r);
// "… e mais N problemas" after the list when some were left out of it; empty otherwise.
std::string LinhaOmitidos(const ResultadoVerificacao& r);

}  // namespace mk::conv115
