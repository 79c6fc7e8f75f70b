// Writes workbooks for the import checks and benchmark; the kind by the name of the output:
// .xls (our BIFF writer), .xlsx (libxlsxwriter), .ods (odfpy; for --atendimentos and --grade, a
// plain content.xml written here, as odfpy holds the whole document in memory).
//   xls-gerador --de-texto ENTRADA SAIDA.xls|.xlsx|.ods
//       each line of ENTRADA (UTF-8) is a row; cells separated by tabs, each one "t:text",
//       "s:shared text", "n:number", "r:integer (RK)", "d:dd/mm/yyyy", "h:dd/mm/yyyy hh:mm:ss",
//       "b:" (blank) or nothing.
//   xls-gerador --atendimentos N CLIENTES SAIDA.xls|.xlsx|.ods SAIDA.txt SAIDA.sql
//       N service calls of subscribers 1..CLIENTES: the workbook for importar-atendimentos, the
//       same rows as text (with ID_ATENDIMENTO) for importar-planilha, and the statements the
//       program runs per row (counter, insert) for isql, each committed.
//   xls-gerador --grade N COLUNAS SAIDA.xls|.xlsx|.ods
//       a header row and N rows of COLUNAS cells (numbers, texts, dates in turn): the reader alone.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "support/Planilhas.h"
#include "support/Xls.h"

using namespace mk;
using namespace mk::test;

