// Checker of Convênio 115 deliveries: what the writer produces passes in both layouts, and each
// check flags a corrupted copy at the right file, line and column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Apoio.h"
#include "convenio115/Verificador.h"
#include "util/Errors.h"
#include "util/Md5.h"
#include "util/Text.h"

using namespace mk;
using namespace mk::conv115;
using namespace mk::teste;

namespace {

// Documents with 2, 1 and 3 items (item lines 1-2, 3 and 4-6): people and a company.
std::string gerarEntrega(const std::string& pasta, int ano, int mes, TConvenio115& c)
{
    prepararComponente(c, pasta, ano, mes);
    const int itens[] = {2, 1, 3};
    for (int k = 0; k < 3; ++k) {
        TConvenio115Mestre& m = novaNota(c, 10 + k, itens[k]);
        m.DataEmissao = DateTime::ofDate(ano, mes, 10);
        // Each item is worth 10,00, so the totals 20,00, 10,00 and 30,00 match the sums of the
        // items. The messages expected in the tests below rely on these amounts and on the
        // document numbers 10, 11 and 12.
        m.ValorTotal = Currency::fromInt(10 * itens[k]);
        if (k == 1)
            m.Destinatario.CNPJCPF = "11.444.777/0001-61";
    }
    // Gerar writes the files of the delivery. Only the path of the master is returned, since the
    // check starts from it and finds the item and recipient files by name.
    c.Gerar();
    return pasta + "/" + c.NomeArquivoMestre();
}

// Gives one text line per problem, "file:line:column message". The messages are held in
// Windows-1252 and are converted here, because the expected texts in this source are UTF-8.
std::string problemas(const ResultadoVerificacao& r)
{
    std::string t;
    for (const Problema& p : r.problemas)
        t += p.arquivo + ":" + std::to_string(p.linha) + ":" + std::to_string(p.coluna) + " " +
             win1252ToUtf8(p.mensagem) + "\n";
    return t;
}

TEST(Verificador, WriterOutputPassesInBothLayouts)
{
    // Only the first element names the tuple type; the second braced list is converted to it. The
    // two months sit on either side of the change of layout.
    for (auto [ano, mes, layout] : {std::tuple{2016, 12, TLayoutConv115::Antigo}, {2017, 1, TLayoutConv115::Novo}}) {
        PastaTemporaria pasta;
        TConvenio115 c;
        const std::string mestre = gerarEntrega(pasta.str(), ano, mes, c);
        const ResultadoVerificacao r = VerificarEntrega(mestre);
        EXPECT_TRUE(r.limpo()) << mestre << "\n" << problemas(r);
        EXPECT_EQ(r.layout, layout);
        EXPECT_EQ(r.documentos, 3);
        EXPECT_EQ(r.itens, 6);
        EXPECT_EQ(ResumoVerificacao(r), "Nenhum problema encontrado (3 documentos, 6 itens).");
    }
}

// Lines of a file (without CR LF) and their writing back.
std::vector<std::string> linhas(const std::string& caminho) { return linhasCRLF(lerArquivo(caminho)); }
// Puts CR LF after every line, the last one included, so that a corrupted copy does not also get a
// problem about an unterminated line.
void gravar(const std::string& caminho, const std::vector<std::string>& ls)
{
    std::string t;
    for (const auto& l : ls)
        t += l + "\r\n";
    gravarArquivo(caminho, t);
}
// The record with a fresh code, so that only the field changed is wrong.
std::string assinar(const std::string& linha)
{
    // The last 32 characters of a record are the MD5 code of all that comes before them. In an
    // item line of 331 characters the code is taken over the first 299 and put back at columns
    // 300-331. The line must have at least 32 characters, or the subtraction wraps around and
    // nothing is cut off.
    const std::string registro = linha.substr(0, linha.size() - 32);
    return registro + upperCase(md5Hex(registro));
}

// The values are used as indexes into the arrays of names and of original lines, and follow the
// letters of "MID" in lista. All of these must keep the order master, item, recipient.
enum Arq { M, I, D };

struct Caso {
    const char* nome;
    Arq arquivo;
    std::function<void(std::vector<std::string>&)> estragar;   // on the lines of the file
    std::vector<std::string> esperados;   // every problem: "M|I|D:line:column message" (UTF-8)
};

// The problems as "M:line:column message", the file named by its kind and a code the checker
// calculated shown as "*".
std::vector<std::string> lista(const ResultadoVerificacao& r, const std::string (&nomes)[3])
{
    std::vector<std::string> l;
    for (const Problema& p : r.problemas) {
        // A file that is none of the three keeps its full name, so an unexpected one shows up in
        // the comparison.
        std::string a = p.arquivo;
        for (int k = 0; k < 3; ++k)
            if (p.arquivo == nomes[k])
                a = "MID"[k];
        std::string m = win1252ToUtf8(p.mensagem);
        // The text searched for is 12 characters long and is followed by the 32 hexadecimal digits
        // of an MD5. The size test makes sure that all 32 are there before they are replaced.
        const size_t c = m.find("(calculado: ");
        if (c != std::string::npos && m.size() >= c + 12 + 32)
            m.replace(c + 12, 32, "*");
        l.push_back(a + ":" + std::to_string(p.linha) + ":" + std::to_string(p.coluna) + " " + m);
    }
    return l;
}

// Each corrupted copy of one file of the delivery gives exactly the problems listed, nothing more.
void conferirCasos(int ano, int mes, const std::vector<Caso>& casos)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    // The delivery is generated once for all the cases. Each case changes one file in place, so
    // the original lines of the three files are read before the first change.
    const std::string mestre = gerarEntrega(pasta.str(), ano, mes, c);
    const std::string nomes[] = {c.NomeArquivoMestre(), c.NomeArquivoItem(), c.NomeArquivoDestinatario()};
    std::vector<std::string> originais[3];
    for (int a = 0; a < 3; ++a)
        originais[a] = linhas(pasta.str() + "/" + nomes[a]);

