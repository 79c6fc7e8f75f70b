/*
 * Checks a delivery of master, item and recipient files, line by line and against each other, and
 * collects the problems with their file, line and column. VerificarEntrega derives the other two
 * names from the master's and reads the master first, since its lines and document numbers are
 * what recipients and items are matched to. Linhas supplies the lines, VerificarLinha checks each
 * on its own, and fields are read by offset only from lines of the exact layout length. Item
 * amounts accumulate in the Mestre records and are compared with the totals after the last item.
 * An unusable master throws FileError, while a recipient or item file that cannot be opened
 * becomes a problem in the result.
 */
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
    // Problems give columns from 1, so the field at offset 94 is reported at column 95.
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
constexpr Campo kItemDescontoAntigo{142, 11};
constexpr Campo kItemDescontoNovo{144, 11};
constexpr Campo kItemAcrescimosAntigo{153, 11};
constexpr Campo kItemAcrescimosNovo{155, 11};
constexpr Campo kDestinatarioNumero{234, 9};     // new layout
constexpr size_t kMD5 = 32;

// substr throws std::out_of_range when the field starts past the end of the line, so the length
// must have been checked before.
std::string_view campo(std::string_view linha, Campo c) { return linha.substr(c.inicio, c.tamanho); }

// Value of a field of digits; -1 when any character is not a digit.
int64_t numero(std::string_view t)
{
    // The widest field passed here has 12 digits, far from overflowing 64 bits.
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    // An empty field counts as not numeric; without this test it would pass for zero.
    return t.empty() ? -1 : v;
}

std::string texto(int64_t v) { return std::to_string(v); }

std::string valor(int64_t centavos)
{
    char b[40];
    // Amounts are whole cents: 12345 becomes "123,45" and 5 becomes "0,05".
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

// A 14-digit CNPJ, a CPF padded with three zeros, or fourteen zeros (a recipient without one).
bool documentoValido(std::string_view d)
{
    const std::string s(d);
    // The zeros need their own comparison because ValidarCNPJ rejects them. The field has exactly
    // 14 characters, so a separator inside it would leave too few digits for either validator.
    if (s == "00000000000000" || ValidarCNPJ(s))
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
        // High half of the byte first: 0x3F gives "3" and then "F".
        h[2 * i] = hex[d[i] >> 4];
        h[2 * i + 1] = hex[d[i] & 15];
    }
    // The comparison is byte by byte, so a code written with lower-case letters does not match.
    if (codigo.size() == sizeof h && std::memcmp(h, codigo.data(), sizeof h) == 0)
        return true;
    calculado.assign(h, sizeof h);
    return false;
}

const char* nomeLeiaute(TLayoutConv115 l) { return l == TLayoutConv115::Antigo ? "antigo" : "novo"; }

// The lines of a file, read with read() in blocks (a file truncated meanwhile only ends early).
// A line longer than the block keeps only its first kGuardado bytes; its real length is given.
class Linhas {
public:
    static constexpr size_t kBloco = 1 << 16;
    // Must stay above the longest record (425) so that the kept part of an overlong line cannot
    // look like a complete record.
    static constexpr size_t kGuardado = 4096;

    Linhas() = default;
    // The object owns the file descriptor; a copy would close it a second time.
    Linhas(const Linhas&) = delete;
    Linhas& operator=(const Linhas&) = delete;
    ~Linhas() { fechar(); }

