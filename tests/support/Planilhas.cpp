/*
 * Builds the workbooks that the spreadsheet tests read. Typed cells made by the small p functions
 * go to libxlsxwriter for .xlsx, through a JSON description to a Python script for .ods, or into
 * the cells of the .xls fixtures, so the same rows can serve several formats. For packages no
 * ordinary writer would produce, xlsxMinimo and folhaXlsx give raw XML parts that gravarZip packs
 * unchecked. Writer failures are thrown as std::runtime_error.
 */
#include "support/Planilhas.h"

#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mk::test {

CelulaPlanilha pTexto(std::string t) {
    CelulaPlanilha c;
    c.tipo = CelulaPlanilha::Tipo::Texto;
    c.texto = std::move(t);
    return c;
}
// Each piece is one run of the text. The .xlsx writer sets every second one in bold, to make the
// runs really differ.
CelulaPlanilha pRico(std::vector<std::string> trechos) {
    CelulaPlanilha c;
    c.tipo = CelulaPlanilha::Tipo::Rico;
    c.trechos = std::move(trechos);
    return c;
}
CelulaPlanilha pNumero(double n) {
    CelulaPlanilha c;
    c.tipo = CelulaPlanilha::Tipo::Numero;
    c.numero = n;
    return c;
}
CelulaPlanilha pData(const DateTime& d) {
    CelulaPlanilha c;
    c.tipo = CelulaPlanilha::Tipo::Data;
    c.data = d;
    return c;
}
// Starts from pData and changes only the kind, which decides whether the writers put out the time
// of day.
CelulaPlanilha pDataHora(const DateTime& d) {
    CelulaPlanilha c = pData(d);
    c.tipo = CelulaPlanilha::Tipo::DataHora;
    return c;
}
// The date is day zero of the spreadsheet calendar. The .xlsx and .ods writers leave it out and
// use only the time.
CelulaPlanilha pHora(int h, int m, int s) {
    CelulaPlanilha c = pData(DateTime::ofDate(1899, 12, 30, h, m, s));
    c.tipo = CelulaPlanilha::Tipo::Hora;
    return c;
}
CelulaPlanilha pLogico(bool v) {
    CelulaPlanilha c;
    c.tipo = CelulaPlanilha::Tipo::Logico;
    c.logico = v;
    return c;
}