    for (const Caso& k : casos) {
        std::vector<std::string> ls = originais[k.arquivo];
        k.estragar(ls);
        gravar(pasta.str() + "/" + nomes[k.arquivo], ls);
        const ResultadoVerificacao r = VerificarEntrega(mestre);
        // The original is put back before the result is compared, so a case that fails leaves a
        // whole delivery for the next one.
        gravar(pasta.str() + "/" + nomes[k.arquivo], originais[k.arquivo]);
        // Vectors are compared in order, so the problems in a case must be listed in the order in
        // which the checker returns them, not just be the same set.
        EXPECT_EQ(lista(r, nomes), k.esperados) << k.nome;
    }
}

// Overwrites as many characters as t has, so the line keeps its width. The position counts from
// zero while the checker reports columns from one: a change at 103 is flagged at column 104.
void trocar(std::string& l, size_t pos, const std::string& t) { l.replace(pos, t.size(), t); }

TEST(Verificador, EachCheckFlagsItsCorruptedCopy)
{
    conferirCasos(2017, 1, {
        {"largura", I, [](auto& ls) { ls[1].pop_back(); },
         {"M:1:136 Valor total do documento (20,00) difere da soma dos itens (10,00)",   // the item is not read
          "I:2:331 Linha com 330 caracteres; o leiaute novo exige 331"}},
        {"caractere", D, [&](auto& ls) { trocar(ls[0], 29, "\x01"); },
         {"D:1:30 Caractere fora do texto imprimível Windows-1252 (código 01)", "D:1:256 Código MD5 do registro não confere (calculado: *)"}},
        {"md5", I, [](auto& ls) { ls[2].back() = ls[2].back() == '0' ? '1' : '0'; }, {"I:3:300 Código MD5 do registro não confere (calculado: *)"}},
        {"autenticação", M, [&](auto& ls) { trocar(ls[0], 103, ls[0][103] == 'A' ? "B" : "A"); ls[0] = assinar(ls[0]); },
         {"M:1:104 Código de autenticação do documento não confere com os seus campos (calculado: *)"}},
        {"destinatário a menos", D, [](auto& ls) { ls.pop_back(); },
         {"D:3:0 Faltam linhas de destinatário: 3 documentos mestre e 2 destinatários"}},
        {"destinatário a mais", D, [](auto& ls) { ls.push_back(ls[0]); },
         {"D:4:0 Linha de destinatário sem documento mestre correspondente"}},
        {"destinatário trocado", D, [](auto& ls) { std::swap(ls[0], ls[1]); },
         {"D:1:1 CNPJ/CPF do destinatário difere do documento mestre da linha 1",
          "D:2:1 CNPJ/CPF do destinatário difere do documento mestre da linha 2"}},
        {"referência", M, [&](auto& ls) { trocar(ls[2], 200, "000000005"); ls[2] = assinar(ls[2]); },
         {"M:3:201 Referência ao item (5) não aponta para o primeiro item do documento (linha 4)"}},
        {"item sem mestre", I, [&](auto& ls) { trocar(ls[2], 33, "000000999"); ls[2] = assinar(ls[2]); },
         {"M:2:201 Documento sem itens no arquivo de itens",   // its only item now names another
          "I:3:34 Item do documento 000000999 sem documento mestre"}},
        {"total", I, [&](auto& ls) { trocar(ls[0], 133, "00000001001"); ls[0] = assinar(ls[0]); },
         {"M:1:136 Valor total do documento (20,00) difere da soma dos itens (20,01)"}},
        {"cpf", M, [&](auto& ls) { trocar(ls[1], 13, ls[1][13] == '9' ? "8" : "9"); ls[1] = assinar(ls[1]); },
         {"M:2:1 CNPJ/CPF com dígito verificador inválido: 11444777000169",
          "M:2:104 Código de autenticação do documento não confere com os seus campos (calculado: *)",   // the document is part of the code
          "D:2:1 CNPJ/CPF do destinatário difere do documento mestre da linha 2"}},
        // CNPJ of the issuer at 239-252 of the master (part of the 2017 document code)
        {"cnpj do emitente", M, [&](auto& ls) { trocar(ls[0], 251, ls[0][251] == '1' ? "2" : "1"); ls[0] = assinar(ls[0]); },
         {"M:1:104 Código de autenticação do documento não confere com os seus campos (calculado: *)", "M:1:239 CNPJ do emitente com dígito verificador inválido: 11222333000182"}},
        // document number at 235-243 of the recipient
        {"número no destinatário", D, [&](auto& ls) { trocar(ls[1], 234, "000000099"); ls[1] = assinar(ls[1]); },
         {"D:2:235 Número do documento difere do documento mestre da linha 2"}},
        {"documento sem itens", I, [](auto& ls) { ls.erase(ls.begin() + 2); },
         {"M:2:201 Documento sem itens no arquivo de itens",
          "M:3:201 Referência ao item (4) não aponta para o primeiro item do documento (linha 3)"}},
    });
}