    // false with errno set when the file cannot be opened or is not a regular file.
    bool abrir(const std::string& caminho)
    {
        // One object reads the three files in turn, so the previous one is closed first. This also
        // invalidates the last view handed out by proxima().
        fechar();
        fd_ = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            return false;
        struct stat st {};
        // A directory can be opened read-only, so it is caught here and reported as EISDIR. errno
        // is saved before fechar(), because close() may change it.
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int erro = errno ? errno : EINVAL;
            fechar();
            errno = S_ISDIR(st.st_mode) ? EISDIR : erro;
            return false;
        }
        buf_.resize(kBloco);
        ini_ = fim_ = 0;
        numero_ = 0;
        eof_ = false;
        return true;
    }

    // The next line (without its line break), its real length, whether CR LF ended it and its
    // number; false at the end. Throws FileError when the file cannot be read.
    bool proxima(std::string_view& texto, size_t& tamanho, bool& crlf, long& numero)
    {
        // Needs a successful abrir() before. The text returned points into buf_ or longa_ and
        // lasts only until the next call of proxima() or abrir(). Each turn of the loop either
        // completes a line from the bytes held or makes room and reads more.
        bool longa = false;
        size_t total = 0;
        char ultimo = 0;
        for (;;) {
            const char* inicio = buf_.data() + ini_;
            const char* p = static_cast<const char*>(std::memchr(inicio, '\n', fim_ - ini_));
            // A line is complete at a line feed or, once the file has ended, when bytes are left
            // over or a long line is pending. A file ending in a line feed therefore gives no
            // extra empty line.
            if (p || (eof_ && (ini_ < fim_ || longa))) {
                const size_t fim = p ? static_cast<size_t>(p - buf_.data()) : fim_;
                if (!longa) {
                    size_t fimTexto = fim;
                    // Requires the line feed as well: a final CR at the end of the file stays in
                    // the text and counts as a character.
                    crlf = p && fim > ini_ && buf_[fim - 1] == '\r';
                    if (crlf)
                        --fimTexto;
                    texto = std::string_view(inicio, fimTexto - ini_);
                    tamanho = texto.size();
                } else {
                    guardar(inicio, fim - ini_, total);
                    // When the line feed is the first byte of this block, the CR before it was in
                    // the previous one; ultimo then keeps the value saved there.
                    if (fim > ini_)
                        ultimo = buf_[fim - 1];
                    crlf = p && ultimo == '\r';
                    // total includes the CR but not the line feed: 70000 characters and CR LF give
                    // a total of 70001 and a length of 70000.
                    tamanho = total - (crlf ? 1 : 0);
                    if (crlf && longa_.size() > tamanho)
                        longa_.resize(tamanho);
                    texto = longa_;
                }
                ini_ = p ? fim + 1 : fim_;
                numero = ++numero_;
                return true;
            }
            if (eof_)
                return false;
            // Moves the unfinished line to the start of the buffer, so that a line is treated as
            // long only when it fills the whole block.
            if (ini_ > 0) {
                std::memmove(buf_.data(), buf_.data() + ini_, fim_ - ini_);
                fim_ -= ini_;
                ini_ = 0;
            }
            // Emptying the full buffer also keeps the read() below from asking for zero bytes,
            // whose result of 0 would be taken for the end of the file.
            if (fim_ == buf_.size()) {
                // a line longer than the block: only its beginning is kept
                if (!longa) {
                    longa = true;
                    longa_.clear();
                }
                guardar(buf_.data(), fim_, total);
                ultimo = buf_[fim_ - 1];
                fim_ = 0;
            }
            const ssize_t n = ::read(fd_, buf_.data() + fim_, buf_.size() - fim_);
            if (n < 0) {
                // Interrupted by a signal before reading anything: nothing has changed, so the
                // loop simply tries again.
                if (errno == EINTR)
                    continue;
                throw FileError(W("Erro ao ler o arquivo: ") + erroSistema(errno));
            }
            // The loop goes round once more, to deliver a last line without a line feed.
            if (n == 0)
                eof_ = true;
            fim_ += static_cast<size_t>(n);
        }
    }

