#include "convenio115/Verificador.h"

// MD5_Init and the like are deprecated in OpenSSL 3 but kept; they are the fast path here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "util/ErroSistema.h"
#include "convenio115/Documentos.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::conv115 {

namespace {

// Offsets (0-based) and widths of the fields the checks read, as the writer lays them out.
struct Campo {
    size_t inicio, tamanho;
    int coluna() const { return static_cast<int>(inicio) + 1; }
};
constexpr Campo kCnpjCpf{0, 14};                 // every file
constexpr Campo kMestreData{81, 8};
constexpr Campo kMestreNumero{94, 9};
constexpr Campo kMestreAutenticacao{103, 32};
constexpr Campo kMestreTotal{135, 12};
constexpr Campo kMestreBC{147, 12};
constexpr Campo kMestreICMS{159, 12};
constexpr Campo kMestreReferenciaItem{200, 9};
constexpr Campo kMestreCnpjEmitente{238, 14};    // new layout
constexpr Campo kItemNumero{33, 9};
constexpr Campo kItemTotalAntigo{131, 11};
constexpr Campo kItemTotalNovo{133, 11};
constexpr Campo kDestinatarioNumero{234, 9};     // new layout
constexpr size_t kMD5 = 32;

std::string_view campo(std::string_view linha, Campo c) { return linha.substr(c.inicio, c.tamanho); }

// Value of a field of digits; -1 when any character is not a digit.
int64_t numero(std::string_view t)
{
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return t.empty() ? -1 : v;
}

std::string texto(int64_t v) { return std::to_string(v); }

std::string valor(int64_t centavos)
{
    char b[40];
    std::snprintf(b, sizeof b, "%lld,%02lld", static_cast<long long>(centavos / 100),
                  static_cast<long long>(centavos % 100));
    return b;
}

bool imprimivel(unsigned char c)
{
    if (c < 0x20 || c == 0x7F)
        return false;
    return c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;   // unassigned in Windows-1252
}

// A 14-digit CNPJ, or a CPF padded with three zeros.
bool documentoValido(std::string_view d)
{
    const std::string s(d);
    if (ValidarCNPJ(s))
        return true;
    return s.compare(0, 3, "000") == 0 && ValidarCPF(s.substr(3));
}

// Whether the upper-case hexadecimal code equals the MD5 of the bytes; calculado gets the MD5
// when not. The digest's own calls: the generic interface costs as much again on records of a
// few hundred bytes.
bool md5Confere(std::string_view bytes, std::string_view codigo, std::string& calculado)
{
    unsigned char d[MD5_DIGEST_LENGTH];
    MD5_CTX ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, bytes.data(), bytes.size());
    MD5_Final(d, &ctx);
    static const char hex[] = "0123456789ABCDEF";
    char h[2 * MD5_DIGEST_LENGTH];
    for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) {
        h[2 * i] = hex[d[i] >> 4];
        h[2 * i + 1] = hex[d[i] & 15];
    }
    if (codigo.size() == sizeof h && std::memcmp(h, codigo.data(), sizeof h) == 0)
        return true;
    calculado.assign(h, sizeof h);
    return false;
}

const char* nomeLeiaute(TLayoutConv115 l) { return l == TLayoutConv115::Antigo ? "antigo" : "novo"; }

// The lines of a file: each with its number and whether CR LF ended it.
template <class F>
void paraCadaLinha(std::string_view dados, F&& f)
{
    long numero = 0;
    size_t i = 0;
    const size_t n = dados.size();
    while (i < n) {
        const char* p = static_cast<const char*>(std::memchr(dados.data() + i, '\n', n - i));
        const size_t fim = p ? static_cast<size_t>(p - dados.data()) : n;
        size_t fimTexto = fim;
        bool crlf = false;
        if (p && fim > i && dados[fim - 1] == '\r') {
            crlf = true;
            --fimTexto;
        }
        f(std::string_view(dados.data() + i, fimTexto - i), crlf, ++numero);
        i = fim + 1;
    }
}

// A file mapped into memory, read-only.
class Arquivo {
public:
    Arquivo() = default;
    Arquivo(const Arquivo&) = delete;
    Arquivo& operator=(const Arquivo&) = delete;
    ~Arquivo() { fechar(); }