// Checks of the digits and order of the fields: the problem at its place, with its message.
TEST(Verificador, FieldChecksFlagTheirCorruptedCopy)
{
    // Unlike Caso, this holds a single problem to look for. A corrupted number or total may cause
    // further problems elsewhere, and those are left out of the comparison.
    struct CasoCampo {
        const char* nome;
        Arq arquivo;
        std::function<void(std::vector<std::string>&)> estragar;
        long linha;
        int coluna;
        const char* mensagem;   // beginning of the message (UTF-8)
    };
    const std::vector<CasoCampo> casos = {
        {"total do mestre com letra", M, [&](auto& ls) { trocar(ls[0], 135, "0000000A2000"); ls[0] = assinar(ls[0]); },
         1, 136, "Valor total do documento não é feito só de dígitos: \"0000000A2000\""},
        {"total do item com letra", I, [&](auto& ls) { trocar(ls[0], 133, "0000000100x"); ls[0] = assinar(ls[0]); },
         1, 134, "Valor total do item não é feito só de dígitos"},
        {"desconto do item com letra", I, [&](auto& ls) { trocar(ls[0], 144, "-0000000001"); ls[0] = assinar(ls[0]); },
         1, 145, "Desconto do item não é feito só de dígitos"},
        {"número com letra", M, [&](auto& ls) { trocar(ls[1], 94, "00000001B"); ls[1] = assinar(ls[1]); }, 2, 95,
         "Número do documento não é feito só de dígitos"},
        {"referência com letra", M, [&](auto& ls) { trocar(ls[1], 200, "00000000?"); ls[1] = assinar(ls[1]); }, 2, 201,
         "Referência ao primeiro item não é feito só de dígitos"},
        {"número repetido", M, [&](auto& ls) { trocar(ls[2], 94, ls[0].substr(94, 9)); ls[2] = assinar(ls[2]); }, 3, 95,
         "Número do documento repetido: 000000010 já está na linha 1"},
        {"itens separados", I, [](auto& ls) { std::swap(ls[1], ls[2]); }, 3, 34,
         "Item do documento 000000010 separado dos anteriores (o último estava na linha 1)"},
    };
    PastaTemporaria pasta;
    TConvenio115 c;
    const std::string mestre = gerarEntrega(pasta.str(), 2017, 1, c);
    const std::string nomes[] = {c.NomeArquivoMestre(), c.NomeArquivoItem(), c.NomeArquivoDestinatario()};
    std::vector<std::string> originais[3];
    for (int a = 0; a < 3; ++a)
        originais[a] = linhas(pasta.str() + "/" + nomes[a]);
    for (const CasoCampo& k : casos) {
        std::vector<std::string> ls = originais[k.arquivo];
        k.estragar(ls);
        gravar(pasta.str() + "/" + nomes[k.arquivo], ls);
        const ResultadoVerificacao r = VerificarEntrega(mestre);
        gravar(pasta.str() + "/" + nomes[k.arquivo], originais[k.arquivo]);
        bool achou = false;
        // File, line and column must be equal, but the message only has to begin with the expected
        // text: rfind from position 0 can match nowhere but at the start.
        for (const Problema& p : r.problemas)
            achou = achou || (p.arquivo == nomes[k.arquivo] && p.linha == k.linha && p.coluna == k.coluna &&
                              win1252ToUtf8(p.mensagem).rfind(k.mensagem, 0) == 0);
        EXPECT_TRUE(achou) << k.nome << "\n" << problemas(r);
    }
}

