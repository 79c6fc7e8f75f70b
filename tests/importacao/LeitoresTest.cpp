/*
 * Exercises the import path in two stages: readers that turn an Excel workbook or a tab-separated
 * file into rows of cells, and converters that turn cell text into numbers, money, integers, dates
 * and booleans. The reader tests write their input to a temporary directory, open it, and pull
 * rows with proxima until it returns false. linha refers to the row proxima last dealt with, so it
 * is read after that call. Readers pass text such as "R$ 1.234,56" through unconverted. FileError
 * means the file could not be opened as a whole, ConversionError that one line or value is bad.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "importacao/Conversoes.h"
#include "importacao/Planilha.h"
#include "support/TestDatabase.h"
#include "support/Xls.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

using importacao::Celula;
using T = Celula::Tipo;

void gravar(const std::string& arquivo, const std::string& bytes) {
    // Binary mode keeps CR, LF and high bytes exactly as given. The temporary stream closes at the
    // end of the statement, so the file is complete before a reader opens it.
    std::ofstream(arquivo, std::ios::binary) << bytes;
}

// Drains the reader and, if asked, records the line number of each row in parallel. An exception
// from proxima passes through, so files with bad lines have to be stepped by hand.
std::vector<std::vector<Celula>> todas(importacao::Leitor& l, std::vector<long>* linhas = nullptr) {
    std::vector<std::vector<Celula>> out;
    std::vector<Celula> c;
    while (l.proxima(c)) {
        out.push_back(c);
        if (linhas) linhas->push_back(l.linha());
    }
    return out;
}

TEST(LeitorXls, CellsOfTheFirstSheetByKind) {
    TempDir dir;
    const std::string arq = dir.path() + "a.xls";
    gravarXls(arq, {
                       {xlsTexto("ID_CLIENTE"), xlsTexto("TX_NOME", true), xlsTexto("DT_INICIO"), xlsTexto("VL"),
                        xlsTexto(" DT_FIM ")},
                       {xlsRk(42), xlsTexto("Atenção \"já\"", true), xlsData(DateTime::ofDate(2024, 2, 29)),
                        xlsNumero(1234.5), xlsDataHora(DateTime::ofDate(2023, 12, 31, 23, 59, 58))},
                       {xlsBranco(), xlsBranco()},   // an empty row is passed over
                       {xlsNumero(-7), xlsBranco(), {}, xlsTexto("R$ 1.234,56")},
                   });
    auto l = importacao::abrirPlanilha(arq);
    // " DT_FIM " comes back without its surrounding spaces.
    EXPECT_EQ(l->cabecalhos(), (std::vector<std::string>{"ID_CLIENTE", "TX_NOME", "DT_INICIO", "VL", "DT_FIM"}));
    // total counts the rows below the header, including the empty one that proxima skips: three
    // here, though two are delivered.
    EXPECT_EQ(l->total(), 3);
    std::vector<long> linhas;
    const auto rows = todas(*l, &linhas);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(linhas, (std::vector<long>{2, 4}));
    const auto& a = rows[0];
    EXPECT_EQ(a[0].tipo, T::Numero);
    EXPECT_EQ(a[0].numero, 42);
    EXPECT_EQ(a[1].tipo, T::Texto);
    EXPECT_EQ(a[1].texto, W("Atenção \"já\""));
    EXPECT_EQ(a[2].tipo, T::Data);
    EXPECT_EQ(a[2].data, DateTime::ofDate(2024, 2, 29));
    EXPECT_EQ(a[3].tipo, T::Numero);
    EXPECT_DOUBLE_EQ(a[3].numero, 1234.5);
    EXPECT_EQ(a[4].tipo, T::Data);
    // Excel stores a time as a fraction of a day, so 23:59:58 shows whether the seconds survive
    // the conversion.
    EXPECT_EQ(a[4].data, DateTime::ofDate(2023, 12, 31, 23, 59, 58));
    const auto& b = rows[1];
    // The row was written with four cells, but it is padded to the five header columns, so callers
    // can index by column.
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].numero, -7);
    EXPECT_TRUE(b[1].vazia());
    EXPECT_TRUE(b[2].vazia());
    EXPECT_EQ(b[3].texto, "R$ 1.234,56");
    EXPECT_TRUE(b[4].vazia());
}

TEST(LeitorXls, BadFilesAreRefusedNamingTheFile) {
    TempDir dir;
    const std::vector<std::vector<XlsCelula>> linhas = {{xlsTexto("A")}, {xlsRk(1)}};
    const std::string bom = gerarXls(linhas);
    struct Caso {
        const char* nome;
        std::string bytes;
        const char* mensagem;
    };
    XlsOpcoes cripto;
    cripto.criptografado = true;
    std::string cabecalhoRuim = bom;
    cabecalhoRuim[512] = '\x77';   // first record of the stream is no longer a BOF
    const std::vector<Caso> casos = {
        {"texto.xls", "ID_CLIENTE\tTX_NOME\r\n1\tA\r\n", "não é uma planilha do Excel"},
        {"vazio.xls", "", "não é uma planilha do Excel"},
        {"cortado.xls", bom.substr(0, 1500), "danificado"},
        {"cripto.xls", gerarXls(linhas, cripto), "protegido por senha"},
        {"bof.xls", cabecalhoRuim, "danificado"},
    };
    for (const Caso& c : casos) {
        const std::string arq = dir.path() + c.nome;
        gravar(arq, c.bytes);
        try {
            // The error has to come from opening the file; no row is requested.
            importacao::abrirPlanilha(arq);
            ADD_FAILURE() << c.nome << " was opened";
        } catch (const FileError& e) {
            // The message is in Windows-1252, while the expected fragments are UTF-8 literals.
            const std::string m = win1252ToUtf8(e.what());
            EXPECT_NE(m.find(c.mensagem), std::string::npos) << c.nome << ": " << m;
            EXPECT_NE(m.find(arq), std::string::npos) << m;
        }
    }
    EXPECT_THROW(importacao::abrirPlanilha(dir.path() + "nao_existe.xls"), FileError);
    gravar(dir.path() + "ok.xls", bom);
    // The unaltered bytes open, which ties the refusals above to the changes made to them.
    EXPECT_EQ(importacao::abrirPlanilha(dir.path() + "ok.xls")->total(), 1);
}

TEST(LeitorTexto, TabsQuotesAndLineEnds) {
    TempDir dir;
    const std::string arq = dir.path() + "a.txt";
    gravar(arq, "id_cliente\t\"TX_NOME\"\tVL\r\n"
                "1\t\"a\tb \"\"c\"\"\"\tR$ 1.234,56\r\n"
                "\r\n"
                "2\tA\xE7\xE3o\n"               // LF only, one field missing, Windows-1252 kept
                "3\t\"aberta\t4\r\n"            // quote never closed
                "4\t\"x\"y\t5\r\n"              // text after the closing quote
                "5\t\t\"\"");                    // last line without line end; empty fields
    auto l = importacao::abrirTexto(arq);
    EXPECT_EQ(l->cabecalhos(), (std::vector<std::string>{"id_cliente", "TX_NOME", "VL"}));
    // Six lines follow the header, counting the blank one and the two malformed ones.
    EXPECT_EQ(l->total(), 6);
    std::vector<Celula> c;
    ASSERT_TRUE(l->proxima(c));
    EXPECT_EQ(l->linha(), 2);
    EXPECT_EQ(c[0].texto, "1");
    // Inside quotes a tab is data and a doubled quote stands for one quote.
    EXPECT_EQ(c[1].texto, "a\tb \"c\"");
    EXPECT_EQ(c[2].texto, "R$ 1.234,56");
    ASSERT_TRUE(l->proxima(c));
    EXPECT_EQ(l->linha(), 4);
    EXPECT_EQ(c[1].texto, "A\xE7\xE3o");
    EXPECT_TRUE(c[2].vazia());
    for (long linha : {5L, 6L}) {
        EXPECT_THROW(l->proxima(c), ConversionError);
        EXPECT_EQ(l->linha(), linha);
    }
    ASSERT_TRUE(l->proxima(c));
    EXPECT_EQ(l->linha(), 7);
    EXPECT_EQ(c[0].texto, "5");
    EXPECT_TRUE(c[1].vazia() && c[2].vazia());
    EXPECT_FALSE(l->proxima(c));
    EXPECT_THROW(importacao::abrirTexto(dir.path() + "nao_existe.txt"), FileError);
}

TEST(Conversoes, TextCells) {
    struct Numero {
        const char* texto;
        bool ok;
        double valor;
    };
    // The comma is the decimal mark and the dot may only separate groups of three digits. "1.5" is
    // therefore refused instead of being read as 15 or 1.5. valor is ignored where ok is false.
    for (const Numero& n : std::vector<Numero>{{"R$ 1.234,56", true, 1234.56}, {"1234,5", true, 1234.5},
                                               {"-R$ 0,50", true, -0.5}, {"R$ -2", true, -2},
                                               {"1.234.567", true, 1234567}, {" 12 ", true, 12},
                                               {",5", true, 0.5}, {"1.5", false, 0}, {"12.34,5", false, 0},
                                               {"1,2,3", false, 0}, {"abc", false, 0}, {"", false, 0},
                                               {"R$", false, 0}, {"1e5", false, 0}, {"12,", false, 0},
                                               {"US$ 3", false, 0}}) {
        if (n.ok) EXPECT_DOUBLE_EQ(importacao::lerNumero(n.texto), n.valor) << n.texto;
        else EXPECT_THROW(importacao::lerNumero(n.texto), ConversionError) << n.texto;
    }
    // Raw currency units are ten-thousandths: 1234.56 * 10000 = 12345600.
    EXPECT_EQ(importacao::lerMoeda("R$ 1.234,56"), Currency::fromRaw(12345600));
    // This is half a raw unit below zero, and it rounds away from zero to -1.
    EXPECT_EQ(importacao::lerMoeda("-0,00005"), Currency::fromRaw(-1));
    EXPECT_THROW(importacao::lerMoeda("1.5"), ConversionError);
    EXPECT_EQ(importacao::lerInteiro("1.234"), 1234);
    // A fraction is accepted when it is zero; "12,5" below is refused, not rounded.
    EXPECT_EQ(importacao::lerInteiro("-12,00"), -12);
    EXPECT_THROW(importacao::lerInteiro("12,5"), ConversionError);
    // Twenty digits exceed a 64-bit integer, and the overflow is reported instead of wrapping.
    EXPECT_THROW(importacao::lerInteiro("99999999999999999999"), ConversionError);
    // The day comes first, so this is 5 March.
    EXPECT_EQ(importacao::lerData("05/03/2009"), DateTime::ofDate(2009, 3, 5));
    EXPECT_EQ(importacao::lerData("05/03/2009 14:30"), DateTime::ofDate(2009, 3, 5, 14, 30));
    EXPECT_EQ(importacao::lerData("05/03/2009 14:30:15"), DateTime::ofDate(2009, 3, 5, 14, 30, 15));
    // Covers year-first order, a day that February lacks, a short form with a two-digit year, an
    // hour past 23, and plain words.
    for (const char* ruim : {"2009-03-05", "31/02/2009", "5/3/09", "05/03/2009 25:00", "ontem"})
        EXPECT_THROW(importacao::lerData(ruim), ConversionError) << ruim;
    EXPECT_TRUE(importacao::lerBooleano("True"));
    EXPECT_FALSE(importacao::lerBooleano("false"));
    EXPECT_THROW(importacao::lerBooleano("S"), ConversionError);
    // EXPECT_THROW cannot check the message, so the exception is caught by hand to compare the
    // full text, which quotes the rejected input.
    try {
        importacao::lerNumero("12x");
        ADD_FAILURE() << "'12x' was read as a number";
    } catch (const ConversionError& e) {
        EXPECT_EQ(win1252ToUtf8(e.what()), "'12x' não é um número válido.");
    }
}

}  // namespace
}  // namespace mk::test