    bool abrir(const std::string& caminho)
    {
        fechar();
        const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (ok && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            ok = p != MAP_FAILED;
            if (ok) {
                ::madvise(p, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
                dados_ = std::string_view(static_cast<const char*>(p), static_cast<size_t>(st.st_size));
            }
        }
        const int erro = errno;
        ::close(fd);
        errno = erro;
        return ok;
    }
    std::string_view dados() const { return dados_; }

private:
    void fechar()
    {
        if (!dados_.empty())
            ::munmap(const_cast<char*>(dados_.data()), dados_.size());
        dados_ = {};
    }
    std::string_view dados_;
};

struct Mestre {
    long linha = 0;
    bool legivel = false;
    int64_t numero = -1;
    int64_t referencia = -1;
    int64_t total = -1;
    std::string cnpjCpf;
    long primeiroItem = 0;
    int64_t somaItens = 0;
};

}  // namespace

int TamanhoLinha(TLayoutConv115 layout, TipoArquivo tipo)
{
    const bool novo = layout == TLayoutConv115::Novo;
    switch (tipo) {
    case TipoArquivo::Mestre: return novo ? 425 : 258;
    case TipoArquivo::Item: return novo ? 331 : 254;
    case TipoArquivo::Destinatario: return novo ? 287 : 258;
    }
    return 0;
}

bool NomesDaEntrega(const std::string& nomeMestre, TLayoutConv115& layout, std::string& nomeItem,
                    std::string& nomeDestinatario)
{
    const size_t tamanho = nomeMestre.size();
    if (tamanho < 5 || nomeMestre.compare(tamanho - 4, 4, ".001") != 0 || nomeMestre[tamanho - 5] != 'M')
        return false;
    if (tamanho == 15)
        layout = TLayoutConv115::Antigo;
    else if (tamanho == 33)
        layout = TLayoutConv115::Novo;
    else
        return false;
    nomeItem = nomeMestre;
    nomeItem[tamanho - 5] = 'I';
    nomeDestinatario = nomeMestre;
    nomeDestinatario[tamanho - 5] = 'D';
    return true;
}

bool VerificarLinha(std::string_view linha, bool crlf, TLayoutConv115 layout, TipoArquivo tipo,
                    const std::string& arquivo, long numero, std::vector<Problema>& problemas)
{
    auto problema = [&](int coluna, std::string mensagem) {
        problemas.push_back(Problema{arquivo, numero, coluna, std::move(mensagem)});
    };
    const size_t esperado = static_cast<size_t>(TamanhoLinha(layout, tipo));
    if (!crlf)
        problema(static_cast<int>(linha.size()) + 1, W("Linha não terminada por CR LF"));
    // Eight bytes at a time; the position is looked for only when something is wrong.
    bool algumRuim = false;
    size_t k = 0;
    for (; k + 8 <= linha.size(); k += 8) {
        uint64_t x;
        std::memcpy(&x, linha.data() + k, 8);
        constexpr uint64_t um = 0x0101010101010101ULL, alto = 0x8080808080808080ULL;
        // Some byte below 0x20, or some byte from 0x7F on: those bytes one by one.
        if ((((x - 0x20 * um) & ~x) | ((x + um) | x)) & alto)
            for (size_t j = k; j < k + 8; ++j)
                algumRuim |= !imprimivel(static_cast<unsigned char>(linha[j]));
    }
    for (; k < linha.size(); ++k)
        algumRuim |= !imprimivel(static_cast<unsigned char>(linha[k]));
    for (size_t i = 0; algumRuim && i < linha.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(linha[i]);
        if (!imprimivel(c)) {
            char b[8];
            std::snprintf(b, sizeof b, "%02X", c);
            problema(static_cast<int>(i) + 1, W("Caractere fora do texto imprimível Windows-1252 (código ") + b + ")");
            break;
        }
    }
    if (linha.size() != esperado) {
        problema(static_cast<int>(std::min(linha.size(), esperado)) + 1,
                 "Linha com " + texto(static_cast<int64_t>(linha.size())) + W(" caracteres; o leiaute ") +
                     nomeLeiaute(layout) + " exige " + texto(static_cast<int64_t>(esperado)));
        return false;
    }
    std::string calculado;
    const size_t registro = esperado - kMD5;
    if (!md5Confere(linha.substr(0, registro), linha.substr(registro), calculado))
        problema(static_cast<int>(registro) + 1, W("Código MD5 do registro não confere (calculado: ") + calculado + ")");
    if (tipo != TipoArquivo::Item && !documentoValido(campo(linha, kCnpjCpf)))
        problema(kCnpjCpf.coluna(), W("CNPJ/CPF com dígito verificador inválido: ") + std::string(campo(linha, kCnpjCpf)));
    if (tipo == TipoArquivo::Mestre && layout == TLayoutConv115::Novo &&
        !ValidarCNPJ(std::string(campo(linha, kMestreCnpjEmitente))))
        problema(kMestreCnpjEmitente.coluna(), W("CNPJ do emitente com dígito verificador inválido: ") +
                                                   std::string(campo(linha, kMestreCnpjEmitente)));
    return true;
}