TEST(Verificador, OldLayoutDocumentCodeUntil2016Only)
{
    // Changes the first character of the authentication code, at column 104. An 'A' becomes 'B'
    // and anything else becomes 'A', so the result differs from the original whatever the code
    // was.
    auto mudarCodigo = [](std::string& l) { l[103] = l[103] == 'A' ? 'B' : 'A'; };
    // In the second case the authentication code is wrong as well, yet no problem is expected. The
    // line is signed again, so an MD5 problem cannot hide whether that code was checked.
    conferirCasos(2016, 12, {
        {"autenticação", M, [&](auto& ls) { mudarCodigo(ls[0]); ls[0] = assinar(ls[0]); }, {"M:1:104 Código de autenticação do documento não confere com os seus campos (calculado: *)"}},
        // issued in 2017: a seven-part code this layout does not hold, so it is not checked
        {"emitido em 2017", M, [&](auto& ls) { trocar(ls[0], 81, "20170102"); mudarCodigo(ls[0]); ls[0] = assinar(ls[0]); },
         {}},
    });
}

// Every byte outside printable Windows-1252, inside the part read eight bytes at a time and in
// the tail after it (an item line of the new layout has 331 = 41 x 8 + 3 characters).
TEST(Verificador, EveryForbiddenByteAtAnyColumn)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    gerarEntrega(pasta.str(), 2017, 1, c);
    const std::string item = linhas(pasta.str() + "/" + c.NomeArquivoItem())[0];
    // The columns used below depend on this width: 299 characters of fields, then the 32 of the
    // code. The test stops here if it changes.
    ASSERT_EQ(item.size(), 331u);
    // 0x7F and the five values that Windows-1252 leaves unassigned; the loop adds the 32 control
    // characters, zero included, which gives 38 bytes.
    std::vector<int> proibidos = {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int b = 0; b < 0x20; ++b)
        proibidos.push_back(b);
    for (int b : proibidos) {
        for (int coluna : {60, 330}) {   // in a field; in the last three characters (its code)
            std::string l = item;
            // Here the line is changed in memory and handed straight to VerificarLinha, so line
            // breaks and zero bytes are tested too without a file reader splitting the line at
            // them.
            l[coluna - 1] = static_cast<char>(b);
            // A byte at column 60 is covered by the code, which is made again so that only the
            // character is wrong. At column 330 the byte is inside the code itself; signing would
            // overwrite it, so a second problem, at column 300, is expected instead.
            if (coluna <= 299)
                l = assinar(l);
            std::vector<Problema> ps;
            // The result is true although the line has a problem, so it does not tell whether the
            // line passed. That is read from ps, to which the problems are added.
            EXPECT_TRUE(VerificarLinha(l, true, TLayoutConv115::Novo, TipoArquivo::Item, "I", 1, ps));
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", b);
            std::vector<std::string> esperados = {"1:" + std::to_string(coluna) +
                                                  " Caractere fora do texto imprimível Windows-1252 (código " + hex + ")"};
            if (coluna > 299)
                esperados.push_back("1:300 Código MD5 do registro não confere (calculado: " +
                                    upperCase(md5Hex(l.substr(0, 299))) + ")");
            std::vector<std::string> achados;
            for (const Problema& p : ps)
                achados.push_back(std::to_string(p.linha) + ":" + std::to_string(p.coluna) + " " + win1252ToUtf8(p.mensagem));
            // Both lists are sorted, so the order in which the two problems of column 330 are
            // found does not matter.
            std::sort(achados.begin(), achados.end());
            std::sort(esperados.begin(), esperados.end());
            EXPECT_EQ(achados, esperados) << "byte " << hex << " at column " << coluna;
        }
    }
    // The printable bytes around them pass.
    for (int b : {0x20, 0x7E, 0x80, 0x82, 0x8E, 0x9E, 0xA0, 0xFF}) {
        std::string l = item;
        // Index 59 is column 60, the same place where the forbidden bytes were flagged above.
        l[59] = static_cast<char>(b);
        std::vector<Problema> ps;
        VerificarLinha(assinar(l), true, TLayoutConv115::Novo, TipoArquivo::Item, "I", 1, ps);
        EXPECT_TRUE(ps.empty()) << b;
    }
}

