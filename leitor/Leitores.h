#pragma once
// The workbook readers that run inside marrowkite-leitor (never in the program's own process):
// the first worksheet of an .xls (FreeXL), .xlsx (Office Open XML) or .ods (OpenDocument)
// workbook, told apart by the file's content, written row by row to the stream. A workbook that
// cannot be read throws mk::FileError with the message for the user; a cell that cannot be read
// is sent as an error of its row.
#include <string>

#include "importacao/Canal.h"

namespace mk::leitor {

void lerPlanilha(const std::string& arquivo, importacao::canal::Escritor& saida);

void lerXls(const std::string& arquivo, importacao::canal::Escritor& saida);
void lerXlsx(const std::string& arquivo, importacao::canal::Escritor& saida);
void lerOds(const std::string& arquivo, importacao::canal::Escritor& saida);

// Cells sent at most, over all rows (a row repeated a million times is refused, not expanded).
constexpr long long kMaxCelulas = 50'000'000;

std::string nomeArquivo(const std::string& arquivo);   // 'x' in Windows-1252
[[noreturn]] void danificado(const std::string& arquivo, const std::string& motivoUtf8);
// Sends a row, counting its cells in enviadas against kMaxCelulas (over it: danificado).
void enviarLinha(const std::string& arquivo, importacao::canal::Escritor& saida, long long& enviadas, uint32_t linha,
                 const std::vector<importacao::Celula>& celulas);

}  // namespace mk::leitor
