// The .xlsx and .ods readers (through the reader process), their refusals, and the reader
// process itself failing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "importacao/Canal.h"
#include "importacao/Planilha.h"
#include "support/Planilhas.h"
#include "support/TestDatabase.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

using importacao::Celula;
using T = Celula::Tipo;

// The two lists run side by side: numeros[i] is the sheet row number the reader gave for the cells
// in linhas[i].
struct Lidas {
    std::vector<std::vector<Celula>> linhas;
    std::vector<long> numeros;
};

// Drains the reader from where it stands. linha() is asked after proxima() because it tells the
// number of the row just given. The header row is not among the results, so the first data row of
// a plain sheet has number 2. An exception from proxima() passes straight to the test.
Lidas lerTudo(importacao::Leitor& l) {
    Lidas out;
    std::vector<Celula> c;
    while (l.proxima(c)) {
        out.linhas.push_back(c);
        out.numeros.push_back(l.linha());
    }
    return out;
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller opens or runs it. Binary mode keeps them exactly as given.
void gravar(const std::string& arquivo, const std::string& bytes) { std::ofstream(arquivo, std::ios::binary) << bytes; }

// The empty braces make the end-of-stream iterator, so the whole file is taken byte for byte,
// zeros included.
std::string ler(const std::string& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the workbook in one of the two formats (xlsx twice: shared and inline strings).
enum class Formato { Xlsx, XlsxTextosEmLinha, Ods };
// Serves both as the trace label and as the base of the file name, so the three names must differ
// or the formats would write over each other.
const char* nome(Formato f) { return f == Formato::Ods ? "ods" : f == Formato::Xlsx ? "xlsx" : "xlsx-inline"; }

// Takes the options by value because textosEmLinha is set here from the format, whatever the
// caller put in it. The file name depends only on the format, so a second call with the same
// folder and format replaces the first workbook.
std::string escrever(const TempDir& dir, Formato f, const LinhasPlanilha& linhas, OpcoesPlanilha op = {}) {
    const std::string arq = dir.path() + nome(f) + (f == Formato::Ods ? ".ods" : ".xlsx");
    if (f == Formato::Ods) {
        gravarOds(arq, linhas, op);
    } else {
        op.textosEmLinha = f == Formato::XlsxTextosEmLinha;
        gravarXlsx(arq, linhas, op);
    }
    return arq;
}

const Formato kFormatos[] = {Formato::Xlsx, Formato::XlsxTextosEmLinha, Formato::Ods};

// One sheet with a column for each kind of cell is written in each format and must read back the
// same, apart from the kinds the reader folds together: dates, date-times and hours become Data,
// and booleans become Numero.
TEST(LeitorXlsxOds, CellsOfEveryKind) {
    TempDir dir;
    // Sheet row 1 holds the headers, row 2 is full, row 3 is empty, and row 4 stops two cells
    // before the last header. The checks below depend on these positions.
    const LinhasPlanilha linhas = {
        {pTexto("ID"), pTexto("TEXTO"), pTexto(" RICO "), pTexto("NUMERO"), pTexto("DATA"), pTexto("DATAHORA"),
         pTexto("HORA"), pTexto("LOGICO"), pTexto("VAZIA"), pTexto("FIM")},
        {pNumero(42), pTexto("Atenção \"já\" <&>"), pRico({"Sem ", "sinal", " no ponto"}), pNumero(1234.5),
         pData(DateTime::ofDate(2024, 2, 29)), pDataHora(DateTime::ofDate(2023, 12, 31, 23, 59, 58)), pHora(10, 20, 30),
         pLogico(true), {}, pTexto("x")},
        {},   // an empty row is passed over
        {pNumero(-7), pTexto("dois  espaços\nsegunda linha"), {}, pNumero(0.1), pData(DateTime::ofDate(1900, 1, 1)),
         pDataHora(DateTime::ofDate(2009, 3, 5, 0, 0, 1)), pHora(0, 0, 0), pLogico(false)},
    };
    for (Formato f : kFormatos) {
        SCOPED_TRACE(nome(f));
        const std::string arq = escrever(dir, f, linhas);
        auto l = importacao::abrirPlanilha(arq);
        // The header written as " RICO " is expected without its outer spaces.
        EXPECT_EQ(l->cabecalhos(), (std::vector<std::string>{"ID", "TEXTO", "RICO", "NUMERO", "DATA", "DATAHORA", "HORA",
                                                             "LOGICO", "VAZIA", "FIM"}));
        // The total counts sheet rows after the header up to the last used one, empty ones
        // included: rows 2, 3 and 4 make 3, though only two rows are given.
        EXPECT_EQ(l->total(), 3);
        const Lidas r = lerTudo(*l);
        ASSERT_EQ(r.linhas.size(), 2u);
        // The empty row 3 is passed over but still counted, so the second row given keeps its
        // place in the sheet, 4.
        EXPECT_EQ(r.numeros, (std::vector<long>{2, 4}));
        const auto& a = r.linhas[0];
        ASSERT_EQ(a.size(), 10u);
        EXPECT_EQ(a[0].tipo, T::Numero);
        EXPECT_EQ(a[0].numero, 42);
        EXPECT_EQ(a[1].tipo, T::Texto);
        EXPECT_EQ(a[1].texto, W("Atenção \"já\" <&>"));
        // The three runs, of which the middle one is bold in .xlsx, come back as one plain text
        // with the spaces at their edges kept.
        EXPECT_EQ(a[2].texto, "Sem sinal no ponto");
        // Column 3 is odd, so gravarXlsx gives this number a format with the quoted word "dias".
        // It must stay a number all the same.
        EXPECT_EQ(a[3].tipo, T::Numero);
        EXPECT_DOUBLE_EQ(a[3].numero, 1234.5);
        EXPECT_EQ(a[4].tipo, T::Data);
        EXPECT_EQ(a[4].data, DateTime::ofDate(2024, 2, 29));
        EXPECT_EQ(a[5].tipo, T::Data);
        EXPECT_EQ(a[5].data, DateTime::ofDate(2023, 12, 31, 23, 59, 58));
        EXPECT_EQ(a[6].tipo, T::Data);
        // An hour without a date is given on 1899-12-30, day zero of the spreadsheet calendar.
        EXPECT_EQ(a[6].data, DateTime::ofDate(1899, 12, 30, 10, 20, 30));
        EXPECT_EQ(a[7].tipo, T::Numero);   // booleans as in .xls: 1 and 0
        EXPECT_EQ(a[7].numero, 1);
        EXPECT_TRUE(a[8].vazia());
        EXPECT_EQ(a[9].texto, "x");
        const auto& b = r.linhas[1];
        EXPECT_EQ(b[0].numero, -7);
        // The double space and the line break inside the text must both survive the reading.
        EXPECT_EQ(b[1].texto, W("dois  espaços\nsegunda linha"));
        EXPECT_TRUE(b[2].vazia());
        EXPECT_DOUBLE_EQ(b[3].numero, 0.1);
        // In .xlsx this day has the serial 1. Counting one day from 1899-12-30 would give
        // 1899-12-31, so the reader has to allow for the leap day 1900-02-29 that the format
        // wrongly counts.
        EXPECT_EQ(b[4].data, DateTime::ofDate(1900, 1, 1));
        EXPECT_EQ(b[5].data, DateTime::ofDate(2009, 3, 5, 0, 0, 1));
        // Midnight has the value zero, yet it must come back as a date cell and not as an empty
        // cell or a plain number.
        EXPECT_EQ(b[6].tipo, T::Data);
        EXPECT_EQ(b[6].data, DateTime::ofDate(1899, 12, 30));
        EXPECT_EQ(b[7].tipo, T::Numero);
        EXPECT_EQ(b[7].numero, 0);
        // The row was written with eight cells. It is filled up with empty ones to the ten
        // headers, so a column index is valid in each row.
        EXPECT_TRUE(b[8].vazia() && b[9].vazia());
    }
}

TEST(LeitorXlsxOds, MergedCellsRepeatsFirstSheetAndDateSystem) {
    TempDir dir;
    const LinhasPlanilha linhas = {
        {pTexto("A"), pTexto("B"), pTexto("C"), pTexto("D")},
        {pTexto("mesclada"), {}, pNumero(3), pNumero(3)},   // equal neighbours: one repeated .ods cell
        {{}, {}, pNumero(5), pTexto("fim")},
    };
    OpcoesPlanilha op;
    // The origin is zero-based, row 1 and column 0, followed by the numbers of rows and columns.
    op.mesclas = {{1, 0, 2, 2}};   // A2:B3
    // Only the .ods generator receives this text; gravarXlsx does not use it. The covered cells
    // are expected to read as empty in both formats.
    op.textoCoberto = "escondido";
    // Nothing of this sheet may show up: with it, the headers, the total or the row count below
    // would differ.
    op.segundaFolha = {{pTexto("OUTRA")}, {pNumero(99)}};
    for (Formato f : kFormatos) {
        SCOPED_TRACE(nome(f));
        if (f == Formato::XlsxTextosEmLinha) continue;   // libxlsxwriter merges nothing in that mode
        auto l = importacao::abrirPlanilha(escrever(dir, f, linhas, op));
        EXPECT_EQ(l->cabecalhos(), (std::vector<std::string>{"A", "B", "C", "D"}));
        EXPECT_EQ(l->total(), 2);   // the trailing empty rows (1000 repeated in .ods) are not rows
        const Lidas r = lerTudo(*l);
        ASSERT_EQ(r.linhas.size(), 2u);
        EXPECT_EQ(r.linhas[0][0].texto, "mesclada");
        // The indexes count data rows, so 0 is sheet row 2. The pairs are B2, A3 and B3, the cells
        // under the merge besides A2, which keeps the text.
        for (const auto& [linha, coluna] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 1}})
            EXPECT_TRUE(r.linhas[size_t(linha)][size_t(coluna)].vazia()) << linha << "," << coluna;
        EXPECT_EQ(r.linhas[0][2].numero, 3);
        EXPECT_EQ(r.linhas[0][3].numero, 3);
        EXPECT_EQ(r.linhas[1][2].numero, 5);
        EXPECT_EQ(r.linhas[1][3].texto, "fim");
    }

    // numbers in odd columns carry the format '#,##0.00 "dias"': letters of dates only in quotes
    auto l = importacao::abrirPlanilha(escrever(dir, Formato::Xlsx, {{pTexto("A"), pTexto("B")}, {pNumero(1), pNumero(2)}}));
    const Lidas r = lerTudo(*l);
    ASSERT_EQ(r.linhas.size(), 1u);
    EXPECT_EQ(r.linhas[0][1].tipo, T::Numero);
    EXPECT_EQ(r.linhas[0][1].numero, 2);
}