ResultadoVerificacao VerificarEntrega(const std::string& caminhoMestre)
{
    const size_t barra = caminhoMestre.rfind('/');
    const std::string pasta = barra == std::string::npos ? std::string() : caminhoMestre.substr(0, barra + 1);
    const std::string nomeMestre = barra == std::string::npos ? caminhoMestre : caminhoMestre.substr(barra + 1);

    ResultadoVerificacao r;
    std::string nomeItem, nomeDestinatario;
    if (!NomesDaEntrega(nomeMestre, r.layout, nomeItem, nomeDestinatario))
        throw FileError(W("O nome ") + nomeMestre +
                        W(" não é o de um arquivo mestre do Convênio 115 (como RJ0011612NM.001)"));
    Arquivo arquivo;
    if (!arquivo.abrir(caminhoMestre))
        throw FileError(W("Não foi possível ler o arquivo ") + caminhoMestre + ": " + erroSistema(errno));

    auto& problemas = r.problemas;
    auto problema = [&](const std::string& arquivo, long linha, int coluna, std::string mensagem) {
        problemas.push_back(Problema{arquivo, linha, coluna, std::move(mensagem)});
    };

    // Master file.
    std::vector<Mestre> mestres;
    std::unordered_map<int64_t, size_t> porNumero;
    paraCadaLinha(arquivo.dados(), [&](std::string_view l, bool crlf, long n) {
        Mestre m;
        m.linha = n;
        m.legivel = VerificarLinha(l, crlf, r.layout, TipoArquivo::Mestre, nomeMestre, n, problemas);
        if (m.legivel) {
            m.numero = numero(campo(l, kMestreNumero));
            m.referencia = numero(campo(l, kMestreReferenciaItem));
            m.total = numero(campo(l, kMestreTotal));
            m.cnpjCpf = campo(l, kCnpjCpf);
            const std::string_view data = campo(l, kMestreData);
            const bool sete = data >= "20170101";
            if (!sete || r.layout == TLayoutConv115::Novo) {
                const std::string codigo = CodigoAutenticacao(
                    campo(l, kCnpjCpf), campo(l, kMestreNumero), campo(l, kMestreTotal), campo(l, kMestreBC),
                    campo(l, kMestreICMS), sete ? data : std::string_view(),
                    sete ? campo(l, kMestreCnpjEmitente) : std::string_view());
                if (codigo != campo(l, kMestreAutenticacao))
                    problema(nomeMestre, n, kMestreAutenticacao.coluna(),
                             W("Código de autenticação do documento não confere com os seus campos (calculado: ") +
                                 codigo + ")");
            }
            if (m.numero >= 0)
                porNumero.emplace(m.numero, mestres.size());
        }
        mestres.push_back(std::move(m));
    });
    r.documentos = static_cast<long>(mestres.size());

    // Recipient file: one line per master, in the same order.
    if (!arquivo.abrir(pasta + nomeDestinatario)) {
        problema(nomeDestinatario, 0, 0, W("Arquivo de destinatários não encontrado ou ilegível"));
    } else {
        long linhas = 0;
        paraCadaLinha(arquivo.dados(), [&](std::string_view l, bool crlf, long n) {
            linhas = n;
            const bool legivel =
                VerificarLinha(l, crlf, r.layout, TipoArquivo::Destinatario, nomeDestinatario, n, problemas);
            if (n > static_cast<long>(mestres.size())) {
                problema(nomeDestinatario, n, 0, W("Linha de destinatário sem documento mestre correspondente"));
                return;
            }
            const Mestre& m = mestres[static_cast<size_t>(n - 1)];
            if (!legivel || !m.legivel)
                return;
            if (campo(l, kCnpjCpf) != m.cnpjCpf)
                problema(nomeDestinatario, n, kCnpjCpf.coluna(),
                         W("CNPJ/CPF do destinatário difere do documento mestre da linha ") + texto(n));
            else if (r.layout == TLayoutConv115::Novo && numero(campo(l, kDestinatarioNumero)) != m.numero)
                problema(nomeDestinatario, n, kDestinatarioNumero.coluna(),
                         W("Número do documento difere do documento mestre da linha ") + texto(n));
        });
        if (linhas < static_cast<long>(mestres.size()))
            problema(nomeDestinatario, linhas + 1, 0,
                     W("Faltam linhas de destinatário: ") + texto(r.documentos) + " documentos mestre e " +
                         texto(linhas) + W(" destinatários"));
    }

    // Item file: every item belongs to a master, which points at its first item.
    if (!arquivo.abrir(pasta + nomeItem)) {
        problema(nomeItem, 0, 0, W("Arquivo de itens não encontrado ou ilegível"));
        return r;
    }
    const Campo total = r.layout == TLayoutConv115::Novo ? kItemTotalNovo : kItemTotalAntigo;
    paraCadaLinha(arquivo.dados(), [&](std::string_view l, bool crlf, long n) {
        r.itens = n;
        if (!VerificarLinha(l, crlf, r.layout, TipoArquivo::Item, nomeItem, n, problemas))
            return;
        const int64_t doc = numero(campo(l, kItemNumero));
        const auto it = porNumero.find(doc);
        if (it == porNumero.end()) {
            problema(nomeItem, n, kItemNumero.coluna(),
                     W("Item do documento ") + std::string(campo(l, kItemNumero)) + " sem documento mestre");
            return;
        }
        Mestre& m = mestres[it->second];
        if (m.primeiroItem == 0)
            m.primeiroItem = n;
        const int64_t v = numero(campo(l, total));
        m.somaItens += v < 0 ? 0 : v;
    });
    for (const Mestre& m : mestres) {
        if (!m.legivel || m.numero < 0)
            continue;
        if (m.referencia != m.primeiroItem)
            problema(nomeMestre, m.linha, kMestreReferenciaItem.coluna(),
                     m.primeiroItem == 0
                         ? W("Documento sem itens no arquivo de itens")
                         : W("Referência ao item (") + texto(m.referencia) +
                               W(") não aponta para o primeiro item do documento (linha ") + texto(m.primeiroItem) + ")");
        if (m.primeiroItem != 0 && m.total != m.somaItens)
            problema(nomeMestre, m.linha, kMestreTotal.coluna(),
                     "Valor total do documento (" + valor(m.total) + W(") difere da soma dos itens (") +
                         valor(m.somaItens) + ")");
    }
    // In the order of the files, then of lines and columns.
    auto ordem = [&](const std::string& a) { return a == nomeMestre ? 0 : a == nomeItem ? 1 : 2; };
    std::stable_sort(problemas.begin(), problemas.end(), [&](const Problema& a, const Problema& b) {
        return std::make_tuple(ordem(a.arquivo), a.linha, a.coluna) < std::make_tuple(ordem(b.arquivo), b.linha, b.coluna);
    });
    return r;
}

std::string ResumoVerificacao(const ResultadoVerificacao& r)
{
    const std::string contagem = texto(r.documentos) + " documentos, " + texto(r.itens) + " itens";
    if (r.limpo())
        return "Nenhum problema encontrado (" + contagem + ").";
    const size_t n = r.problemas.size();
    return texto(static_cast<int64_t>(n)) + (n == 1 ? " problema encontrado (" : " problemas encontrados (") +
           contagem + ").";
}

}  // namespace mk::conv115
