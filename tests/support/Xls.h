#pragma once
// A small BIFF8 workbook writer for the tests and benchmarks: one worksheet in a Compound File
// with a "Workbook" stream. Cells: blank, text (LABEL or shared string), number (NUMBER or RK),
// date and date-time (a number with an XF whose format is a date format).
#include <string>
#include <vector>

#include "util/DateTime.h"

namespace mk::test {

struct XlsCelula {
    enum class Tipo { Nada, Branco, Texto, TextoSst, Numero, Rk, Data, DataHora };
    Tipo tipo = Tipo::Nada;
    std::string texto;   // UTF-8
    double numero = 0;
    DateTime data;
};

XlsCelula xlsTexto(std::string t, bool compartilhado = false);
XlsCelula xlsNumero(double n);
XlsCelula xlsRk(int n);   // an integer as RK
XlsCelula xlsData(const DateTime& d);
XlsCelula xlsDataHora(const DateTime& d);
XlsCelula xlsBranco();

struct XlsOpcoes {
    bool criptografado = false;   // a FILEPASS record in the globals
};

// The bytes of the file.
std::string gerarXls(const std::vector<std::vector<XlsCelula>>& linhas, const XlsOpcoes& opcoes = {});
void gravarXls(const std::string& arquivo, const std::vector<std::vector<XlsCelula>>& linhas,
               const XlsOpcoes& opcoes = {});

}  // namespace mk::test