namespace {

// Turns one tab-separated field into a cell. The letter before the colon picks the kind and
// everything after it is the value, so "n:12.5" becomes the number 12.5 and "t:a:b" the text
// "a:b", since only the second character is tested. A field that is too short, has no colon there
// or starts with an unknown letter gives a default cell. An "n:" or "r:" with no number makes
// std::stod or std::stoi throw.
XlsCelula celula(const std::string& c) {
    if (c.size() < 2 || c[1] != ':') return {};
    const std::string v = c.substr(2);
    switch (c[0]) {
    case 't': return xlsTexto(v);
    case 's': return xlsTexto(v, true);
    case 'n': return xlsNumero(std::stod(v));
    case 'r': return xlsRk(std::stoi(v));
    case 'd': return xlsData(parseDate(v));
    case 'h': return xlsDataHora(parseDate(v));
    case 'b': return xlsBranco();
    default: return {};
    }
}

// Pads to two digits for the date texts: 7 gives "07" and 12 stays "12".
std::string dois(int v) { char b[8]; std::snprintf(b, sizeof b, "%02d", v); return b; }

CelulaPlanilha celulaP(const XlsCelula& c) {
    switch (c.tipo) {
    case XlsCelula::Tipo::Texto:
    case XlsCelula::Tipo::TextoSst: return pTexto(c.texto);
    case XlsCelula::Tipo::Numero:
    case XlsCelula::Tipo::Rk: return pNumero(c.numero);
    case XlsCelula::Tipo::Data: return pData(c.data);
    case XlsCelula::Tipo::DataHora: return pDataHora(c.data);
    default: return {};
    }
}

// The result keeps the dot, and the last dot counts: "a.b.xls" gives ".xls". Case is kept too, so
// ".XLS" does not match the names compared in gravarPlanilha.
std::string extensao(const std::string& arquivo) {
    const size_t p = arquivo.rfind('.');
    return p == std::string::npos ? "" : arquivo.substr(p);
}

// Escapes in a single pass over the input, so the ampersands it adds are not escaped again: a<b &
// c becomes a&lt;b &amp; c. Other bytes are copied as they are, which leaves UTF-8 sequences
// intact.
std::string xmlTexto(const std::string& t) {
    std::string o;
    for (char c : t) {
        if (c == '<') o += "&lt;";
        else if (c == '&') o += "&amp;";
        else if (c == '"') o += "&quot;";
        else o += c;
    }
    return o;
}

// A large .ods: content.xml written row by row.
void gravarOdsGrande(const std::string& arquivo, const std::vector<std::vector<XlsCelula>>& linhas) {
    // The document grows in this one string because gravarZip is handed the complete contents of
    // each member. The prefixes declared here are the ones used by the elements below.
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
                    "<office:body><office:spreadsheet><table:table table:name=\"Planilha1\">\n";
    for (const auto& l : linhas) {
        x += "<table:table-row>";
        for (const XlsCelula& c : l) {
            const DateTime& d = c.data;
            switch (c.tipo) {
            case XlsCelula::Tipo::Texto:
            case XlsCelula::Tipo::TextoSst:
                x += "<table:table-cell office:value-type=\"string\"><text:p>" + xmlTexto(c.texto) +
                     "</text:p></table:table-cell>";
                break;
            case XlsCelula::Tipo::Numero:
            // The braces are required: without them a later case label would jump past the
            // initialisation of a local variable, which C++ rejects.
            case XlsCelula::Tipo::Rk: {
                char b[40];
                // Seventeen significant digits are enough to read the same double back; 0.1 is
                // written as 0.10000000000000001. The longest such text fits well within the 40
                // bytes.
                std::snprintf(b, sizeof b, "%.17g", c.numero);
                x += std::string("<table:table-cell office:value-type=\"float\" office:value=\"") + b + "\"><text:p>" +
                     b + "</text:p></table:table-cell>";
                break;
            }
            case XlsCelula::Tipo::Data:
            case XlsCelula::Tipo::DataHora: {
                // ISO form, such as 2009-04-11T04:40:40. Cells with only a date go through the
                // same path and also carry a time part.
                const std::string v = std::to_string(d.year) + "-" + dois(d.month) + "-" + dois(d.day) + "T" +
                                      dois(d.hour) + ":" + dois(d.minute) + ":" + dois(d.second);
                x += "<table:table-cell office:value-type=\"date\" office:date-value=\"" + v + "\"><text:p>" + v +
                     "</text:p></table:table-cell>";
                break;
            }
            // An empty cell must still be written, or the cells after it would move one column to
            // the left.
            default: x += "<table:table-cell/>";
            }
        }
        x += "</table:table-row>\n";
    }
    x += "</table:table></office:spreadsheet></office:body></office:document-content>";
    // The OpenDocument package format expects mimetype to be the first member, so keep this order.
    gravarZip(arquivo, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", x}});
}

// Picks the writer by extension. An .xls takes the cells as they are, keeping shared strings and
// RK numbers; the other formats need them converted first. The flag grande changes only .ods,
// which then skips both the conversion and gravarOds. An unknown extension throws before any
// workbook is written.
void gravarPlanilha(const std::string& arquivo, const std::vector<std::vector<XlsCelula>>& linhas, bool grande) {
    const std::string e = extensao(arquivo);
    if (e == ".xls") return gravarXls(arquivo, linhas);
    if (e == ".ods" && grande) return gravarOdsGrande(arquivo, linhas);
    LinhasPlanilha p;
    for (const auto& l : linhas) {
        std::vector<CelulaPlanilha> r;
        for (const XlsCelula& c : l) r.push_back(celulaP(c));
        p.push_back(std::move(r));
    }
    if (e == ".xlsx") return gravarXlsx(arquivo, p);
    if (e == ".ods") return gravarOds(arquivo, p);
    throw std::runtime_error("extensão desconhecida: " + arquivo);
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is left out, so the sizes tested below count the mode word and its
    // arguments.
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "--de-texto") {
        std::ifstream in(a[1]);
        std::vector<std::vector<XlsCelula>> linhas;
        std::string l;
        while (std::getline(in, l)) {
            // getline splits at the line feed only; without this, a file with CRLF endings would
            // leave a carriage return in the last cell of each row.
            if (!l.empty() && l.back() == '\r') l.pop_back();
            std::vector<XlsCelula> row;
            // Two tabs in a row give an empty field and so a default cell, which keeps the columns
            // aligned. An empty line gives a row without cells that is still added, so row numbers
            // match the lines of the input.
            std::stringstream ss(l);
            std::string c;
            while (std::getline(ss, c, '\t')) row.push_back(celula(c));
            linhas.push_back(row);
        }
        gravarPlanilha(a[2], linhas, false);
        return 0;
    }
    if (a.size() == 6 && a[0] == "--atendimentos") {
        // The number of subscribers is a divisor below and must be at least 1.
        const int n = std::stoi(a[1]), clientes = std::stoi(a[2]);
        std::vector<std::vector<XlsCelula>> linhas;
        linhas.push_back({xlsTexto("ID_CLIENTE"), xlsTexto("DT_INICIO"), xlsTexto("TP_CHAMADO"), xlsTexto("TP_SITUACAO"),
                          xlsTexto("CD_PROTOCOLO"), xlsTexto("TL_DESCRICAO")});
        // Both text outputs are filled in the same loop as the workbook rows, so row i describes
        // the same call in all three.
        std::ofstream txt(a[4], std::ios::binary), sql(a[5], std::ios::binary);
        txt << "ID_ATENDIMENTO\tID_CLIENTE\tDT_INICIO\tTP_CHAMADO\tTP_SITUACAO\tCD_PROTOCOLO\tTL_DESCRICAO\r\n";
        sql << "SET AUTODDL OFF;\n";
        for (int i = 1; i <= n; ++i) {
            // Spreads consecutive calls over distant subscribers: with 1000 of them, call 1 goes
            // to 920 and call 2 to 839.
            const int cliente = 1 + (i * 7919) % clientes;
            // The remainder is 0 to 364, so dates stay inside 2009 and start again on 1 January at
            // call 365.
            const DateTime d = DateTime::ofDate(2009, 1, 1).addDays(i % 365);
            // Call 100 falls on 2009-04-11 at 04:40:40: hour 100 % 24, minute 100 % 60 and second
            // 700 % 60. Deriving it all from i makes each run produce the same data.
            const DateTime dh = DateTime::ofDate(d.year, d.month, d.day, i % 24, i % 60, (i * 7) % 60);
            const std::string protocolo = "P" + std::to_string(i);
            const std::string descricao = "Chamado " + std::to_string(i) + " sem sinal";
            linhas.push_back({xlsRk(cliente), xlsDataHora(dh), xlsTexto("R"), xlsTexto("A"), xlsTexto(protocolo),
                              xlsTexto(descricao)});
            const std::string dataTxt = dois(dh.day) + "/" + dois(dh.month) + "/" + std::to_string(dh.year) + " " +
                                        dois(dh.hour) + ":" + dois(dh.minute) + ":" + dois(dh.second);
            // Ids start at 1000001 here and at 2000001 in the SQL, so the two sets stay apart for
            // up to a million calls.
            txt << 1000000 + i << '\t' << cliente << '\t' << dataTxt << "\tR\tA\t" << protocolo << "\t\"" << descricao
                << "\"\r\n";
            const std::string iso = std::to_string(dh.year) + "-" + dois(dh.month) + "-" + dois(dh.day) + " " +
                                    dois(dh.hour) + ":" + dois(dh.minute) + ":" + dois(dh.second);
            // The insert uses its own fixed id, not the value returned by the counter update. The
            // generated texts hold no apostrophes, so they go between quotes without escaping.
            sql << "UPDATE SIS_CODIGOS SET ID_CODIGO = COALESCE(ID_CODIGO, 0) + 1, DT_ATUALIZACAO = CURRENT_TIMESTAMP "
                   "WHERE TX_TABELA = 'CAB_ATENDIMENTOS' RETURNING ID_CODIGO;\nCOMMIT;\n"
                << "INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, TP_CHAMADO, TP_SITUACAO, "
                   "CD_PROTOCOLO, TL_DESCRICAO, ID_USUARIO, DT_ATUALIZACAO) VALUES ("
                << 2000000 + i << ", " << cliente << ", '" << iso << "', 'R', 'A', '" << protocolo << "', '" << descricao
                << "', 0, CURRENT_TIMESTAMP);\nCOMMIT;\n";
        }
        gravarPlanilha(a[3], linhas, true);
        return 0;
    }
    if (a.size() == 4 && a[0] == "--grade") {
        const int n = std::stoi(a[1]), colunas = std::stoi(a[2]);
        // One extra row for the header at index 0; data rows then use i directly as their index.
        std::vector<std::vector<XlsCelula>> linhas(size_t(n) + 1);
        for (int c = 0; c < colunas; ++c) linhas[0].push_back(xlsTexto("C" + std::to_string(c + 1)));
        for (int i = 1; i <= n; ++i) {
            auto& l = linhas[size_t(i)];
            for (int c = 0; c < colunas; ++c) {
                // The kind depends on the column alone, so a column holds one kind from top to
                // bottom. Row 3 starts with 3, "Texto 3 da coluna 1", 2009-01-04 03:03:02 and
                // 6.75.
                switch (c % 4) {
                case 0: l.push_back(xlsNumero(i)); break;
                // The text repeats every 5000 rows within a column, so large grids contain
                // duplicate strings.
                case 1: l.push_back(xlsTexto("Texto " + std::to_string(i % 5000) + " da coluna " + std::to_string(c))); break;
                case 2: l.push_back(xlsDataHora(DateTime::ofDate(2009, 1, 1, i % 24, i % 60, c).addDays(i % 3650))); break;
                default: l.push_back(xlsNumero(i * 1.25 + c)); break;
                }
            }
        }
        gravarPlanilha(a[3], linhas, true);
        return 0;
    }
    // Reached for an unknown mode and also for a known one with the wrong number of arguments.
    std::cerr << "uso: xls-gerador --de-texto ENTRADA SAIDA | --atendimentos N CLIENTES SAIDA SAIDA.txt SAIDA.sql | "
                 "--grade N COLUNAS SAIDA  (SAIDA: .xls, .xlsx ou .ods)\n";
    return 2;
}
