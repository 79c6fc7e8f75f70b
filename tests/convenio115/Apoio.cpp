/*
 * Gives the tests a throwaway folder, byte-exact file access and independently built expected
 * text. A test fills a component with prepararComponente and novaNota, generates into a
 * PastaTemporaria, then reads the bytes back through lerArquivo and linhasCRLF. The padding and
 * MD5 helpers share no code with the component's formatters, so a mistake there cannot cancel
 * itself out.
 */
#include "Apoio.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace mk::teste {

PastaTemporaria::PastaTemporaria()
{
    std::random_device rd;
    // create_directory returns false when the name already exists, so a clash draws another
    // number; other errors throw at once.
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        fs::path p = fs::temp_directory_path() / ("mk_c115_" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            caminho_ = p;
            return;
        }
    }
    throw std::runtime_error("temporary folder");
}

PastaTemporaria::~PastaTemporaria()
{
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::error_code ec;
    fs::remove_all(caminho_, ec);
}

std::vector<std::string> PastaTemporaria::conteudo() const
{
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(caminho_))
        r.push_back(e.path().filename().string());
    // directory_iterator promises no order, and callers compare whole lists.
    std::sort(r.begin(), r.end());
    return r;
}

std::string lerArquivo(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    // The failure is not fatal: the function goes on and returns empty text.
    if (!f)
        ADD_FAILURE() << "cannot read " << p;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void gravarArquivo(const fs::path& p, const std::string& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

std::vector<std::string> linhasCRLF(const std::string& bytes)
{
    std::vector<std::string> r;
    size_t inicio = 0;
    while (inicio < bytes.size()) {
        size_t fim = bytes.find("\r\n", inicio);
        if (fim == std::string::npos) {
            ADD_FAILURE() << "last line without CR LF";
            r.push_back(bytes.substr(inicio));
            break;
        }
        std::string linha = bytes.substr(inicio, fim - inicio);
        EXPECT_EQ(linha.find_first_of("\r\n"), std::string::npos) << "stray line break in " << linha;
        r.push_back(linha);
        // For "a\r\n" fim is 1 and inicio becomes 3, the size, so the final CR LF adds no empty
        // line.
        inicio = fim + 2;
    }
    return r;
}

std::string md5Referencia(const std::string& bytes)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    size_t n = 0;
    if (!EVP_Q_digest(nullptr, "MD5", nullptr, bytes.data(), bytes.size(), md, &n))
        throw std::runtime_error("EVP_Q_digest");
    std::string r;
    char buf[3];
    for (size_t i = 0; i < n; ++i) {
        // Two digits and the terminating null fill buf exactly; 16 digest bytes give 32
        // characters.
        std::snprintf(buf, sizeof buf, "%02X", md[i]);
        r += buf;
    }
    return r;
}

std::string pd(const std::string& s, size_t n)
{
    return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' ');
}

std::string pe(const std::string& s, size_t n, char c)
{
    // Text that is too long loses its right end here too: pe("123456", 4, '0') gives "1234".
    return s.size() >= n ? s.substr(0, n) : std::string(n - s.size(), c) + s;
}

void prepararComponente(TConvenio115& c, const std::string& pasta, int ano, int mes)
{
    c.SalvarEm = pasta;
    c.UF = "RJ";
    c.CnpjEmitente = "11.222.333/0001-81";
    c.Modelo = 21;
    c.Serie = "1";
    c.Ano = ano;
    c.Mes = mes;
}

TConvenio115Mestre& novaNota(TConvenio115& c, int64_t numero, int itens, bool comTipos)
{
    TConvenio115Mestre& m = c.Mestre.Add();
    m.Numero = numero;
    m.DataEmissao = DateTime::ofDate(2016, 12, 10);
    m.ClasseConsumo = TClasseConsumoConv115::ResidencialPessoaFisica;
    if (comTipos) {
        m.TipoUtilizacao = TTipoUtilizacaoConv115::TVAssinatura;
        m.TipoAssinante = TTipoAssinanteConv115::ResidencialPessoaFisica;
    }
    // The amount stays 50 whatever itens is, while each item is worth 10.
    m.ValorTotal = Currency::fromInt(50);
    m.BCICMS = Currency::fromInt(50);
    m.ICMS = Currency::fromInt(5);
    m.AnoMesApuracao = "1612";
    m.Destinatario.CNPJCPF = "111.444.777-35";
    m.Destinatario.RazaoSocial = "Cliente " + std::to_string(numero);
    m.Destinatario.CodigoAssinante = "C" + std::to_string(numero);
    m.Destinatario.UF = "RJ";
    m.Destinatario.CodigoMunicipio = "3303401";
    // With itens 0 the document has no items, which the validation tests use to provoke a refusal.
    for (int i = 1; i <= itens; ++i) {
        TConvenio115Item& it = m.Itens.Add();
        it.Ordem = i;
        it.CFOP = "5307";
        it.CodigoServico = "S" + std::to_string(i);
        it.DescricaoServico = "Servico";
        it.CodigoClassificacao = "0103";
        it.Total = Currency::fromInt(10);
        it.AnoMesApuracao = "1612";
    }
    return m;
}

}  // namespace mk::teste
