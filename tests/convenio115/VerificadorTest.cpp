// Checker of Convênio 115 deliveries: what the writer produces passes in both layouts, and each
// check flags a corrupted copy at the right file, line and column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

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
        m.ValorTotal = Currency::fromInt(10 * itens[k]);
        if (k == 1)
            m.Destinatario.CNPJCPF = "11.444.777/0001-61";
    }
    c.Gerar();
    return pasta + "/" + c.NomeArquivoMestre();
}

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
    const std::string registro = linha.substr(0, linha.size() - 32);
    return registro + upperCase(md5Hex(registro));
}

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
        std::string a = p.arquivo;
        for (int k = 0; k < 3; ++k)
            if (p.arquivo == nomes[k])
                a = "MID"[k];
        std::string m = win1252ToUtf8(p.mensagem);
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
        gravar(pasta.str() + "/" + nomes[k.arquivo], originais[k.arquivo]);
        EXPECT_EQ(lista(r, nomes), k.esperados) << k.nome;
    }
}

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

TEST(Verificador, OldLayoutDocumentCodeUntil2016Only)
{
    auto mudarCodigo = [](std::string& l) { l[103] = l[103] == 'A' ? 'B' : 'A'; };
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
    ASSERT_EQ(item.size(), 331u);
    std::vector<int> proibidos = {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int b = 0; b < 0x20; ++b)
        proibidos.push_back(b);
    for (int b : proibidos) {
        for (int coluna : {60, 330}) {   // in a field; in the last three characters (its code)
            std::string l = item;
            l[coluna - 1] = static_cast<char>(b);
            if (coluna <= 299)
                l = assinar(l);
            std::vector<Problema> ps;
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
            std::sort(achados.begin(), achados.end());
            std::sort(esperados.begin(), esperados.end());
            EXPECT_EQ(achados, esperados) << "byte " << hex << " at column " << coluna;
        }
    }
    // The printable bytes around them pass.
    for (int b : {0x20, 0x7E, 0x80, 0x82, 0x8E, 0x9E, 0xA0, 0xFF}) {
        std::string l = item;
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
    ResultadoVerificacao r = VerificarEntrega(mestre);
    ASSERT_GE(r.problemas.size(), 2u) << problemas(r);
    EXPECT_EQ(problemas(r).substr(0, problemas(r).find('\n', problemas(r).find('\n') + 1) + 1),
              c.NomeArquivoMestre() + ":3:259 Linha com 259 caracteres; o leiaute antigo exige 258\n" +
                  c.NomeArquivoMestre() + ":3:260 Linha não terminada por CR LF\n");
    gravarArquivo(mestre, dados);

    std::filesystem::remove(pasta.str() + "/" + c.NomeArquivoItem());
    r = VerificarEntrega(mestre);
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
    std::sort(faltam.begin(), faltam.end());
    EXPECT_EQ(faltam, (std::vector<std::string>{
                          c.NomeArquivoDestinatario() + ":0:0 Arquivo de destinatários não encontrado ou ilegível",
                          c.NomeArquivoItem() + ":0:0 Arquivo de itens não encontrado ou ilegível"}));
    std::filesystem::remove(mestre);
    EXPECT_THROW(VerificarEntrega(mestre), FileError);
}

TEST(Verificador, NamesOfTheDelivery)
{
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