TEST(Verificador, FileLevelProblems)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    const std::string mestre = gerarEntrega(pasta.str(), 2016, 12, c);
    const std::string dados = lerArquivo(mestre);

    // Old widths; a line without CR LF at the end of the file.
    gravarArquivo(mestre, dados.substr(0, dados.size() - 2) + "X");
    // The last line lost its CR LF and gained an X, so it has 259 characters instead of 258. The
    // width is flagged at column 259, the first one too many, and the missing line end at 260,
    // just after the last character.
    ResultadoVerificacao r = VerificarEntrega(mestre);
    ASSERT_GE(r.problemas.size(), 2u) << problemas(r);
    // The nested find gives the end of the second text line, so only the first two problems are
    // compared. The check of the size above guarantees that there are two.
    EXPECT_EQ(problemas(r).substr(0, problemas(r).find('\n', problemas(r).find('\n') + 1) + 1),
              c.NomeArquivoMestre() + ":3:259 Linha com 259 caracteres; o leiaute antigo exige 258\n" +
                  c.NomeArquivoMestre() + ":3:260 Linha não terminada por CR LF\n");
    // The master must be whole again, because the next step expects the missing item file to be
    // the only problem.
    gravarArquivo(mestre, dados);

    std::filesystem::remove(pasta.str() + "/" + c.NomeArquivoItem());
    r = VerificarEntrega(mestre);
    // With no item file at all, the three documents are not also reported as having no items. Line
    // and column are 0 because the problem concerns the whole file.
    ASSERT_EQ(r.problemas.size(), 1u) << problemas(r);
    EXPECT_EQ(problemas(r), c.NomeArquivoItem() + ":0:0 Arquivo de itens não encontrado ou ilegível\n");
    EXPECT_EQ(ResumoVerificacao(r), "1 problema encontrado (3 documentos, 0 itens).");

    // What cannot be read at all.
    EXPECT_THROW(VerificarEntrega(pasta.str() + "/" + c.NomeArquivoDestinatario()), FileError);
    // Without the recipient file as well: each missing file named once, nothing else.
    std::filesystem::remove(pasta.str() + "/" + c.NomeArquivoDestinatario());
    r = VerificarEntrega(mestre);
    std::vector<std::string> faltam;
    for (const Problema& p : r.problemas)
        faltam.push_back(p.arquivo + ":" + std::to_string(p.linha) + ":" + std::to_string(p.coluna) + " " +
                         win1252ToUtf8(p.mensagem));
    // After sorting, the recipient file comes first, as the names differ first at the D and the I;
    // the expected list is written in that order.
    std::sort(faltam.begin(), faltam.end());
    EXPECT_EQ(faltam, (std::vector<std::string>{
                          c.NomeArquivoDestinatario() + ":0:0 Arquivo de destinatários não encontrado ou ilegível",
                          c.NomeArquivoItem() + ":0:0 Arquivo de itens não encontrado ou ilegível"}));
    // A missing item or recipient file is reported as a problem, but a missing master throws.
    std::filesystem::remove(mestre);
    EXPECT_THROW(VerificarEntrega(mestre), FileError);
}

