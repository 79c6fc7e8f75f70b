/*
 * Builds the input of the conversion tests and reads files back. The fixture functions return rows
 * with fixed values, and gravarEntrega turns such rows into old-layout lines, ends each with CR LF
 * and writes them to the paths that ArquivosConvenio::de derives from the master's name.
 * linhasCrLf goes the other way, loading a whole file and cutting it into records. Files are
 * opened in binary mode both ways, so line ends and Windows-1252 bytes reach the tests unchanged.
 */
#include "ConvenioTestes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "util/Text.h"

namespace mk::teste {

namespace fs = std::filesystem;

PastaTemporaria::PastaTemporaria() {
    std::string modelo = (fs::temp_directory_path() / "mk_fiscal_XXXXXX").string();
    // mkdtemp needs the six X at the end and writes the chosen name over them, hence the
    // modifiable buffer. If it fails, the constructor throws and the destructor does not run.
    if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
    caminho_ = modelo;
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code ec;
    // The overload with an error code, because an exception leaving a destructor would end the
    // program. A folder that cannot be removed is left behind.
    fs::remove_all(caminho_, ec);
}

std::string lerTudo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void gravarTudo(const fs::path& p, const std::string& conteudo) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << conteudo;
}

// Splits at CR LF and returns the records without it. An empty file gives no records.
std::vector<std::string> linhasCrLf(const fs::path& p) {
    const std::string s = lerTudo(p);
    std::vector<std::string> linhas;
    size_t inicio = 0;
    while (inicio < s.size()) {
        const size_t fim = s.find("\r\n", inicio);
        if (fim == std::string::npos) {
            // The unfinished tail is reported and left out of the result; the records before it
            // are still returned.
            ADD_FAILURE() << p << ": last line without CR LF";
            break;
        }
        linhas.push_back(s.substr(inicio, fim - inicio));
        // A lone LF does not end a record here, so it would remain inside one and show up in this
        // check.
        EXPECT_EQ(linhas.back().find('\n'), std::string::npos) << p << " line " << linhas.size();
        inicio = fim + 2;
    }
    return linhas;
}

// Nine base digits, 123456000 + n, to which the two check digits are added. A different n changes
// the base, so the documents differ.
std::string cpfValido(int n) { return cpfComDigitos(std::to_string(123456000 + n)); }
// Eight digits from n and the branch "0001" make the 12 base digits before the check digits.
std::string cnpjValido(int n) { return cnpjComDigitos(std::to_string(10203000 + n) + "0001"); }

MestreAntigo mestreFixo(int64_t numero, const std::string& documento14, int tipoUso, int ano) {
    MestreAntigo m;
    m.CNPJCPF = documento14;
    m.IE = "ISENTO";
    m.RazaoSocial = W("José da Conceição");
    m.UF = "ES";
    // Type 1 even when the document is a CPF, so a 3 after loading can be traced to the master
    // rule.
    m.TipoAssinante = 1;
    m.TipoUtilizacao = tipoUso;
    m.IdentificacaoAssinante = "A" + std::to_string(numero);
    m.DataEmissao = DateTime::ofDate(ano, 1, 15);
    m.Modelo = 21;
    m.Serie = "  1";
    m.Numero = numero;
    m.ValorTotal = Currency::fromInt(100);
    m.BCICMS = Currency::fromInt(80);
    m.ICMS = Currency::fromInt(20);
    m.OperacoesIsentas = Currency::fromInt(7);   // not carried over
    m.SituacaoDocumento = "N";
    // 2017 gives 17 * 100 + 1 = 1701. The month is fixed at January, like the date above.
    m.AnoMes = (ano % 100) * 100 + 1;
    m.ItemNF = 1;
    return m;
}

DestinatarioAntigo destinatarioFixo(const std::string& municipio, const std::string& telefone) {
    DestinatarioAntigo d;
    d.CNPJCPF = "00000000000000";
    d.RazaoSocial = W("José da Conceição");
    d.Logradouro = W("Rua São João");
    d.Numero = 12;
    d.Complemento = "Casa 2";
    d.CEP = 29055130;
    d.Bairro = "Centro";
    d.Municipio = municipio;
    d.UF = "ES";
    d.TelefoneContato = telefone;
    d.CodigoAssinante = "000123";
    return d;
}

ItemAntigo itemFixo(int64_t numero, int item, int64_t totalCentavos, int ano) {
    ItemAntigo i;
    i.UF = "ES";
    i.TipoAssinante = 1;
    i.TipoUtilizacao = 4;
    i.Emissao = DateTime::ofDate(ano, 1, 15);
    i.Modelo = "21";
    i.Serie = "  1";
    i.Numero = numero;
    i.CFOP = 5307;
    i.Item = item;
    i.CodigoServico = "S" + std::to_string(item);
    i.DescricaoServico = W("Serviço ") + std::to_string(item);
    i.CodigoClassificacao = 104;
    i.Unidade = "UN";
    i.QuantidadeContratada = 1.5;
    i.QuantidadePrestada = 2.25;
    // The raw unit is a ten-thousandth, so cents are multiplied by 100: 10000 cents become 1000000
    // raw, which is 100,00.
    i.Total = Currency::fromRaw(totalCentavos * 100);
    // Base of 60% of the total and tax of 15%, which is 25% of that base and matches the rate set
    // below.
    i.BCICMS = Currency::fromRaw(totalCentavos * 60);
    i.ICMS = Currency::fromRaw(totalCentavos * 15);
    i.AliquotaICMS = Currency::fromInt(25);
    i.Situacao = "N";
    // The year is not padded, so the last two digits must be 10 or more to give four characters.
    i.AnoMesApuracao = std::to_string(ano % 100) + "01";
    return i;
}

ControleAntigo controleFixo(int ano, int mes) {
    ControleAntigo c;
    c.CNPJ = "11.222.333/0001-81";
    c.IE = "082345679";
    c.RazaoSocial = W("Televisão a Cabo Ltda");
    c.Endereco = W("Avenida Vitória, 100");
    c.CEP = "29055-130";
    c.Bairro = "Centro";
    c.Municipio = W("Vitória");
    c.UF = "RJ";
    c.Responsavel = W("Fábio Gonçalves");
    c.Cargo = "Contador";
    c.Telefone = "2733334444";
    c.EMail = "fiscal@example.com.br";
    c.DataEmissao = DateTime::ofDate(ano, mes, 5);
    return c;
}

// The control is optional: with a null pointer no control file is written, but one from an earlier
// call in the same folder stays. An empty list of rows writes an empty file.
Entrega gravarEntrega(const fs::path& pasta, const std::vector<MestreAntigo>& mestres,
                      const std::vector<DestinatarioAntigo>& destinatarios, const std::vector<ItemAntigo>& itens,
                      const ControleAntigo* controle, const std::string& nome) {
    fs::create_directories(pasta);
    const ArquivosConvenio a = ArquivosConvenio::de(pasta / nome);
    std::string m, d, i;
    for (const auto& x : mestres) m += linhaMestreAntigo(x) + "\r\n";
    for (const auto& x : destinatarios) d += linhaDestinatarioAntigo(x) + "\r\n";
    for (const auto& x : itens) i += linhaItemAntigo(x) + "\r\n";
    gravarTudo(a.mestre, m);
    gravarTudo(a.destinatario, d);
    gravarTudo(a.item, i);
    if (controle) gravarTudo(a.controle, linhaControleAntigo(*controle) + "\r\n");
    return {a.mestre};
}

}  // namespace mk::teste