private:
    // Counts all n bytes in total but stores them only up to kGuardado, so memory stays bounded
    // whatever the length of the line.
    void guardar(const char* p, size_t n, size_t& total)
    {
        if (longa_.size() < kGuardado)
            longa_.append(p, std::min(n, kGuardado - longa_.size()));
        total += n;
    }
    void fechar()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Marks the descriptor as closed, so that a later call or the destructor does not close it
        // again.
        fd_ = -1;
        buf_.clear();
        buf_.shrink_to_fit();
        longa_.clear();
    }

    int fd_ = -1;
    std::vector<char> buf_;
    // The bytes read but not yet delivered are those from ini_ up to, not including, fim_.
    size_t ini_ = 0, fim_ = 0;
    bool eof_ = false;
    // Number of the last line delivered; the first line is 1, which leaves 0 free to mean "none"
    // elsewhere.
    long numero_ = 0;
    std::string longa_;
};

// Problems kept up to kLimiteProblemas; the others are only counted.
class Anotacoes {
public:
    explicit Anotacoes(ResultadoVerificacao& r) : r_(r) {}
    void operator()(const std::string& arquivo, long linha, int coluna, std::string mensagem)
    {
        // The limit applies in the order of discovery, before the final sort. The comparisons of
        // references and totals come last, so they are the first to be merely counted when a
        // delivery has many problems.
        if (r_.problemas.size() < kLimiteProblemas)
            r_.problemas.push_back(Problema{arquivo, linha, coluna, std::move(mensagem)});
        else
            ++r_.problemasOmitidos;
    }
    void todas(std::vector<Problema>& ps)
    {
        // Passing through operator() applies the limit to these too. The vector is emptied so that
        // the caller can reuse it for the next line.
        for (Problema& p : ps)
            (*this)(p.arquivo, p.linha, p.coluna, std::move(p.mensagem));
        ps.clear();
    }

private:
    ResultadoVerificacao& r_;
};

// A master line that could be read (the others are not kept).
struct Mestre {
    long linha = 0;
    // In the three fields from here, -1 means that the text was not all digits; the checks that
    // depend on the value are then skipped.
    int64_t numero = -1;
    int64_t referencia = -1;
    int64_t total = -1;
    // Has no terminating zero, so it must be compared with its explicit size.
    char cnpjCpf[14] = {};
    // 0 until an item is found, as line numbers start at 1.
    long primeiroItem = 0;
    long ultimoItem = 0;
    // Set at the first gap between the items, so that it is reported once per document.
    bool itensSeparados = false;
    bool somaDesconhecida = false;   // an item's amount was not digits
    int64_t somaItens = 0;           // plain sum of the items' totals
    int64_t somaLiquida = 0;         // sum of total - discount + additions
};

// A field that must be digits: its value, or -1 after reporting it.
template <class Anotar>
int64_t digitos(std::string_view linha, Campo c, const char* nome, const std::string& arquivo, long n, Anotar& anotar)
{
    const std::string_view t = campo(linha, c);
    const int64_t v = numero(t);
    // The problem is reported at the start of the field, not at the offending character.
    if (v < 0)
        anotar(arquivo, n, c.coluna(), std::string(nome) + W(" não é feito só de dígitos: \"") + std::string(t) + "\"");
    return v;
}

}  // namespace