// The master's total may be the sum of the items' totals or of their net amounts (total - discount
// + additions); only a total that is neither is flagged. A recipient without CPF/CNPJ (fourteen
// zeros) is not a check-digit error.
TEST(Verificador, DiscountsAdditionsAndRecipientWithoutDocument)
{
    for (auto [ano, mes] : {std::pair{2016, 12}, std::pair{2017, 1}}) {
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), ano, mes);
        // items: 10,00 - 1,50; 10,00 + 2,25; 10,00 - 0,75 + 0,40 (net 30,40, plain 30,00)
        const int64_t totais[] = {3040, 3000, 2900};   // cents
        for (int k = 0; k < 3; ++k) {
            TConvenio115Mestre& m = novaNota(c, 20 + k, 3);
            m.DataEmissao = DateTime::ofDate(ano, mes, 10);
            // Raw units are ten-thousandths, so cents are multiplied by 100: 3040 cents become
            // 304000, which is 30,40. In the same way 15000 below is 1,50.
            m.ValorTotal = Currency::fromRaw(totais[k] * 100);
            m.Itens[0].Desconto = Currency::fromRaw(15000);
            m.Itens[1].Acrescimos = Currency::fromRaw(22500);
            m.Itens[2].Desconto = Currency::fromRaw(7500);
            m.Itens[2].Acrescimos = Currency::fromRaw(4000);
        }
        c.Gerar();
        const ResultadoVerificacao r = VerificarEntrega(pasta.str() + "/" + c.NomeArquivoMestre());
        ASSERT_EQ(r.problemas.size(), 1u) << ano << "\n" << problemas(r);
        EXPECT_EQ(problemas(r), c.NomeArquivoMestre() + ":3:136 Valor total do documento (29,00) difere da soma dos "
                                                        "itens (30,00; com descontos e acréscimos, 30,40)\n");

        // fourteen zeros in the document of a master and of a recipient line
        const TLayoutConv115 layout = ano == 2016 ? TLayoutConv115::Antigo : TLayoutConv115::Novo;
        for (auto [nome, tipo] : {std::pair{c.NomeArquivoMestre(), TipoArquivo::Mestre},
                                  std::pair{c.NomeArquivoDestinatario(), TipoArquivo::Destinatario}}) {
            std::string l = linhas(pasta.str() + "/" + nome)[0];
            // The document takes the first 14 characters in both kinds of line. The authentication
            // code of the master is not made again, and the empty list expected below shows that
            // this check of a single line does not compare it.
            l.replace(0, 14, std::string(14, '0'));
            std::vector<Problema> ps;
            EXPECT_TRUE(VerificarLinha(assinar(l), true, layout, tipo, nome, 1, ps));
            EXPECT_TRUE(ps.empty()) << nome << ": " << (ps.empty() ? "" : win1252ToUtf8(ps[0].mensagem));
            // One digit other than zero is enough for the check digits to be verified, and these
            // are wrong. The list was not cleared, so the count of 1 relies on it having been
            // empty before.
            l.replace(0, 14, "00000000000001");
            EXPECT_TRUE(VerificarLinha(assinar(l), true, layout, tipo, nome, 1, ps));
            EXPECT_EQ(ps.size(), 1u) << nome;
        }
    }
}