// Gives the two parts of a small .ods package. The table markup goes in as it is, with no
// escaping, and prefixo stands before the root element, where an XML declaration or a DTD belongs.
std::vector<std::pair<std::string, std::string>> odsMinimo(const std::string& tabela, const std::string& prefixo = "") {
    return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml",
             prefixo +
                 "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>" +
                 tabela + "</office:spreadsheet></office:body></office:document-content>"}};
}

TEST(LeitorXlsxOds, HandMadePackagesReadAsTheFileSays) {
    TempDir dir;
    // rows and cells without r, an error cell, a formula's cached text, a phonetic run left out,
    // an escaped control character
    gravarZip(dir.path() + "a.xlsx",
              xlsxMinimo(folhaXlsx("<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>B</t></is></c></row>"
                                   "<row><c t=\"e\"><v>#N/A</v></c><c t=\"str\"><f>A1</f><v>calc</v></c></row>"
                                   "<row r=\"5\"><c r=\"B5\" t=\"inlineStr\"><is><r><t>x_x0009_</t></r><rPh><t>fon</t>"
                                   "</rPh><r><t>y</t></r></is></c></row>")));
    // The first header is a shared text with index 0, which is the "A" that xlsxMinimo puts in the
    // table by default. The second is written inline.
    auto l = importacao::abrirPlanilha(dir.path() + "a.xlsx");
    EXPECT_EQ(l->cabecalhos(), (std::vector<std::string>{"A", "B"}));
    Lidas r = lerTudo(*l);
    // The second row has no number and follows on from the first as row 2. The third says r="5",
    // so the count jumps there and rows 3 and 4 are simply absent.
    EXPECT_EQ(r.numeros, (std::vector<long>{2, 5}));
    ASSERT_EQ(r.linhas.size(), 2u);
    // An error cell such as #N/A reads as empty and does not make its row fail.
    EXPECT_TRUE(r.linhas[0][0].vazia());
    EXPECT_EQ(r.linhas[0][1].texto, "calc");
    // The cell is named B5, so it lands at index 1 although it is the first in its row. _x0009_
    // becomes a tab, the phonetic "fon" is dropped, and the runs join to x, tab, y.
    EXPECT_EQ(r.linhas[1][1].texto, "x\ty");
    // Absent rows count too: the last row is 5 and the header is 1, which leaves 4.
    EXPECT_EQ(l->total(), 4);

    // the 1904 date system; a built-in and a custom date format, a date cell of ISO text
    gravarZip(dir.path() + "b.xlsx",
              xlsxMinimo(folhaXlsx("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>"
                                   "<row><c s=\"1\"><v>0</v></c><c s=\"2\"><v>1.5</v></c>"
                                   "<c t=\"d\"><v>2009-03-05T10:20:30</v></c></row>"
                                   "<row><c s=\"1\"><v>abc</v></c><c><v>1</v></c></row>"),
                         "<workbook xmlns:r=\"urn:r\"><workbookPr date1904=\"1\"/><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"));
    // This workbook has three headers with the same text "A", and it still opens.
    l = importacao::abrirPlanilha(dir.path() + "b.xlsx");
    std::vector<Celula> c;
    ASSERT_TRUE(l->proxima(c));
    // In the 1904 system the value 0 is 1904-01-01 itself, so 1.5 is noon of the next day. Styles
    // 1 and 2 point to formats 14 and 164 in the styles part of xlsxMinimo.
    EXPECT_EQ(c[0].data, DateTime::ofDate(1904, 1, 1));
    EXPECT_EQ(c[1].data, DateTime::ofDate(1904, 1, 2, 12, 0, 0));
    // A date written as ISO text carries its own year, so the 1904 setting must not shift it.
    EXPECT_EQ(c[2].data, DateTime::ofDate(2009, 3, 5, 10, 20, 30));
    EXPECT_THROW(l->proxima(c), ConversionError);   // a cell that is no number: its row fails, reading goes on
    // The number of the failed row stays available after the exception, so the error can be tied
    // to row 3.
    EXPECT_EQ(l->linha(), 3);
    EXPECT_FALSE(l->proxima(c));

    // a non-empty row repeated, cells repeated beyond the headers, a second table never read
    gravarZip(dir.path() + "a.ods",
              odsMinimo("<table:table><table:table-row><table:table-cell office:value-type=\"string\"><text:p>A"
                        "</text:p></table:table-cell><table:table-cell office:value-type=\"string\"><text:p>B<text:s "
                        "text:c=\"2\"/>C</text:p></table:table-cell></table:table-row>"
                        "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell "
                        "table:number-columns-repeated=\"16000\" office:value-type=\"float\" office:value=\"7\"/>"
                        "</table:table-row><table:table-row table:number-rows-repeated=\"1048572\"><table:table-cell "
                        "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"
                        "<table:table><table:table-row><table:table-cell office:value-type=\"string\"><text:p>Z"
                        "</text:p></table:table-cell></table:table-row></table:table>"));
    l = importacao::abrirPlanilha(dir.path() + "a.ods");
    // The text:s element with a count of 2 stands for two spaces, so the header is B, two spaces,
    // C.
    EXPECT_EQ(l->cabecalhos(), (std::vector<std::string>{"A", "B  C"}));
    r = lerTudo(*l);
    // One row element repeated three times after the header gives three separate rows, numbered 2,
    // 3 and 4.
    EXPECT_EQ(r.numeros, (std::vector<long>{2, 3, 4}));
    for (const auto& c : r.linhas) {
        // The cell is repeated 16000 times, but the row is cut to the two headers.
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].numero, 7);
        EXPECT_EQ(c[1].numero, 7);
    }
    // The header, 3 full rows and 1048572 empty ones make exactly 1048576, the most a sheet can
    // have, so the file is accepted. The empty tail adds nothing to the total.
    EXPECT_EQ(l->total(), 3);
}