namespace {

// Always throws, so the callers need no return after it.
void falhou(const std::string& o) { throw std::runtime_error("fixture writer failed: " + o); }

// Writes one sheet cell by cell in row order, then the merges if principal is true. The merge
// positions refer to the first sheet, so the second one must not get them.
void folhaXlsx(lxw_workbook* wb, lxw_worksheet* ws, const LinhasPlanilha& linhas, const OpcoesPlanilha& op,
               bool principal) {
    lxw_format* fData = workbook_add_format(wb);
    format_set_num_format(fData, "dd/mm/yyyy");   // a custom date format
    lxw_format* fDataHora = workbook_add_format(wb);
    format_set_num_format_index(fDataHora, 22);   // built-in "m/d/yy h:mm"
    lxw_format* fHora = workbook_add_format(wb);
    format_set_num_format(fHora, "[h]:mm:ss");
    lxw_format* fNumero = workbook_add_format(wb);
    format_set_num_format(fNumero, "#,##0.00 \"dias\"");   // letters of dates only inside quotes
    lxw_format* negrito = workbook_add_format(wb);
    format_set_bold(negrito);
    for (size_t r = 0; r < linhas.size(); ++r) {
        for (size_t c = 0; c < linhas[r].size(); ++c) {
            const CelulaPlanilha& x = linhas[r][c];
            const auto R = lxw_row_t(r);
            const auto C = lxw_col_t(c);
            lxw_datetime dt{x.data.year, x.data.month, x.data.day, x.data.hour, x.data.minute, double(x.data.second)};
            lxw_error e = LXW_NO_ERROR;
            switch (x.tipo) {
            case CelulaPlanilha::Tipo::Nada: break;
            case CelulaPlanilha::Tipo::Texto: e = worksheet_write_string(ws, R, C, x.texto.c_str(), nullptr); break;
            case CelulaPlanilha::Tipo::Rico: {
                // The array has its full size from the start, because p keeps pointers to its
                // elements and growth would leave them dangling.
                std::vector<lxw_rich_string_tuple> t(x.trechos.size());
                std::vector<lxw_rich_string_tuple*> p;
                for (size_t i = 0; i < x.trechos.size(); ++i) {
                    // Even runs are plain and odd ones bold: "Sem ", then bold "sinal", then " no
                    // ponto".
                    t[i].format = i % 2 ? negrito : nullptr;
                    t[i].string = const_cast<char*>(x.trechos[i].c_str());
                    p.push_back(&t[i]);
                }
                // The library finds the end of the list by this null pointer.
                p.push_back(nullptr);
                e = worksheet_write_rich_string(ws, R, C, p.data(), nullptr);
                break;
            }
            case CelulaPlanilha::Tipo::Numero:
                // Only odd columns get the format with the quoted word, so a sheet can hold both
                // formatted and plain numbers.
                e = worksheet_write_number(ws, R, C, x.numero, c % 2 ? fNumero : nullptr);
                break;
            case CelulaPlanilha::Tipo::Data: e = worksheet_write_datetime(ws, R, C, &dt, fData); break;
            case CelulaPlanilha::Tipo::DataHora: e = worksheet_write_datetime(ws, R, C, &dt, fDataHora); break;
            case CelulaPlanilha::Tipo::Hora:
                // With year, month and day at zero the library stores just the fraction of a day:
                // 10:20:30 is 37230 of 86400 seconds, about 0.4309.
                dt = lxw_datetime{0, 0, 0, x.data.hour, x.data.minute, double(x.data.second)};
                e = worksheet_write_datetime(ws, R, C, &dt, fHora);
                break;
            case CelulaPlanilha::Tipo::Logico: e = worksheet_write_boolean(ws, R, C, x.logico, nullptr); break;
            }
            // The first cell that cannot be written stops the fixture, so a test does not go on
            // with an incomplete sheet.
            if (e != LXW_NO_ERROR) falhou(lxw_strerror(e));
        }
    }
    if (principal) {
        for (const Mescla& m : op.mesclas) {
            // at() throws if the merge starts outside the rows given. The last row is the first
            // plus the count less one: from row 1 with 2 rows, it is 2.
            const CelulaPlanilha& x = linhas.at(size_t(m.linha)).at(size_t(m.coluna));
            // the range gets the text; other kinds are written again over the top-left cell
            worksheet_merge_range(ws, lxw_row_t(m.linha), lxw_col_t(m.coluna), lxw_row_t(m.linha + m.linhas - 1),
                                  lxw_col_t(m.coluna + m.colunas - 1),
                                  x.tipo == CelulaPlanilha::Tipo::Texto ? x.texto.c_str() : "", nullptr);
            if (x.tipo == CelulaPlanilha::Tipo::Numero)
                worksheet_write_number(ws, lxw_row_t(m.linha), lxw_col_t(m.coluna), x.numero, nullptr);
        }
    }
}

// Escapes quotes, backslashes and line breaks, the characters that the test texts need. UTF-8
// bytes pass unchanged. Other control characters are not escaped, so a text must not contain them.
std::string json(const std::string& s) {
    std::string o = "\"";
    for (const char ch : s) {
        if (ch == '"' || ch == '\\') o += '\\';
        if (ch == '\n') {
            o += "\\n";
            continue;
        }
        o += ch;
    }
    return o + "\"";
}

// Pads to two digits, 5 to "05", for the parts of dates and times. It expects 0 to 99.
std::string dois(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// A sheet becomes a list of rows, and a row a list of objects with the kind in t and the value in
// v. An empty cell is written as {} and not left out, so the cells after it keep their columns.
std::string jsonFolha(const LinhasPlanilha& linhas) {
    std::ostringstream o;
    // Seventeen digits are enough for a double to come back unchanged; the default six would turn
    // 1234567 into 1.23457e+06.
    o.precision(17);
    o << "[";
    for (size_t r = 0; r < linhas.size(); ++r) {
        o << (r ? "," : "") << "[";
        for (size_t c = 0; c < linhas[r].size(); ++c) {
            const CelulaPlanilha& x = linhas[r][c];
            const DateTime& d = x.data;
            // Built for cells of any kind but used only by the two date kinds. The year is not
            // padded, so it must have four digits.
            const std::string data = std::to_string(d.year) + "-" + dois(d.month) + "-" + dois(d.day);
            o << (c ? "," : "");
            switch (x.tipo) {
            case CelulaPlanilha::Tipo::Nada: o << "{}"; break;
            case CelulaPlanilha::Tipo::Texto: o << "{\"t\":\"s\",\"v\":" << json(x.texto) << "}"; break;
            case CelulaPlanilha::Tipo::Rico: {
                o << "{\"t\":\"r\",\"v\":[";
                for (size_t i = 0; i < x.trechos.size(); ++i) o << (i ? "," : "") << json(x.trechos[i]);
                o << "]}";
                break;
            }
            case CelulaPlanilha::Tipo::Numero: o << "{\"t\":\"f\",\"v\":" << x.numero << "}"; break;
            case CelulaPlanilha::Tipo::Data: o << "{\"t\":\"d\",\"v\":\"" << data << "\"}"; break;
            case CelulaPlanilha::Tipo::DataHora:
                o << "{\"t\":\"d\",\"v\":\"" << data << "T" << dois(d.hour) << ":" << dois(d.minute) << ":"
                  << dois(d.second) << "\"}";
                break;
            case CelulaPlanilha::Tipo::Hora:
                // An hour is written as a duration, such as PT10H20M30S, and not as a point in
                // time.
                o << "{\"t\":\"h\",\"v\":\"PT" << dois(d.hour) << "H" << dois(d.minute) << "M" << dois(d.second)
                  << "S\"}";
                break;
            case CelulaPlanilha::Tipo::Logico: o << "{\"t\":\"b\",\"v\":" << (x.logico ? "true" : "false") << "}"; break;
            }
        }
        o << "]";
    }
    return o.str() + "]";
}

}  // namespace

void gravarXlsx(const std::string& arquivo, const LinhasPlanilha& linhas, const OpcoesPlanilha& op) {
    lxw_workbook_options o{};
    // In constant-memory mode the library writes texts inline in the sheet instead of in the
    // shared table. That mode needs the rows in ascending order, which folhaXlsx keeps.
    o.constant_memory = op.textosEmLinha;
    lxw_workbook* wb = workbook_new_opt(arquivo.c_str(), &o);
    if (!wb) falhou("workbook_new " + arquivo);
    folhaXlsx(wb, workbook_add_worksheet(wb, "Planilha1"), linhas, op, true);
    if (!op.segundaFolha.empty()) folhaXlsx(wb, workbook_add_worksheet(wb, "Outra"), op.segundaFolha, op, false);
    // The library assembles the package only when the workbook is closed, so errors in writing the
    // file appear here.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) falhou(lxw_strerror(e));
}

// Describes the sheets, merges and options in a JSON file beside the target, has the script turn
// it into the .ods, and waits for it to finish.
void gravarOds(const std::string& arquivo, const LinhasPlanilha& linhas, const OpcoesPlanilha& op) {
    std::string d = "{\"folhas\":[" + jsonFolha(linhas);
    if (!op.segundaFolha.empty()) d += "," + jsonFolha(op.segundaFolha);
    d += "],\"mesclas\":[";
    for (size_t i = 0; i < op.mesclas.size(); ++i) {
        const Mescla& m = op.mesclas[i];
        d += (i ? "," : "") + std::string("[") + std::to_string(m.linha) + "," + std::to_string(m.coluna) + "," +
             std::to_string(m.linhas) + "," + std::to_string(m.colunas) + "]";
    }
    d += "],\"coberto\":" + json(op.textoCoberto) + ",\"repetir\":" + (op.repetir ? "true" : "false") + "}";
    const std::string desc = arquivo + ".json";
    // The temporary stream closes at the end of this statement, so the child process finds the
    // complete description.
    std::ofstream(desc, std::ios::binary) << d;
    const std::string script = std::string(MK_SOURCE_DIR) + "/tests/support/ods_gerador.py";
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/bin/python3", "python3", script.c_str(), desc.c_str(), arquivo.c_str(), nullptr);
        // Reached only if execl() fails. _exit() skips the exit handlers and buffers copied from
        // the test process, and the parent sees 127 as a failure.
        _exit(127);
    }
    int estado = 0;
    waitpid(pid, &estado, 0);
    // Removed before the status is checked, so the description does not stay behind when the
    // script fails.
    std::remove(desc.c_str());
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) falhou("ods_gerador.py for " + arquivo);
}

