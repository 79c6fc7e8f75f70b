#pragma once
// Workbooks for the tests, written by independent writers: .xlsx by libxlsxwriter, .ods by
// odfpy (Debian's python3-odf, run as a child process), .xls by the BIFF writer of Xls.h; and a
// plain zip writer (libzip) for hand-made damaged packages.
#include <string>
#include <utility>
#include <vector>

#include "support/Xls.h"
#include "util/DateTime.h"

namespace mk::test {

struct CelulaPlanilha {
    enum class Tipo { Nada, Texto, Rico, Numero, Data, DataHora, Hora, Logico };
    Tipo tipo = Tipo::Nada;
    std::string texto;                 // UTF-8 (Texto)
    std::vector<std::string> trechos;  // Rico: runs, every other one in bold
    double numero = 0;
    DateTime data;
    bool logico = false;
};

CelulaPlanilha pTexto(std::string t);
CelulaPlanilha pRico(std::vector<std::string> trechos);
CelulaPlanilha pNumero(double n);
CelulaPlanilha pData(const DateTime& d);
CelulaPlanilha pDataHora(const DateTime& d);
CelulaPlanilha pHora(int h, int m, int s);
CelulaPlanilha pLogico(bool v);

using LinhasPlanilha = std::vector<std::vector<CelulaPlanilha>>;

struct Mescla {
    int linha, coluna, linhas, colunas;   // from 0; the top-left cell holds the value
};

struct OpcoesPlanilha {
    bool textosEmLinha = false;        // .xlsx: inline strings (libxlsxwriter's constant-memory mode)
    std::vector<Mescla> mesclas;       // merged areas
    std::string textoCoberto;          // .ods: hidden text kept in the covered cells of a merge
    LinhasPlanilha segundaFolha;       // a second worksheet (never read)
    bool repetir = true;               // .ods: equal neighbours as repeated columns, trailing empty rows
};

void gravarXlsx(const std::string& arquivo, const LinhasPlanilha& linhas, const OpcoesPlanilha& op = {});
void gravarOds(const std::string& arquivo, const LinhasPlanilha& linhas, const OpcoesPlanilha& op = {});
// The same cells for the BIFF writer (Hora, Logico and Rico are not written there).
std::vector<std::vector<XlsCelula>> comoXls(const LinhasPlanilha& linhas);

// A zip archive with the given parts (name, content), deflated.
void gravarZip(const std::string& arquivo, const std::vector<std::pair<std::string, std::string>>& partes);

// Parts of a minimal .xlsx package around the given sheet (hand-made packages: gravarZip).
std::vector<std::pair<std::string, std::string>> xlsxMinimo(const std::string& folha, const std::string& livro = "",
                                                            const std::string& textos = "");
// A worksheet part with the given <row> elements.
std::string folhaXlsx(const std::string& linhas);

}  // namespace mk::test