TEST(Verificador, EmptyDeliveryIsNotClean)
{
    PastaTemporaria pasta;
    // The name has to follow the pattern of a master, here of the old layout, for the check to get
    // as far as the contents.
    const std::string mestre = pasta.str() + "/RJ0011612NM.001";
    for (const char* nome : {"RJ0011612NM.001", "RJ0011612NI.001", "RJ0011612ND.001"})
        gravarArquivo(pasta.str() + "/" + nome, "");
    // A try block is used because the text of the exception is examined too. It is in
    // Windows-1252, so it is converted before the search.
    try {
        VerificarEntrega(mestre);
        ADD_FAILURE() << "an empty delivery was accepted";
    } catch (const FileError& e) {
        EXPECT_NE(win1252ToUtf8(e.what()).find("não tem nenhum documento"), std::string::npos) << e.what();
    }
}

// A master of 1 MB of line breaks: two problems a line, the list kept to its limit and the rest
// counted; the check runs within a fixed memory (a child process with a limited address space).
TEST(Verificador, LineBreaksOnlyKeepTheListAndTheMemoryBounded)
{
    PastaTemporaria pasta;
    const std::string mestre = pasta.str() + "/RJ0011612NM.001";
    // 1048576 lines. Inside this test the name hides the function linhas.
    const int64_t linhas = 1 << 20;
    // A lone line feed ends a line for the reader but is not CR LF, so every line is both empty
    // and badly terminated.
    gravarArquivo(mestre, std::string(size_t(linhas), '\n'));
    const ResultadoVerificacao r = VerificarEntrega(mestre);
    EXPECT_EQ(r.documentos, linhas);
    ASSERT_EQ(r.problemas.size(), kLimiteProblemas);
    EXPECT_EQ(r.problemas[0].mensagem, W("Linha não terminada por CR LF"));
    EXPECT_EQ(r.problemas.back().linha, 500);
    // 2 x 1048576 + 2 = 2097154 problems, of which 2096154 are counted without being kept. The
    // summary gives the full total, not the size of the list.
    const int64_t total = 2 * linhas + 2;   // and the two missing files
    EXPECT_EQ(r.problemasOmitidos, total - int64_t(kLimiteProblemas));
    EXPECT_EQ(ResumoVerificacao(r), std::to_string(total) + " problemas encontrados (1048576 documentos, 0 itens).");
    // The text is compared unconverted: \x85 is the ellipsis in Windows-1252.
    EXPECT_EQ(LinhaOmitidos(r), "\x85 e mais " + std::to_string(total - 1000) + " problemas");

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address-space limit not usable under the sanitizers";
#else
    long paginas = 0;
    // The first number in this file is the size of the whole address space of the process, in
    // pages. It is read before the fork, and the child starts with the same size.
    std::ifstream("/proc/self/statm") >> paginas;
    ASSERT_GT(paginas, 0);
    // The limit is set in a child because it would otherwise hold for the rest of the test
    // program.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // What is already mapped plus 48 MB, so the limit bounds the memory that the check adds,
        // not what the test program already uses.
        const rlim_t limite = rlim_t(paginas) * rlim_t(::sysconf(_SC_PAGESIZE)) + (48u << 20);
        const rlimit rl{limite, limite};
        if (::setrlimit(RLIMIT_AS, &rl) != 0)
            ::_exit(3);
        // The child leaves through _exit on every path, so it runs no destructors, leaves the
        // temporary folder to the parent and does not go on with the other tests. The status tells
        // the outcome: 0 as expected, 1 an exception such as a failed allocation, 2 a list of the
        // wrong size, 3 a limit that could not be set.
        try {
            const ResultadoVerificacao f = VerificarEntrega(mestre);
            ::_exit(f.problemas.size() == kLimiteProblemas ? 0 : 2);
        } catch (...) {
            ::_exit(1);
        }
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    // WIFEXITED is tested first because a child ended by a signal has no exit status.
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "child status " << estado;
#endif
}

