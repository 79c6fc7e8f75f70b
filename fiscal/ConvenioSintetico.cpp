/*
 * Builds a repeatable delivery and writes it as master, recipient, item and optional control file.
 * gerarEntregaSintetica fills the rows document by document, turns them into lines with the
 * ConvenioAntigo writers and holds the three texts in memory until all documents are done. One
 * seeded Gerador supplies the random choices, so adding, removing or moving a draw changes what is
 * generated after it. Master totals are the sums of the document's own item lines, which keeps the
 * files consistent with each other.
 */
#include "fiscal/ConvenioSintetico.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "fiscal/ConvenioAntigo.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

namespace fs = std::filesystem;

// Needs nine digit characters. Each pass weights the digits from tam + 1 down to 2, and the second
// pass includes the first check digit. For "123456789" the sums are 210 (remainder 1, digit 0) and
// 255 (remainder 2, digit 9), giving "12345678909".
std::string cpfComDigitos(const std::string& base9) {
    std::string s = base9;
    for (int tam = 9; tam <= 10; ++tam) {
        int soma = 0;
        for (int i = 0; i < tam; ++i) soma += (s[size_t(i)] - '0') * (tam + 1 - i);
        const int r = soma % 11;
        s += char('0' + (r < 2 ? 0 : 11 - r));
    }
    return s;
}

// Needs twelve digit characters. The first pass skips the leading weight 6 and the second uses all
// thirteen. For "123456780001" the sums are 222 (remainder 2, digit 9) and 237 (remainder 6, digit
// 5), giving "12345678000195".
std::string cnpjComDigitos(const std::string& base12) {
    static const int pesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    std::string s = base12;
    for (int tam = 12; tam <= 13; ++tam) {
        int soma = 0;
        for (int i = 0; i < tam; ++i) soma += (s[size_t(i)] - '0') * pesos[i + 13 - tam];
        const int r = soma % 11;
        s += char('0' + (r < 2 ? 0 : 11 - r));
    }
    return s;
}

namespace {

// Random numbers fixed by the seed. The engine's sequence is set by the C++ standard but the
// distribution's is not, so another standard library may produce other data from the same seed.
struct Gerador {
    std::mt19937 rng;
    explicit Gerador(unsigned semente) : rng(semente) {}
    // Gives 0 to n - 1; n must not be 0, as n - 1 would wrap to the largest unsigned value.
    unsigned operator()(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }
    std::string digitos(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char('0' + (*this)(10));
        return s;
    }
};

// Moves the last check digit on by one, with 9 going to 0, so the document keeps its length but no
// longer passes: "12345678909" becomes "12345678900".
std::string estragar(std::string doc) {
    char& c = doc.back();
    c = char('0' + (c - '0' + 1) % 10);
    return doc;
}

// Binary mode keeps the "\r\n" of the lines as written on every platform.
void gravar(const fs::path& caminho, const std::string& conteudo) {
    std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
    out.write(conteudo.data(), std::streamsize(conteudo.size()));
    // Closing flushes the buffer, so the test below also catches a write that fails only at that
    // point.
    out.close();
    if (!out) throw FileError(W("Não foi possível gravar o arquivo ") + caminho.string() + ".");
}

}  // namespace

