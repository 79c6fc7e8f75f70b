/*
 * Finds out from a file's content which kind of workbook it is and passes it to the matching
 * reader, along with the output stream. lerPlanilha looks at the first bytes and, for a zip
 * package, at the parts inside; a file of no known kind is refused before any row is sent. The
 * helpers here give the readers common error messages and one cell count.
 */
#include "leitor/Leitores.h"

#include <fstream>

#include "leitor/Pacote.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::leitor {

std::string nomeArquivo(const std::string& arquivo) { return "'" + utf8ToWin1252(arquivo) + "'"; }

void danificado(const std::string& arquivo, const std::string& motivoUtf8) {
    throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" está danificado e não pode ser lido: ") +
                    utf8ToWin1252(motivoUtf8) + ".");
}

void enviarLinha(const std::string& arquivo, importacao::canal::Escritor& saida, long long& enviadas, uint32_t linha,
                 const std::vector<importacao::Celula>& celulas) {
    // Counted before sending, so the row that crosses the limit is not sent. The caller must keep
    // the same enviadas for the whole workbook.
    enviadas += (long long)celulas.size();
    if (enviadas > kMaxCelulas) danificado(arquivo, "as dimensões da planilha são absurdas");
    saida.linha(linha, celulas);
}

void lerPlanilha(const std::string& arquivo, importacao::canal::Escritor& saida) {
    std::ifstream in(arquivo, std::ios::binary);
    if (!in) throw FileError(W("O arquivo ") + nomeArquivo(arquivo) + W(" não foi encontrado ou não pode ser lido."));
    char assinatura[8] = {};
    in.read(assinatura, 8);
    // gcount keeps a file shorter than eight bytes from being compared with padding zeros.
    const std::string a(assinatura, size_t(in.gcount()));
    in.close();
    const std::string naoPlanilha = W("O arquivo ") + nomeArquivo(arquivo) +
                                    W(" não é uma planilha do Excel (.xls, .xlsx) nem do OpenDocument (.ods).");
    if (a == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return lerXls(arquivo, saida);
    if (a.size() < 4 || a.compare(0, 4, "PK\x03\x04") != 0) {
        if (a.size() >= 4 && a.compare(0, 2, "PK") == 0) danificado(arquivo, "o arquivo compactado está incompleto ou corrompido");
        throw FileError(naoPlanilha);
    }
    bool ods = false, xlsx = false;
    {
        // The block closes the package before a reader opens the file again.
        Pacote p(arquivo);
        if (p.tem("mimetype")) {
            const std::string tipo = trim(p.ler("mimetype", 4096));
            // Compared as a prefix, so the template variant of the type passes too.
            ods = tipo.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0;
            if (!ods) throw FileError(naoPlanilha);
        } else {
            xlsx = p.tem("[Content_Types].xml") || p.tem("xl/workbook.xml");
        }
    }
    if (ods) return lerOds(arquivo, saida);
    if (xlsx) return lerXlsx(arquivo, saida);
    throw FileError(naoPlanilha);
}

}  // namespace mk::leitor