int TamanhoLinha(TLayoutConv115 layout, TipoArquivo tipo)
{
    // The lengths include the 32 characters of the final MD5 but not the CR LF.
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
    // Expects the bare file name, because the length tells the layout. RJ0011612NM.001 has 15
    // characters, so it is the old layout, and gives RJ0011612NI.001 and RJ0011612ND.001. When the
    // result is false, none of the output arguments has been changed.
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
    // Problems are appended; what the vector already holds is kept. The return value tells only
    // whether the length allows fields to be read: a line with a wrong MD5 or CNPJ still gives
    // true.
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
        // memcpy reads the eight bytes without requiring an aligned address.
        std::memcpy(&x, linha.data() + k, 8);
        constexpr uint64_t um = 0x0101010101010101ULL, alto = 0x8080808080808080ULL;
        // Some byte below 0x20, or some byte from 0x7F on: those bytes one by one.
        if ((((x - 0x20 * um) & ~x) | ((x + um) | x)) & alto)
            for (size_t j = k; j < k + 8; ++j)
                algumRuim |= !imprimivel(static_cast<unsigned char>(linha[j]));
    }
    // The last bytes, fewer than eight.
    for (; k < linha.size(); ++k)
        algumRuim |= !imprimivel(static_cast<unsigned char>(linha[k]));
    // Only the first bad character is reported, so a binary file does not produce one problem per
    // byte.
    for (size_t i = 0; algumRuim && i < linha.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(linha[i]);
        if (!imprimivel(c)) {
            char b[8];
            std::snprintf(b, sizeof b, "%02X", c);
            problema(static_cast<int>(i) + 1, W("Caractere fora do texto imprimível Windows-1252 (código ") + b + ")");
            break;
        }
    }
    // The column is that of the first missing or surplus character: 421 for a line of 420 where
    // 425 are required, 426 for one of 430. Returning here keeps the fixed offsets below within
    // the line.
    if (linha.size() != esperado) {
        problema(static_cast<int>(std::min(linha.size(), esperado)) + 1,
                 "Linha com " + texto(static_cast<int64_t>(linha.size())) + W(" caracteres; o leiaute ") +
                     nomeLeiaute(layout) + " exige " + texto(static_cast<int64_t>(esperado)));
        return false;
    }
    std::string calculado;
    // The MD5 covers everything before itself: in a master of 425 characters, the first 393, with
    // the code starting at column 394.
    const size_t registro = esperado - kMD5;
    if (!md5Confere(linha.substr(0, registro), linha.substr(registro), calculado))
        problema(static_cast<int>(registro) + 1, W("Código MD5 do registro não confere (calculado: ") + calculado + ")");
    if (tipo != TipoArquivo::Item && !documentoValido(campo(linha, kCnpjCpf)))
        problema(kCnpjCpf.coluna(), W("CNPJ/CPF com dígito verificador inválido: ") + std::string(campo(linha, kCnpjCpf)));
    // Unlike the recipient's field, this one accepts neither a padded CPF nor fourteen zeros.
    if (tipo == TipoArquivo::Mestre && layout == TLayoutConv115::Novo &&
        !ValidarCNPJ(std::string(campo(linha, kMestreCnpjEmitente))))
        problema(kMestreCnpjEmitente.coluna(), W("CNPJ do emitente com dígito verificador inválido: ") +
                                                   std::string(campo(linha, kMestreCnpjEmitente)));
    return true;
}

