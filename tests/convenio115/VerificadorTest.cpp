// Checker of Convênio 115 deliveries: what the writer produces passes in both layouts, and each
// check flags a corrupted copy at the right file, line and column.
#include <gtest/gtest.h>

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
    long linha;
    int coluna;
    const char* mensagem;   // beginning of the message (UTF-8)
};

TEST(Verificador, EachCheckFlagsItsCorruptedCopy)
{
    auto trocar = [](std::string& l, size_t pos, const std::string& t) { l.replace(pos, t.size(), t); };
    const std::vector<Caso> casos = {
        {"largura", I, [](auto& ls) { ls[1].pop_back(); }, 2, 331, "Linha com 330 caracteres; o leiaute novo exige 331"},
        {"caractere", D, [&](auto& ls) { trocar(ls[0], 29, "\x01"); }, 1, 30,
         "Caractere fora do texto imprimível Windows-1252 (código 01)"},
        {"md5", I, [](auto& ls) { ls[2].back() = ls[2].back() == '0' ? '1' : '0'; }, 3, 300,
         "Código MD5 do registro não confere"},
        {"autenticação", M, [&](auto& ls) { trocar(ls[0], 103, ls[0][103] == 'A' ? "B" : "A"); ls[0] = assinar(ls[0]); },
         1, 104, "Código de autenticação do documento não confere"},
        {"destinatário a menos", D, [](auto& ls) { ls.pop_back(); }, 3, 0, "Faltam linhas de destinatário"},
        {"destinatário a mais", D, [](auto& ls) { ls.push_back(ls[0]); }, 4, 0,
         "Linha de destinatário sem documento mestre"},
        {"destinatário trocado", D, [](auto& ls) { std::swap(ls[0], ls[1]); }, 1, 1,
         "CNPJ/CPF do destinatário difere do documento mestre da linha 1"},
        {"referência", M, [&](auto& ls) { trocar(ls[2], 200, "000000005"); ls[2] = assinar(ls[2]); }, 3, 201,
         "Referência ao item (5) não aponta para o primeiro item do documento (linha 4)"},
        {"item sem mestre", I, [&](auto& ls) { trocar(ls[2], 33, "000000999"); ls[2] = assinar(ls[2]); }, 3, 34,
         "Item do documento 000000999 sem documento mestre"},
        {"total", I, [&](auto& ls) { trocar(ls[0], 133, "00000001001"); ls[0] = assinar(ls[0]); }, 0, 0, nullptr},
        {"cpf", M, [&](auto& ls) { trocar(ls[1], 13, ls[1][13] == '9' ? "8" : "9"); ls[1] = assinar(ls[1]); }, 2, 1,
         "CNPJ/CPF com dígito verificador inválido"},
    };
    PastaTemporaria pasta;
    TConvenio115 c;
    const std::string mestre = gerarEntrega(pasta.str(), 2017, 1, c);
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

        // The total is flagged on the master of the changed item.
        const std::string arquivo = k.mensagem ? nomes[k.arquivo] : nomes[M];
        const long linha = k.mensagem ? k.linha : 1;
        const int coluna = k.mensagem ? k.coluna : 136;
        const std::string mensagem = k.mensagem ? k.mensagem : "Valor total do documento (20,00) difere da soma dos itens (20,01)";
        bool achou = false;
        for (const Problema& p : r.problemas)
            achou = achou || (p.arquivo == arquivo && p.linha == linha && p.coluna == coluna &&
                              win1252ToUtf8(p.mensagem).rfind(mensagem, 0) == 0);
        EXPECT_TRUE(achou) << k.nome << "\n" << problemas(r);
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