TEST(LeitorXlsxOds, HostileOrDamagedWorkbooksAreRefusedWithNothingRead) {
    TempDir dir;
    const LinhasPlanilha linhas = {{pTexto("A")}, {pNumero(1)}};
    // Two good workbooks serve as raw material: the cut files below are made from their bytes.
    const std::string xlsxBom = escrever(dir, Formato::Xlsx, linhas);
    const std::string odsBom = escrever(dir, Formato::Ods, linhas);
    const std::string espacos(8u << 20, ' ');   // inflates over 200 times its compressed size
    // The entity b would grow to 3 times 10 letters. That is tiny, so the refusal must come from
    // the DTD being there and not from a size limit.
    const std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>";
    // nome is also the file name, with its extension, and mensagem is a piece of the expected text
    // in UTF-8. The member gravar makes the file, while the lambdas call the free function of that
    // name or gravarZip.
    struct Caso {
        const char* nome;
        std::function<void(const std::string&)> gravar;
        const char* mensagem;
    };
    // Several cases stand just past a limit: row 1048577 is one over the 1048576 of a sheet, and
    // column XFE follows XFD, the last of 16384. The .ods file loses its last 30 bytes, where a
    // zip keeps its closing record. Shared text 7 is asked of a table with only one entry.
    const std::vector<Caso> casos = {
        {"cortado.xlsx", [&](const std::string& a) { gravar(a, ler(xlsxBom).substr(0, ler(xlsxBom).size() / 2)); },
         "danificado"},
        {"cortado.ods", [&](const std::string& a) { gravar(a, ler(odsBom).substr(0, ler(odsBom).size() - 30)); },
         "danificado"},
        {"bomba.xlsx", [&](const std::string& a) { gravarZip(a, xlsxMinimo(folhaXlsx(espacos))); }, "bomba"},
        {"bomba.ods", [&](const std::string& a) { gravarZip(a, odsMinimo("<table:table>" + espacos + "</table:table>")); },
         "bomba"},
        {"textos-bomba.xlsx",
         [&](const std::string& a) { gravarZip(a, xlsxMinimo(folhaXlsx(""), "", "<sst>" + espacos + "</sst>")); },
         "bomba"},
        {"dtd.xlsx", [&](const std::string& a) { gravarZip(a, xlsxMinimo(dtd + folhaXlsx("<row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row>"))); },
         "DTD"},
        {"dtd-livro.xlsx",
         [&](const std::string& a) {
             // Here the DTD is in the workbook part, where the case before has it in the sheet, so
             // both parts must be checked.
             gravarZip(a, xlsxMinimo(folhaXlsx(""), dtd + "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"));
         },
         "DTD"},
        {"dtd.ods", [&](const std::string& a) { gravarZip(a, odsMinimo("<table:table/>", dtd)); }, "DTD"},
        {"linha.xlsx", [&](const std::string& a) { gravarZip(a, xlsxMinimo(folhaXlsx("<row r=\"1048577\"/>"))); }, "limite"},
        {"coluna.xlsx", [&](const std::string& a) { gravarZip(a, xlsxMinimo(folhaXlsx("<row r=\"1\"><c r=\"XFE1\"/></row>"))); },
         "célula inválida"},
        {"repeticao.ods",
         [&](const std::string& a) {
             // A single repeat count of two million is more than a sheet can hold, so the count
             // itself is refused.
             gravarZip(a, odsMinimo("<table:table><table:table-row table:number-rows-repeated=\"2000000\"/></table:table>"));
         },
         "repetição inválida"},
        {"linhas.ods",
         [&](const std::string& a) {
             // This count fills a sheet exactly and is not refused as a bad repetition. The filled
             // row after it brings the sum to 1048577, which is expected to fail with a different
             // message.
             gravarZip(a, odsMinimo("<table:table><table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
                                    "office:value-type=\"float\" office:value=\"1\"/></table:table-row>"
                                    "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
                                    "</table:table-row></table:table>"));
         },
         "absurdas"},
        {"sem-folha.xlsx", [&](const std::string& a) { gravarZip(a, xlsxMinimo("")); }, "falta a primeira planilha"},
        {"sem-folhas.xlsx", [&](const std::string& a) { gravarZip(a, xlsxMinimo(folhaXlsx(""), "<workbook><sheets/></workbook>")); },
         "nenhuma planilha"},
        {"sem-tabela.ods", [&](const std::string& a) { gravarZip(a, odsMinimo("")); }, "nenhuma planilha"},
        {"xml.xlsx", [&](const std::string& a) { gravarZip(a, xlsxMinimo("<worksheet><sheetData><row>")); }, "XML inválido"},
        {"texto.xlsx", [&](const std::string& a) { gravarZip(a, xlsxMinimo(folhaXlsx("<row><c t=\"s\"><v>7</v></c></row>"))); },
         "texto compartilhado"},
        {"zip.xlsx", [&](const std::string& a) { gravarZip(a, {{"leia.txt", "nada"}}); }, "não é uma planilha"},
        {"texto.odt",
         [&](const std::string& a) { gravarZip(a, {{"mimetype", "application/vnd.oasis.opendocument.text"}}); },
         "não é uma planilha"},
    };
    for (const Caso& c : casos) {
        const std::string arq = dir.path() + c.nome;
        c.gravar(arq);
        try {
            // The exception has to come from opening, so that a caller never holds a reader for
            // such a file. An exception of another type is not caught here and fails the test.
            importacao::abrirPlanilha(arq);
            ADD_FAILURE() << c.nome << " was opened";
        } catch (const FileError& e) {
            // The message is in Windows-1252 while the expected pieces are UTF-8, so it is
            // converted before the search. Otherwise words such as "célula" would not match.
            const std::string m = win1252ToUtf8(e.what());
            EXPECT_NE(m.find(c.mensagem), std::string::npos) << c.nome << ": " << m;
            // The message must also name the file, by the full path given.
            EXPECT_NE(m.find(arq), std::string::npos) << m;
        }
    }
    // a folder and a named pipe (whose reading would never end) are no workbooks
    const std::string cano = dir.path() + "cano.xlsx";
    // Nothing ever writes to this pipe, so a plain open for reading would block and hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(cano.c_str(), 0600), 0);
    for (const std::string& arq : {dir.path(), cano}) {
        try {
            importacao::abrirPlanilha(arq);
            ADD_FAILURE() << arq << " was opened";
        } catch (const FileError& e) {
            EXPECT_NE(win1252ToUtf8(e.what()).find("não é uma planilha"), std::string::npos) << e.what();
        }
    }
}