// Rich text, hours, booleans and empty cells have no case of their own here and become empty
// cells, which keeps the columns in place.
std::vector<std::vector<XlsCelula>> comoXls(const LinhasPlanilha& linhas) {
    std::vector<std::vector<XlsCelula>> out;
    for (const auto& l : linhas) {
        std::vector<XlsCelula> r;
        for (const CelulaPlanilha& x : l) {
            switch (x.tipo) {
            // r.size() is the column about to be filled, so the flag is true in columns 0, 2, 4
            // and false in the others.
            case CelulaPlanilha::Tipo::Texto: r.push_back(xlsTexto(x.texto, r.size() % 2 == 0)); break;
            case CelulaPlanilha::Tipo::Numero: r.push_back(xlsNumero(x.numero)); break;
            case CelulaPlanilha::Tipo::Data: r.push_back(xlsData(x.data)); break;
            case CelulaPlanilha::Tipo::DataHora: r.push_back(xlsDataHora(x.data)); break;
            default: r.push_back({}); break;
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

void gravarZip(const std::string& arquivo, const std::vector<std::pair<std::string, std::string>>& partes) {
    int erro = 0;
    zip_t* z = zip_open(arquivo.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z) falhou("zip_open " + arquivo);
    for (const auto& [nome, conteudo] : partes) {
        // The last argument 0 leaves the bytes with the caller, and libzip reads them only in
        // zip_close(). The parts must therefore stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(z, conteudo.data(), conteudo.size(), 0);
        if (!s || zip_file_add(z, nome.c_str(), s, ZIP_FL_OVERWRITE) < 0) {
            // A source that was not added still belongs to this function and is freed here. After
            // a successful add the archive owns it. zip_discard() then drops the archive without
            // writing it.
            zip_source_free(s);
            zip_discard(z);
            falhou("zip_file_add " + nome);
        }
    }
    if (zip_close(z) != 0) falhou("zip_close " + arquivo);
}

// An empty livro or textos gives a default part, but an empty folha leaves the sheet out while the
// workbook still refers to it, which is how a test gets a missing sheet.
std::vector<std::pair<std::string, std::string>> xlsxMinimo(const std::string& folha,
                                                            const std::string& livro,
                                                            const std::string& textos) {
    // The relationship targets are written in three ways on purpose of coverage: relative,
    // absolute from the package root, and with dot segments. A reader has to resolve each of them
    // to a part name.
    std::vector<std::pair<std::string, std::string>> p = {
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         livro.empty() ? "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<sheets><sheet name=\"P\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"
                       : livro},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"../xl/./styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", textos.empty() ? "<sst><si><t>A</t></si></sst>" : textos},
        // style 1 shows a date; the cell-style formats before it are not cell formats
        {"xl/styles.xml",
         "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"[h]:mm\"/></numFmts><cellStyleXfs>"
         "<xf numFmtId=\"0\"/><xf numFmtId=\"0\"/></cellStyleXfs><cellXfs><xf numFmtId=\"0\"/>"
         "<xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>"},
    };
    if (!folha.empty()) p.push_back({"xl/worksheets/sheet1.xml", folha});
    return p;
}

// Puts the rows between the worksheet tags with no escaping or checking, so a caller can pass
// broken or oversized content as well as good rows.
std::string folhaXlsx(const std::string& linhas) {
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + linhas +
           "</sheetData></worksheet>";
}

}  // namespace mk::test