ResultadoVerificacao VerificarEntrega(const std::string& caminhoMestre)
{
    const size_t barra = caminhoMestre.rfind('/');
    // The folder keeps its final slash, or is empty when the path has none, so the other names can
    // be appended directly.
    const std::string pasta = barra == std::string::npos ? std::string() : caminhoMestre.substr(0, barra + 1);
    const std::string nomeMestre = barra == std::string::npos ? caminhoMestre : caminhoMestre.substr(barra + 1);

    ResultadoVerificacao r;
    std::string nomeItem, nomeDestinatario;
    if (!NomesDaEntrega(nomeMestre, r.layout, nomeItem, nomeDestinatario))
        throw FileError(W("O nome ") + nomeMestre +
                        W(" não é o de um arquivo mestre do Convênio 115 (como RJ0011612NM.001)"));
    Linhas arquivo;
    if (!arquivo.abrir(caminhoMestre))
        throw FileError(W("Não foi possível ler o arquivo ") + caminhoMestre + ": " + erroSistema(errno));

    Anotacoes problema(r);
    std::vector<Problema> daLinha;
    // The checks of a line on its own; false when its fields cannot be read.
    auto verificarLinha = [&](std::string_view l, size_t tamanho, bool crlf, TipoArquivo tipo,
                              const std::string& nome, long n) {
        bool legivel;
        // VerificarLinha would measure the shortened text and report a wrong length, so the two
        // problems that can still be determined are recorded here with the real one.
        if (tamanho != l.size()) {   // longer than what was kept of it
            const size_t esperado = static_cast<size_t>(TamanhoLinha(r.layout, tipo));
            // The cap leaves room for the + 1 within an int.
            if (!crlf)
                daLinha.push_back(Problema{nome, n, static_cast<int>(std::min<size_t>(tamanho, INT32_MAX - 1)) + 1,
                                           W("Linha não terminada por CR LF")});
            daLinha.push_back(Problema{nome, n, static_cast<int>(esperado) + 1,
                                       "Linha com " + texto(static_cast<int64_t>(tamanho)) + W(" caracteres; o leiaute ") +
                                           nomeLeiaute(r.layout) + " exige " + texto(static_cast<int64_t>(esperado))});
            legivel = false;
        } else {
            legivel = VerificarLinha(l, crlf, r.layout, tipo, nome, n, daLinha);
        }
        // Done for every line, readable or not, so that daLinha is empty for the next one.
        problema.todas(daLinha);
        return legivel;
    };
    std::string_view l;
    size_t tamanho = 0;
    bool crlf = false;
    long n = 0;

    // Master file.
    std::vector<Mestre> mestres;   // the readable ones, in line order
    // Maps a document number to its position in mestres; a pointer would be invalidated as the
    // vector grows.
    std::unordered_map<int64_t, size_t> porNumero;
    long linhasMestre = 0;
    while (arquivo.proxima(l, tamanho, crlf, n)) {
        // Counts unreadable lines too, since recipients are matched by line number.
        linhasMestre = n;
        if (!verificarLinha(l, tamanho, crlf, TipoArquivo::Mestre, nomeMestre, n))
            continue;
        Mestre m;
        m.linha = n;
        m.numero = digitos(l, kMestreNumero, W("Número do documento").c_str(), nomeMestre, n, problema);
        m.referencia = digitos(l, kMestreReferenciaItem, W("Referência ao primeiro item").c_str(), nomeMestre, n, problema);
        m.total = digitos(l, kMestreTotal, "Valor total do documento", nomeMestre, n, problema);
        // The value is not needed later; the call is made for the problem it reports. The same
        // goes for the next one.
        digitos(l, kMestreBC, W("Base de cálculo do ICMS").c_str(), nomeMestre, n, problema);
        digitos(l, kMestreICMS, "Valor do ICMS", nomeMestre, n, problema);
        std::memcpy(m.cnpjCpf, l.data() + kCnpjCpf.inicio, kCnpjCpf.tamanho);
        const std::string_view data = campo(l, kMestreData);
        // Comparing the text works because the year comes first and the width is fixed: "20161231"
        // sorts before "20170101".
        const bool sete = data >= "20170101";
        // Before 2017 the code is computed from five fields; from then on the date and the
        // issuer's CNPJ are added. The latter is a field of the new layout, so old-layout records
        // dated from 2017 on are not compared.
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
        if (m.numero >= 0) {
            // emplace keeps the first document with a number, and mestres.size() is the position m
            // takes below. A repeated document still enters mestres, so its recipient line can be
            // checked.
            const auto [it, novo] = porNumero.emplace(m.numero, mestres.size());
            if (!novo)
                problema(nomeMestre, n, kMestreNumero.coluna(),
                         W("Número do documento repetido: ") + std::string(campo(l, kMestreNumero)) +
                             W(" já está na linha ") + texto(mestres[it->second].linha));
        }
        mestres.push_back(m);
    }
    r.documentos = linhasMestre;
    if (linhasMestre == 0)
        throw FileError(W("O arquivo mestre ") + nomeMestre + W(" não tem nenhum documento: a entrega está vazia."));
    // The readable master of a line, if any.
    auto mestreDaLinha = [&](long linha) -> const Mestre* {
        // Binary search, valid because mestres is filled in increasing line order. Lines that
        // could not be read leave gaps, for which the result is null.
        const auto it = std::lower_bound(mestres.begin(), mestres.end(), linha,
                                         [](const Mestre& m, long x) { return m.linha < x; });
        return it != mestres.end() && it->linha == linha ? &*it : nullptr;
    };

    // Recipient file: one line per master, in the same order.
    if (!arquivo.abrir(pasta + nomeDestinatario)) {
        problema(nomeDestinatario, 0, 0, W("Arquivo de destinatários não encontrado ou ilegível"));
    } else {
        long linhas = 0;
        while (arquivo.proxima(l, tamanho, crlf, n)) {
            linhas = n;
            const bool legivel = verificarLinha(l, tamanho, crlf, TipoArquivo::Destinatario, nomeDestinatario, n);
            // Surplus lines have already had their own checks; only the comparison with a master
            // is left out.
            if (n > linhasMestre) {
                problema(nomeDestinatario, n, 0, W("Linha de destinatário sem documento mestre correspondente"));
                continue;
            }
            const Mestre* m = mestreDaLinha(n);
            if (!legivel || !m)
                continue;
            // The number is compared only when the CNPJ/CPF agrees, so a shifted line yields one
            // problem instead of two.
            if (campo(l, kCnpjCpf) != std::string_view(m->cnpjCpf, sizeof m->cnpjCpf))
                problema(nomeDestinatario, n, kCnpjCpf.coluna(),
                         W("CNPJ/CPF do destinatário difere do documento mestre da linha ") + texto(n));
            else if (r.layout == TLayoutConv115::Novo && numero(campo(l, kDestinatarioNumero)) != m->numero)
                problema(nomeDestinatario, n, kDestinatarioNumero.coluna(),
                         W("Número do documento difere do documento mestre da linha ") + texto(n));
        }
        // Placed on the line after the last one present, where the first missing recipient would
        // be.
        if (linhas < linhasMestre)
            problema(nomeDestinatario, linhas + 1, 0,
                     W("Faltam linhas de destinatário: ") + texto(r.documentos) + " documentos mestre e " +
                         texto(linhas) + W(" destinatários"));
    }

    // Item file: every item belongs to a master, which points at its first item; the items of a
    // document follow one another.
    if (!arquivo.abrir(pasta + nomeItem)) {
        problema(nomeItem, 0, 0, W("Arquivo de itens não encontrado ou ilegível"));
    } else {
        const bool novo = r.layout == TLayoutConv115::Novo;
        // From here on the total, discount and additions are read through these three, so the loop
        // does not depend on the layout.
        const Campo total = novo ? kItemTotalNovo : kItemTotalAntigo;
        const Campo desconto = novo ? kItemDescontoNovo : kItemDescontoAntigo;
        const Campo acrescimos = novo ? kItemAcrescimosNovo : kItemAcrescimosAntigo;
        while (arquivo.proxima(l, tamanho, crlf, n)) {
            r.itens = n;
            if (!verificarLinha(l, tamanho, crlf, TipoArquivo::Item, nomeItem, n))
                continue;
            // All four fields are read before any decision, so that each bad one is reported even
            // when the item is then skipped.
            const int64_t doc = digitos(l, kItemNumero, W("Número do documento do item").c_str(), nomeItem, n, problema);
            const int64_t v = digitos(l, total, "Valor total do item", nomeItem, n, problema);
            const int64_t d = digitos(l, desconto, "Desconto do item", nomeItem, n, problema);
            const int64_t a = digitos(l, acrescimos, W("Acréscimos do item").c_str(), nomeItem, n, problema);
            if (doc < 0)
                continue;
            const auto it = porNumero.find(doc);
            if (it == porNumero.end()) {
                problema(nomeItem, n, kItemNumero.coluna(),
                         W("Item do documento ") + std::string(campo(l, kItemNumero)) + " sem documento mestre");
                continue;
            }
            // The reference stays valid because mestres no longer grows. Items of a repeated
            // number go to the first document that has it.
            Mestre& m = mestres[it->second];
            if (m.primeiroItem == 0)
                m.primeiroItem = n;
            else if (m.ultimoItem != n - 1 && !m.itensSeparados) {
                m.itensSeparados = true;
                problema(nomeItem, n, kItemNumero.coluna(),
                         W("Item do documento ") + std::string(campo(l, kItemNumero)) +
                             W(" separado dos anteriores (o último estava na linha ") + texto(m.ultimoItem) + ")");
            }
            m.ultimoItem = n;
            if (v < 0 || d < 0 || a < 0) {
                // A partial sum would accuse a correct total, so the comparison is dropped for
                // this document. The item still counts for position, as ultimoItem was updated
                // above.
                m.somaDesconhecida = true;
                continue;
            }
            m.somaItens += v;
            m.somaLiquida += v - d + a;
        }
        // Runs after the last item, when the first lines and sums are final. Without an item file
        // none of this is done, or every document would seem to have no items.
        for (const Mestre& m : mestres) {
            // The subtraction gives the position of m in mestres. at() finds every number from 0
            // up, since each was inserted while reading the master file.
            if (m.numero < 0 || porNumero.at(m.numero) != size_t(&m - mestres.data()))
                continue;   // an unreadable or repeated number: its items cannot be told apart
            if (m.referencia >= 0 && m.referencia != m.primeiroItem)
                problema(nomeMestre, m.linha, kMestreReferenciaItem.coluna(),
                         m.primeiroItem == 0 ? W("Documento sem itens no arquivo de itens")
                                             : W("Referência ao item (") + texto(m.referencia) +
                                                   W(") não aponta para o primeiro item do documento (linha ") +
                                                   texto(m.primeiroItem) + ")");
            // the total is the items' net amounts (total - discount + additions) or their totals
            if (m.primeiroItem != 0 && m.total >= 0 && !m.somaDesconhecida && m.total != m.somaItens &&
                m.total != m.somaLiquida) {
                std::string soma = valor(m.somaItens);
                // The net sum is shown only when it differs, to avoid printing the same amount
                // twice.
                if (m.somaLiquida != m.somaItens)
                    soma += W("; com descontos e acréscimos, ") + valor(m.somaLiquida);
                problema(nomeMestre, m.linha, kMestreTotal.coluna(),
                         "Valor total do documento (" + valor(m.total) + W(") difere da soma dos itens (") + soma + ")");
            }
        }
    }
    // In the order of the files, then of lines and columns.
    auto ordem = [&](const std::string& a) { return a == nomeMestre ? 0 : a == nomeItem ? 1 : 2; };
    // Stable, so problems at the same position keep the order in which they were found.
    std::stable_sort(r.problemas.begin(), r.problemas.end(), [&](const Problema& a, const Problema& b) {
        return std::make_tuple(ordem(a.arquivo), a.linha, a.coluna) < std::make_tuple(ordem(b.arquivo), b.linha, b.coluna);
    });
    return r;
}

std::string ResumoVerificacao(const ResultadoVerificacao& r)
{
    const std::string contagem = texto(r.documentos) + " documentos, " + texto(r.itens) + " itens";
    if (r.limpo())
        return "Nenhum problema encontrado (" + contagem + ").";
    // Includes the problems beyond the limit, so the number can exceed the size of the list.
    const int64_t n = static_cast<int64_t>(r.problemas.size()) + r.problemasOmitidos;
    return texto(n) + (n == 1 ? " problema encontrado (" : " problemas encontrados (") + contagem + ").";
}

std::string LinhaOmitidos(const ResultadoVerificacao& r)
{
    if (r.problemasOmitidos == 0)
        return {};
    // \x85 is the ellipsis in Windows-1252. The space after it also ends the escape; a letter from
    // a to f there would be taken as part of the number.
    return "\x85 e mais " + texto(r.problemasOmitidos) + (r.problemasOmitidos == 1 ? " problema" : " problemas");
}

}  // namespace mk::conv115