// Fake reader processes: shell scripts standing for a reader that crashes, loops, or writes a
// broken stream.
TEST(ProcessoLeitor, CrashLimitOrBrokenStreamIsDamagedWithNoRowGiven) {
    TempDir dir;
    const std::string planilha = dir.path() + "p.xlsx";
    // The file is not a workbook. The scripts never look at it, so each result below comes only
    // from what they print and how they end.
    gravar(planilha, "qualquer");
    // two good rows, as a reader sends them, without the end mark
    std::string fluxo;
    {
        importacao::canal::Escritor e([&](std::string_view s) { fluxo += s; });
        e.linha(1, {Celula::deTexto("A")});
        e.linha(2, {Celula::deNumero(1)});
        e.descarregar();
    }
    gravar(dir.path() + "linhas.bin", fluxo);
    // The refusal is placed after the two good rows, to show that rows already sent do not count
    // once the reader reports a failure.
    std::string recusa = fluxo;
    {
        importacao::canal::Escritor e([&](std::string_view s) { recusa += s; });
        e.falha("recusado pelo leitor");
        e.descarregar();
    }
    gravar(dir.path() + "recusa.bin", recusa);
    // Z is the end mark. This file is the one complete and good stream; the cases below spoil it
    // in different ways.
    gravar(dir.path() + "fim.bin", fluxo + "Z");
    struct Caso {
        const char* nome;
        std::string script;
        const char* mensagem;
    };
    const std::string d = dir.path();
    // 'laco' burns processor time and 'espera' uses almost none, so the two need different limits
    // to be stopped; exec makes the sleep itself the reader process. 'lixo' closes with the end
    // mark but is malformed before it. 'saida' sends a perfect stream and still fails, because the
    // exit status counts too.
    const std::vector<Caso> casos = {
        {"quebra", "cat " + d + "linhas.bin; kill -SEGV $$", "danificado e não pode ser lido: a leitura foi interrompida"},
        {"laco", "while :; do :; done", "limite de tempo ou de memória"},
        {"espera", "exec sleep 60", "limite de tempo ou de memória"},
        {"sem-fim", "cat " + d + "linhas.bin", "danificado"},
        {"lixo", "printf 'L\\001\\000\\000\\000\\377\\377\\377\\377'; printf Z", "danificado"},
        {"depois-do-fim", "cat " + d + "fim.bin; printf Z", "danificado"},
        {"saida", "cat " + d + "fim.bin; exit 3", "interrompida"},
        {"recusa", "cat " + d + "recusa.bin", "recusado pelo leitor"},
    };
    for (const Caso& c : casos) {
        const std::string exe = d + c.nome + ".sh";
        // The script is started as a program, so it needs the interpreter line here and the
        // execute permission given next.
        gravar(exe, "#!/bin/sh\n" + c.script + "\n");
        ::chmod(exe.c_str(), 0700);
        // The short limits, one second of processor and two of clock, let the looping and sleeping
        // readers fail quickly.
        importacao::OpcoesLeitor op;
        op.executavel = exe;
        op.segundosProcessador = 1;
        op.segundosRelogio = 2;
        try {
            importacao::abrirPlanilha(planilha, op);
            ADD_FAILURE() << c.nome << " gave rows";
        } catch (const FileError& e) {
            const std::string m = win1252ToUtf8(e.what());
            EXPECT_NE(m.find(c.mensagem), std::string::npos) << c.nome << ": " << m;
        }
    }
    // the same good stream with its end mark is read
    const std::string exe = d + "bom.sh";
    gravar(exe, "#!/bin/sh\ncat " + d + "fim.bin\n");
    ::chmod(exe.c_str(), 0700);
    // A fresh set of options keeps the default limits, as the short ones above belong to the loop.
    importacao::OpcoesLeitor op;
    op.executavel = exe;
    auto l = importacao::abrirPlanilha(planilha, op);
    EXPECT_EQ(l->cabecalhos(), std::vector<std::string>{"A"});
    // The stream has two rows: the first became the header "A", which leaves one.
    EXPECT_EQ(lerTudo(*l).linhas.size(), 1u);
    // a reader that is not there
    op.executavel = d + "nao_existe";
    // A reader that cannot be started is reported with the same exception type as a damaged file,
    // so callers need only one handler.
    EXPECT_THROW(importacao::abrirPlanilha(planilha, op), FileError);
}

}  // namespace
}  // namespace mk::test