// A line longer than what the reader keeps is still measured whole.
TEST(Verificador, VeryLongLineIsMeasured)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    const std::string mestre = gerarEntrega(pasta.str(), 2016, 12, c);
    const std::string item = pasta.str() + "/" + c.NomeArquivoItem();
    const std::string dados = lerArquivo(item);
    gravarArquivo(item, std::string(200000, 'x') + "\r\n" + dados + std::string(70000, 'y'));
    const ResultadoVerificacao r = VerificarEntrega(mestre);
    const std::string t = problemas(r);
    EXPECT_NE(t.find(c.NomeArquivoItem() + ":1:255 Linha com 200000 caracteres; o leiaute antigo exige 254\n"),
              std::string::npos) << t;
    EXPECT_NE(t.find(c.NomeArquivoItem() + ":8:255 Linha com 70000 caracteres"), std::string::npos) << t;
    EXPECT_NE(t.find(c.NomeArquivoItem() + ":8:70001 Linha não terminada por CR LF"), std::string::npos) << t;
    // Lines of the wrong width are counted as items too: 6 + 2.
    EXPECT_EQ(r.itens, 8);
}

TEST(Verificador, NamesOfTheDelivery)
{
    // The refused names are that of an item file, one with a digit less and one with another
    // extension. Their layout and file names are not compared.
    struct {
        const char* mestre;
        bool aceito;
        TLayoutConv115 layout;
        const char* item;
        const char* destinatario;
    } casos[] = {
        {"RJ0011612NM.001", true, TLayoutConv115::Antigo, "RJ0011612NI.001", "RJ0011612ND.001"},
        {"RJ11222333000181210011701N01M.001", true, TLayoutConv115::Novo, "RJ11222333000181210011701N01I.001",
         "RJ11222333000181210011701N01D.001"},
        {"RJ0011612NI.001", false, TLayoutConv115::Novo, "", ""},
        {"RJ011612NM.001", false, TLayoutConv115::Novo, "", ""},
        {"RJ0011612NM.txt", false, TLayoutConv115::Novo, "", ""},
    };
    for (const auto& k : casos) {
        // Starts with the new layout, so the row of the old one passes only if the function sets
        // the value.
        TLayoutConv115 layout = TLayoutConv115::Novo;
        std::string item, destinatario;
        ASSERT_EQ(NomesDaEntrega(k.mestre, layout, item, destinatario), k.aceito) << k.mestre;
        if (!k.aceito)
            continue;
        EXPECT_EQ(layout, k.layout);
        EXPECT_EQ(item, k.item);
        EXPECT_EQ(destinatario, k.destinatario);
    }
}

}  // namespace