EntregaSintetica gerarEntregaSintetica(const fs::path& pasta, const OpcoesEntregaSintetica& o) {
    static const std::vector<std::string> pessoas = {
        W("José da Conceição"), W("Maria Aparecida Gonçalves"), W("João Antônio Simões"),
        "Ana Paula Ferreira", W("Luíza Brandão Müller"), W("Sebastião Araújo"), "Carlos Eduardo Lima",
    };
    static const std::vector<std::string> empresas = {
        W("Padaria São José Ltda"), W("Associação dos Moradores do Bairro Céu Azul"),
        W("Comércio de Peças Irmãos Ávila ME"), "Supermercado Bom Preco S/A", W("Clínica Odontológica Sorriso"),
    };
    // Towns of the table in several spellings, and towns outside it.
    static const std::vector<std::string> municipios = {
        "VITORIA", W("Vitória"), W("vitória"), "COLATINA", W("São Mateus"), "SERRA", "LINHARES",
        "NOVA FIRBURGO", "Nova Friburgo", W("Petrópolis"), W("TERESÓPOLIS"), "Guarapari",
        W("Barra de São Francisco"), "ITAPERUNA", "Lauro de Freitas", W("Cachoeiro de Itapemirim"), "Aracruz",
    };
    static const std::vector<std::string> ruas = {W("Rua São Sebastião"), "Avenida Brasil", W("Travessa Conceição"),
                                                  W("Rua Açaí"), "Rodovia ES-010 km 5"};
    static const std::vector<std::string> bairros = {"Centro", W("Jardim Camburí"), W("Praia do Canto"), W("São Pedro")};
    static const std::vector<std::string> servicos = {W("Assinatura TV Básica"), W("Internet 100 Mbps"),
                                                      W("Ponto Adicional"), W("Locação de Equipamento")};

    fs::create_directories(pasta);
    char prefixo[32];
    // For ES, 2017 and month 1 this gives "ES0011701N"; the letter of the file kind follows.
    std::snprintf(prefixo, sizeof prefixo, "%s001%02d%02dN", o.uf.c_str(), o.ano % 100, o.mes % 100);
    EntregaSintetica e;
    e.mestre = pasta / (std::string(prefixo) + "M.001");
    e.destinatario = pasta / (std::string(prefixo) + "D.001");
    e.item = pasta / (std::string(prefixo) + "I.001");
    e.controle = pasta / (std::string(prefixo) + "C.001");
    e.documentos = o.documentos;
    e.itens = o.documentos * o.itensPorDocumento;

    Gerador g(o.semente);
    std::string mestres, destinatarios, itens;
    mestres.reserve(o.documentos * (kTamanhoLinhaMestre + 2));
    destinatarios.reserve(o.documentos * (kTamanhoLinhaDestinatario + 2));
    itens.reserve(e.itens * (kTamanhoLinhaItem + 2));
    // Two digits of the year and two of the month: 1701 for January 2017. In 2009 the number is
    // only 901, so the text form is padded to "0901".
    const int anoMes = (o.ano % 100) * 100 + o.mes;
    char anoMesTexto[8];
    std::snprintf(anoMesTexto, sizeof anoMesTexto, "%04d", anoMes);

    int64_t proximoItem = 1;
    for (size_t k = 0; k < o.documentos; ++k) {
        const bool pessoa = g(10) < 6;
        const bool invalido = g(20) == 0;
        const int tipoUso = g(2) == 0 ? 3 : 4;
        // Days run from 1 to 28 and start over, which is valid in every month.
        const DateTime emissao = DateTime::ofDate(o.ano, o.mes, 1 + int(k % 28));

        MestreAntigo m;
        DestinatarioAntigo d;
        if (pessoa) {
            std::string cpf = cpfComDigitos(g.digitos(9));
            if (invalido) cpf = estragar(cpf);
            // The three zeros fill the 14 places and are the mark by which aplicarRegraMestre
            // recognises a CPF.
            m.CNPJCPF = "000" + cpf;
            m.IE = "ISENTO";
            m.TipoAssinante = 3;
            m.RazaoSocial = pessoas[g(unsigned(pessoas.size()))];
        } else {
            std::string cnpj = cnpjComDigitos(g.digitos(8) + "0001");
            if (invalido) cnpj = estragar(cnpj);
            m.CNPJCPF = cnpj;
            // Covers the IE cases of aplicarRegraMestre: all zeros get replaced, while the others
            // stay. The empty one is written as 14 blanks and read back as blanks, so it stays
            // too.
            static const char* ies[] = {"00000000000000", "ISENTO", "", "0823456789"};
            m.IE = ies[g(4)];
            m.TipoAssinante = 1;
            m.RazaoSocial = empresas[g(unsigned(empresas.size()))];
        }
        m.UF = o.uf;
        m.TipoUtilizacao = tipoUso;
        m.GrupoTensao = 0;
        m.IdentificacaoAssinante = std::to_string(100000 + k);
        m.DataEmissao = emissao;
        m.Modelo = 21;
        // Padded by hand, because direita would put the blanks after the digit.
        m.Serie = "  1";
        m.Numero = int64_t(k + 1);
        m.AutenticacaoDigitalDocumento = std::string(32, 'A');
        m.SituacaoDocumento = "N";
        m.AnoMes = anoMes;
        // Line number, from 1, of the document's first line in the item file; it must be taken
        // before the loop advances the counter. With three items per document the values are 1, 4,
        // 7.
        m.ItemNF = proximoItem;

        Currency total, icms;
        for (size_t n = 0; n < o.itensPorDocumento; ++n) {
            ItemAntigo i;
            i.CNPJCPF = m.CNPJCPF;
            i.UF = o.uf;
            i.TipoAssinante = m.TipoAssinante;
            i.TipoUtilizacao = tipoUso;
            i.Emissao = emissao;
            i.Modelo = "21";
            i.Serie = "  1";
            i.Numero = m.Numero;
            i.CFOP = 5307;
            i.Item = int(n + 1);
            i.CodigoServico = std::to_string(10 + n);
            i.DescricaoServico = servicos[(n + k) % servicos.size()];
            i.CodigoClassificacao = tipoUso == 3 ? 103 : 104;
            i.Unidade = "UN";
            i.QuantidadeContratada = 1;
            i.QuantidadePrestada = 1;
            // Draws 1000 to 20999 steps of 0.01, or of 0.04 when icmsExato is set.
            i.Total = Currency::fromRaw(int64_t(1000 + g(20000)) * (o.icmsExato ? 400 : 100));
            i.BCICMS = i.Total;
            i.AliquotaICMS = Currency::fromInt(25);
            // Takes 25 % and cuts it to whole cents by dividing first: a total of 10.03 is raw
            // 100300, which gives 250 and then raw 25000, or 2.50. Totals in steps of 0.04 divide
            // without remainder.
            i.ICMS = Currency::fromRaw(i.Total.raw() / 400 * 100);
            i.Situacao = "N";
            i.AnoMesApuracao = anoMesTexto;
            total += i.Total;
            icms += i.ICMS;
            itens += linhaItemAntigo(i);
            itens += "\r\n";
            ++proximoItem;
        }
        // ICMS is the sum of the cut item values, not 25 % of the total, so master and items agree
        // to the cent.
        m.ValorTotal = total;
        m.BCICMS = total;
        m.ICMS = icms;
        mestres += linhaMestreAntigo(m);
        mestres += "\r\n";

        d.CNPJCPF = m.CNPJCPF;
        d.IE = m.IE;
        d.RazaoSocial = m.RazaoSocial;
        d.Logradouro = ruas[g(unsigned(ruas.size()))];
        d.Numero = g(8) == 0 ? 0 : 1 + g(2000);
        d.Complemento = g(3) == 0 ? W("Apto 101 Bloco Ç") : "";
        d.CEP = 29000000 + g(999999);
        d.Bairro = bairros[g(unsigned(bairros.size()))];
        d.Municipio = municipios[g(unsigned(municipios.size()))];
        d.UF = o.uf;
        // Four shapes: blank, a single zero, eight digits, and ten digits with an area code.
        switch (g(4)) {
            case 0: d.TelefoneContato = ""; break;
            case 1: d.TelefoneContato = "0"; break;
            case 2: d.TelefoneContato = "3" + g.digitos(7); break;
            default: d.TelefoneContato = "27" + g.digitos(8); break;
        }
        d.CodigoAssinante = m.IdentificacaoAssinante;
        destinatarios += linhaDestinatarioAntigo(d);
        destinatarios += "\r\n";
    }

    gravar(e.mestre, mestres);
    gravar(e.destinatario, destinatarios);
    gravar(e.item, itens);
    if (o.controle) {
        ControleAntigo c;
        const std::string cnpj = cnpjComDigitos("123456780001");
        // Puts the 14 digits in the punctuated form, 12.345.678/0001-95, which fills the 18 places
        // of the control field.
        c.CNPJ = cnpj.substr(0, 2) + "." + cnpj.substr(2, 3) + "." + cnpj.substr(5, 3) + "/" + cnpj.substr(8, 4) +
                 "-" + cnpj.substr(12);
        c.IE = "082345679";
        c.RazaoSocial = W("Televisão a Cabo Marrowkite Ltda");
        c.Endereco = W("Avenida Nossa Senhora da Penha, 1000");
        c.CEP = "29055-130";
        c.Bairro = "Praia do Canto";
        c.Municipio = W("Vitória");
        c.UF = o.uf;
        c.Responsavel = W("Fábio Gonçalves");
        c.Cargo = "Contador";
        c.Telefone = "2733334444";
        c.EMail = "fiscal@example.com.br";
        c.DataEmissao = DateTime::ofDate(o.ano, o.mes, 1);
        gravar(e.controle, linhaControleAntigo(c) + "\r\n");
    } else {
        // Removes a control file left in the folder by an earlier run, which would otherwise seem
        // part of this delivery. The error code keeps a missing file from throwing; the returned
        // struct still names the path.
        std::error_code ec;
        fs::remove(e.controle, ec);
    }
    return e;
}

}  // namespace mk
