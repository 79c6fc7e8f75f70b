/*
 * Builds the master, item and recipient files of a delivery in the old or new layout, chosen by
 * the delivery's year and month. Gerar checks and completes the documents it holds and writes them
 * through a TConvenio115Gravacao; a caller can also pass documents one by one to Gravar and end
 * with Concluir. Each document becomes one master line, one line per item and one recipient line,
 * each followed by its MD5. Entrega collects the lines in blocks, which a second thread hashes and
 * writes to temporary files. Only its concluir gives the files their final names.
 */
#include "convenio115/Convenio115.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/ErroSistema.h"
#include "convenio115/Campos.h"
#include "convenio115/Documentos.h"
#include "util/ArquivosPrivados.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Md5.h"
#include "util/Text.h"

namespace mk {

using namespace conv115;

// ---------------------------------------------------------------- values

std::string Descricao(TSituacaoConv115 v)
{
    switch (v) {
    case TSituacaoConv115::Normal: return "Normal";
    case TSituacaoConv115::Cancelado: return "Cancelado";
    case TSituacaoConv115::Substituido: return W("Substituído");
    case TSituacaoConv115::Complementar: return "Complementar";
    }
    // A value outside the enumeration gives an empty text here, while CodigoSituacao throws.
    return {};
}

std::string Descricao(TTipoUtilizacaoConv115 v)
{
    // Indexed by the numeric value of the enumeration, so the order of the texts must follow it.
    // The same holds for the two tables below.
    static const char* const d[] = {
        "Sem Classificação", "Telefonia", "Comunicação de dados", "TV por Assinatura",
        "Provimento de acesso à Internet", "Multimídia", "Outros"};
    int i = static_cast<int>(v);
    return i >= 0 && i < 7 ? W(d[i]) : std::string();
}

std::string Descricao(TClasseConsumoConv115 v)
{
    static const char* const d[] = {
        "Sem Classificação", "Comercial / Industrial", "Poder Público", "Residencial / Pessoa Física",
        "Público", "Semi-Público", "Outros"};
    int i = static_cast<int>(v);
    return i >= 0 && i < 7 ? W(d[i]) : std::string();
}

std::string Descricao(TTipoAssinanteConv115 v)
{
    static const char* const d[] = {
        "Sem Classificação",
        "Comercial",
        "Industrial",
        "Residencial / Pessoa Física",
        "Produto Rural",
        "Orgão público estadual (Conv.ICMS 107/95)",
        "Prest.Serviço Telecom. responsábel recol. Imposto (Conv.ICMS 17/13)",
        "Missões diplomáticas, e afins (Conv.ICMS 158/94)",
        "Igrejas e Tempos de qualquer natureza",
        "Outros"};
    int i = static_cast<int>(v);
    return i >= 0 && i < 10 ? W(d[i]) : std::string();
}

std::string CodigoSituacao(TSituacaoConv115 v)
{
    switch (v) {
    case TSituacaoConv115::Normal: return "N";
    case TSituacaoConv115::Cancelado: return "S";
    case TSituacaoConv115::Substituido: return "R";
    case TSituacaoConv115::Complementar: return "C";
    }
    // The code fills a position in the record, so an unknown value stops the record instead of
    // shortening it.
    throw Error(W("Situação do documento inválida: ") + std::to_string(static_cast<int>(v)));
}

bool ClassificacaoValida(const std::string& codigo)
{
    // Highest item of each group, from 1 to 11; item 99 is accepted in all of them. "0315" and
    // "0399" pass, "0316" does not, and "1201" fails because there is no group 12.
    static const int ultimo[] = {5, 5, 15, 7, 2, 10, 9, 8, 7, 5, 7};
    if (codigo.size() != 4 || SoNumeros(codigo) != codigo)
        return false;
    const int grupo = (codigo[0] - '0') * 10 + (codigo[1] - '0');
    const int item = (codigo[2] - '0') * 10 + (codigo[3] - '0');
    if (grupo < 1 || grupo > 11)
        return false;
    return (item >= 1 && item <= ultimo[grupo - 1]) || item == 99;
}

namespace conv115 {

TTipoUtilizacaoConv115 ChecarTipoUtilizacao(const TTipoUtilizacaoConv115& v)
{
    // Zero, the value without classification, is refused although Descricao has a text for it.
    int i = static_cast<int>(v);
    if (i <= 0 || i > 6)
        throw Error(W("Tipo de utilização inválido!"));
    return v;
}

TTipoAssinanteConv115 ChecarTipoAssinante(const TTipoAssinanteConv115& v)
{
    int i = static_cast<int>(v);
    if (i <= 0 || i > 9)
        throw Error(W("Tipo de assinante inválido!"));
    return v;
}

std::string ChecarCNPJCPF(const std::string& v)
{
    if (!ValidarCNPJCPF(v))
        throw Error("CNPJ/CPF: " + v + W(" inválido"));
    return v;
}

std::string ChecarClassificacao(const std::string& v)
{
    if (!ClassificacaoValida(v))
        throw Error(W("Classificação do ítem inválida"));
    return v;
}

std::string IncluirBarra(const std::string& pasta)
{
    // An empty folder stays empty; adding the bar would turn it into the root folder.
    if (pasta.empty() || pasta.back() == '/')
        return pasta;
    return pasta + '/';
}

}  // namespace conv115

TConvenio115AssinaturaMD5 AssinarRegistro(std::string registro)
{
    // A line break inside a field would split the record in two lines.
    std::replace(registro.begin(), registro.end(), '\r', ' ');
    std::replace(registro.begin(), registro.end(), '\n', ' ');
    TConvenio115AssinaturaMD5 a;
    // Computed after the line breaks are replaced and before the text is moved away, so the code
    // matches exactly the text returned with it.
    a.MD5 = upperCase(md5Hex(registro));
    a.Registro = std::move(registro);
    return a;
}

// ---------------------------------------------------------------- layout and names

namespace {

std::string inteiro(int64_t v) { return std::to_string(v); }

std::string enumInteiro(int v, int maximo, const char* campo)
{
    // An out-of-range value ends the record with a message; a number of more digits would shift
    // the fields after it.
    if (v < 0 || v > maximo)
        throw Error(W(campo) + std::to_string(v));
    return std::to_string(v);
}

// "99" for the last value of the list, otherwise two digits.
std::string codigo99(int v, int ultimo, const char* campo)
{
    // Called only for its range check. With a last value of 9, 3 gives "03" and 9 gives "99".
    enumInteiro(v, ultimo, campo);
    return v == ultimo ? "99" : PadEsquerda(std::to_string(v), 2, '0');
}

std::string inscricao(const std::string& ie)
{
    // A registration without digits, empty or written in words, becomes "ISENTO" filled up to 14
    // characters.
    std::string d = SoNumeros(ie);
    return PadDireita(d.empty() ? "ISENTO" : d, 14, ' ');
}

bool aPartirDe2017(const DateTime& d)
{
    // A null date counts as earlier than 2017.
    return !d.isNull() && d.date() >= DateTime::ofDate(2017, 1, 1);
}

}  // namespace

bool TConvenio115::UFValida(const std::string& uf)
{
    static const std::array<const char*, 27> siglas = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                                       "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                                       "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    // The comparison is exact: lower case or surrounding spaces make the code invalid.
    return std::any_of(siglas.begin(), siglas.end(), [&](const char* s) { return uf == s; });
}

TLayoutConv115 TConvenio115::Layout() const
{
    // Compared as text, which follows the calendar because the month has two digits and the year
    // is expected to have four: "201612" comes before "201701".
    std::string periodo = inteiro(Ano) + PadEsquerda(inteiro(Mes), 2, '0');
    return periodo < "201701" ? TLayoutConv115::Antigo : TLayoutConv115::Novo;
}

// In the old layout, SP, series 1, December 2016, normal status and type M give SP0011612NM.001.
// The new layout adds the issuer's 14 digits and the model before the series, and the two-digit
// number of the replaced file before the type.
std::string TConvenio115::nomeArquivo(char tipo) const
{
    std::string ano = inteiro(Ano);
    std::string aa = ano.size() > 2 ? ano.substr(2, 2) : std::string();
    std::string mm = PadEsquerda(inteiro(Mes), 2, '0');
    // Every status other than scv115Normal is written as S.
    std::string s = Status == scv115Normal ? "N" : "S";
    std::string nome;
    if (Layout() == TLayoutConv115::Antigo)
        nome = UF + PadEsquerda(Serie, 3, '0') + aa + mm + s + tipo;
    else
        nome = UF + PadEsquerda(SoNumeros(CnpjEmitente), 14, '0') + PadEsquerda(inteiro(Modelo), 2, '0') +
               PadEsquerda(Serie, 3, '0') + aa + mm + s +
               PadEsquerda(inteiro(NumeroArquivoSubstituido), 2, '0') + tipo;
    return nome + ".001";
}

std::string TConvenio115::NomeArquivoMestre() const { return nomeArquivo('M'); }
std::string TConvenio115::NomeArquivoItem() const { return nomeArquivo('I'); }
std::string TConvenio115::NomeArquivoDestinatario() const { return nomeArquivo('D'); }

// ---------------------------------------------------------------- records

// MD5 through one reusable digest context; appends 32 upper-case hexadecimal digits.
class TConvenio115::Digest {
public:
    Digest() : md_(EVP_MD_fetch(nullptr, "md5", nullptr)), ctx_(EVP_MD_CTX_new())
    {
        // The destructor does not run when a constructor throws, so what was obtained is released
        // here. Both release functions accept null.
        if (!md_ || !ctx_) {
            liberar();
            throw Error("Falha ao calcular o MD5.");
        }
    }
    ~Digest() { liberar(); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    // Writes the 32 digits at p; returns the position after them.
    char* escrever(char* p, const char* dados, size_t tamanho)
    {
        // The digest is finished in d before any digit is written, so p may point right behind the
        // hashed text, as it does in Estado::codigos.
        unsigned char d[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_DigestInit_ex2(ctx_, md_, nullptr) != 1 || EVP_DigestUpdate(ctx_, dados, tamanho) != 1 ||
            EVP_DigestFinal_ex(ctx_, d, &n) != 1)
            throw Error("Falha ao calcular o MD5.");
        if (n != 16)
            throw Error("Falha ao calcular o MD5.");
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (unsigned int i = 0; i < n; ++i) {
            *p++ = kHex[d[i] >> 4];
            *p++ = kHex[d[i] & 0x0F];
        }
        return p;
    }

private:
    void liberar()
    {
        EVP_MD_CTX_free(ctx_);
        EVP_MD_free(md_);
    }
    EVP_MD* md_;
    EVP_MD_CTX* ctx_;
};

// The fast form of conv115::AutenticacaoDocumento (cut at the start) for the writer's loop; the
// tests hold the two to the same codes.
char* TConvenio115::autenticacaoDocumento(char* p, const TConvenio115Mestre& m, Digest& md5)
{
    // The usual content is 59 characters, or 81 with an eight-digit date and the issuer's CNPJ.
    char t[64 + kMaximoData];
    char* q = t;
    q = EscreverDigitosEsquerda(q, m.Destinatario.CNPJCPF.get(), 14, '0');
    q = EscreverInteiro(q, m.Numero, 9, '0');
    q = EscreverValor(q, m.ValorTotal, 2, 12);
    q = EscreverValor(q, m.BCICMS, 2, 12);
    q = EscreverValor(q, m.ICMS, 2, 12);
    // Decided by the document's own issue date and not by the layout, so a 2016 document in a
    // new-layout delivery is hashed without date and issuer.
    if (aPartirDe2017(m.DataEmissao)) {
        q = EscreverData(q, m.DataEmissao);
        q = EscreverDigitosEsquerda(q, m.CnpjEmitente, 14, '0');
    }
    return md5.escrever(p, t, static_cast<size_t>(q - t));
}

std::string TConvenio115::AutenticacaoDocumento(const TConvenio115Mestre& m)
{
    // Creates a digest for this single call; the writer's loop reuses one for all documents.
    Digest md5;
    char r[32];
    return std::string(r, static_cast<size_t>(autenticacaoDocumento(r, m, md5) - r));
}

namespace {

// Room for a record of at most the given fixed widths plus its texts written unchanged; the
// fields are written one after another and the text keeps what was written.
class Registro {
public:
    Registro(std::string& r, size_t maximo) : r_(r), em_(r.size())
    {
        // All the room is opened once and the fields are then written through p without further
        // checks. The fields of a record must therefore fit in maximo plus one longest date.
        r.resize(em_ + maximo + kMaximoData);
        p = r.data() + em_;
    }
    // Cuts the string at p. Until this is called, r still carries the unused room at its end.
    void fechar() { r_.resize(static_cast<size_t>(p - r_.data())); }
    // Copies the text whole, without padding or cutting; its length must be right already and
    // counted in the room.
    void texto(std::string_view t)
    {
        std::memcpy(p, t.data(), t.size());
        p += t.size();
    }
    void repetir(size_t n, char c)
    {
        std::memset(p, c, n);
        p += n;
    }
    char* p;

private:
    std::string& r_;
    size_t em_;
};

// Widths of the records, with room for the short texts of codes and indicators.
constexpr size_t kLarguraMaxima = 400 + 64;

}  // namespace

// The order of the calls is the layout of the line: each field starts where the previous one
// ended, so a field moved, added or resized shifts everything after it. The record's own MD5 is
// not written here.
void TConvenio115::registroMestre(std::string& r, const TConvenio115Mestre& m, bool novo, Digest& md5) const
{
    const TConvenio115Destinatario& d = m.Destinatario;
    // Apart from AnoMesApuracao, the old master record has 222 characters and the new one 389 when
    // the document type is one digit, so the fixed room is enough. AnoMesApuracao is copied
    // unchanged and is added by its size.
    Registro g(r, kLarguraMaxima + m.AnoMesApuracao.size());
    g.p = EscreverDigitosEsquerda(g.p, d.CNPJCPF.get(), 14, '0');
    g.texto(inscricao(d.IE));
    g.p = EscreverTextoPlano(g.p, d.RazaoSocial, 35);
    g.p = EscreverMaiusculas(g.p, d.UF, 2);
    // The new layout carries no consumption class; its position holds a fixed zero.
    if (novo)
        g.texto("0");
    else
        g.texto(enumInteiro(static_cast<int>(m.ClasseConsumo), 6, "Classe de consumo inválida: "));
    g.texto(enumInteiro(static_cast<int>(m.TipoUtilizacao.get()), 6, "Tipo de utilização inválido: "));
    g.texto("00");
    g.p = EscreverDireita(g.p, d.CodigoAssinante, 12, ' ');
    g.p = EscreverData(g.p, m.DataEmissao);
    g.p = EscreverInteiro(g.p, m.Modelo, 2, '0');
    g.p = EscreverEsquerda(g.p, m.Serie, 3, ' ');
    g.p = EscreverInteiro(g.p, m.Numero, 9, '0');
    // Computed from the fields of m and not from the text already written, so it does not depend
    // on how those fields were cut or padded.
    g.p = autenticacaoDocumento(g.p, m, md5);
    g.p = EscreverValor(g.p, m.ValorTotal, 2, 12);
    g.p = EscreverValor(g.p, m.BCICMS, 2, 12);
    g.p = EscreverValor(g.p, m.ICMS, 2, 12);
    g.p = EscreverValor(g.p, m.OperacoesIsentas, 2, 12);
    g.p = EscreverValor(g.p, m.OutrosValores, 2, 12);
    g.texto(CodigoSituacao(m.Situacao));
    g.texto(m.AnoMesApuracao);
    g.p = EscreverInteiro(g.p, m.ReferenciaItem, 9, '0');
    g.p = EscreverDireita(g.p, m.TerminalTelefonico, 12, ' ');
    // The old layout ends here with five blanks; the fields below exist only in the new one.
    if (!novo) {
        g.repetir(5, ' ');
        g.fechar();
        return;
    }
    g.texto(inteiro(m.TipoDocumento + 1));
    g.texto(codigo99(static_cast<int>(m.TipoAssinante.get()), 9, "Tipo de assinante inválido: "));
    g.texto("00");
    g.p = EscreverEsquerda(g.p, m.TerminalPrincipal, 12, ' ');
    g.p = EscreverDigitosEsquerda(g.p, m.CnpjEmitente, 14, '0');
    g.p = EscreverDireita(g.p, m.NumeroFatura, 20, ' ');
    g.p = EscreverValor(g.p, m.OutrosValores, 2, 12);
    g.repetir(16, '0');   // previous and current reading dates
    g.repetir(50, ' ');
    g.repetir(8, '0');
    g.p = EscreverDireita(g.p, m.InformacoesAdicionais, 30, ' ');
    g.repetir(5, ' ');
    g.fechar();
}

void TConvenio115::registroItem(std::string& r, const TConvenio115Item& i, bool novo) const
{
    Registro g(r, kLarguraMaxima + i.AnoMesApuracao.size());
    // p is a reference to the record's own cursor, so the direct writes and the texto helper
    // advance the same position.
    char*& p = g.p;
    auto texto = [&g](std::string_view t) { g.texto(t); };
    // The two quantities are one character wider in the new layout.
    const size_t quantidade = novo ? 12 : 11;
    p = EscreverDigitosEsquerda(p, i.CNPJCPF, 14, '0');
    p = EscreverMaiusculas(p, i.UF, 2);
    if (novo)
        *p++ = '0';
    else
        texto(enumInteiro(static_cast<int>(i.ClasseConsumo), 6, "Classe de consumo inválida: "));
    texto(enumInteiro(static_cast<int>(i.TipoUtilizacao), 6, "Tipo de utilização inválido: "));
    *p++ = '0';
    *p++ = '0';
    p = EscreverData(p, i.DataEmissao);
    p = EscreverInteiro(p, i.Modelo, 2, '0');
    p = EscreverEsquerda(p, i.Serie, 3, ' ');
    p = EscreverInteiro(p, i.Numero, 9, '0');
    p = EscreverEsquerda(p, i.CFOP, 4, '0');
    p = EscreverInteiro(p, i.Ordem, 3, '0');
    p = EscreverDireita(p, i.CodigoServico, 10, ' ');
    p = EscreverTextoPlano(p, i.DescricaoServico, 40);
    p = EscreverEsquerda(p, i.CodigoClassificacao.get(), 4, '0');
    p = EscreverDireita(p, i.Unidade, 6, ' ');
    p = EscreverValor(p, i.QuantidadeContratada, 3, quantidade);
    p = EscreverValor(p, i.QuantidadePrestada, 3, quantidade);
    // Item amounts have 11 positions, one fewer than those of the master record; a longer amount
    // loses its last digits.
    p = EscreverValor(p, i.Total, 2, 11);
    p = EscreverValor(p, i.Desconto, 2, 11);
    p = EscreverValor(p, i.Acrescimos, 2, 11);
    p = EscreverValor(p, i.BCICMS, 2, 11);
    p = EscreverValor(p, i.ICMS, 2, 11);
    p = EscreverValor(p, i.OperacoesIsentas, 2, 11);
    p = EscreverValor(p, i.OutrosValores, 2, 11);
    // Two decimals in four positions: a rate of 18 is written 1800.
    p = EscreverValor(p, i.AliquotaICMS, 2, 4);
    texto(CodigoSituacao(i.Situacao));
    texto(i.AnoMesApuracao);
    if (!novo) {
        std::memset(p, ' ', 5);
        p += 5;
    } else {
        p = EscreverEsquerda(p, i.NumeroContrato, 15, ' ');
        p = EscreverValor(p, i.QuantidadeFaturada, 3, 12);
        // Six decimals in 11 positions leave five for the integer part.
        p = EscreverValor(p, i.Tarifa, 6, 11);
        // Four decimals in six positions: 0,65 is written 006500.
        p = EscreverValor(p, i.AliquotaPIS, 4, 6);
        p = EscreverValor(p, i.PIS, 4, 11);
        p = EscreverValor(p, i.AliquotaCOFINS, 4, 6);
        p = EscreverValor(p, i.COFINS, 4, 11);
        *p++ = i.DescontoJudicial ? 'J' : ' ';
        texto(codigo99(static_cast<int>(i.TipoIsencao), 8, "Tipo de isenção inválido: "));
        std::memset(p, ' ', 5);
        p += 5;
    }
    g.fechar();
}

void TConvenio115::registroDestinatario(std::string& r, const TConvenio115Mestre& m, bool novo) const
{
    const TConvenio115Destinatario& d = m.Destinatario;
    // CodigoMunicipio is copied unchanged, so its length is added to the room.
    Registro g(r, kLarguraMaxima + d.CodigoMunicipio.size());
    g.p = EscreverDigitosEsquerda(g.p, d.CNPJCPF.get(), 14, '0');
    g.texto(inscricao(d.IE));
    g.p = EscreverTextoPlano(g.p, d.RazaoSocial, 35);
    g.p = EscreverTextoPlano(g.p, d.Logradouro, 45);
    g.p = EscreverDigitosEsquerda(g.p, d.Numero, 5, '0');
    g.p = EscreverTextoPlano(g.p, d.Complemento, 15);
    g.p = EscreverDigitosEsquerda(g.p, d.CEP, 8, '0');
    g.p = EscreverTextoPlano(g.p, d.Bairro, 15);
    // The municipality is written as given, while the street, complement and district have their
    // accents folded.
    g.p = EscreverDireita(g.p, d.Municipio, 30, ' ');
    g.p = EscreverMaiusculas(g.p, d.UF, 2);
    g.p = EscreverDigitosDireita(g.p, d.Telefone, 12, ' ');
    g.p = EscreverDireita(g.p, d.CodigoAssinante, 12, ' ');
    g.p = EscreverDireita(g.p, m.TerminalTelefonico, 12, ' ');
    g.p = EscreverMaiusculas(g.p, m.UFTerminal, 2);
    if (!novo) {
        g.repetir(5, ' ');
        g.fechar();
        return;
    }
    g.p = EscreverData(g.p, m.DataEmissao);
    // Model and series come from the delivery; CompletarMestre puts the same values in the master
    // records.
    g.p = EscreverInteiro(g.p, Modelo, 2, '0');
    g.p = EscreverEsquerda(g.p, Serie, 3, '0');
    g.p = EscreverInteiro(g.p, m.Numero, 9, '0');
    // An empty code would shorten the record; other values are the caller's seven characters.
    if (d.CodigoMunicipio.empty())
        g.repetir(7, ' ');
    else
        g.texto(d.CodigoMunicipio);
    g.repetir(5, ' ');
    g.fechar();
}

// This and the next two return the text of a single record, with neither its final MD5 nor a line
// end, and with line breaks inside fields left as they are.
std::string TConvenio115::RegistroMestre(const TConvenio115Mestre& m) const
{
    Digest md5;
    std::string r;
    registroMestre(r, m, Layout() == TLayoutConv115::Novo, md5);
    return r;
}

std::string TConvenio115::RegistroItem(const TConvenio115Item& i) const
{
    std::string r;
    registroItem(r, i, Layout() == TLayoutConv115::Novo);
    return r;
}

std::string TConvenio115::RegistroDestinatario(const TConvenio115Mestre& m) const
{
    std::string r;
    registroDestinatario(r, m, Layout() == TLayoutConv115::Novo);
    return r;
}

// ---------------------------------------------------------------- writing

namespace {

std::string erroArquivo(const std::string& caminho, int erro)
{
    return W("Não foi possível gravar o arquivo ") + caminho + ": " + erroSistema(erro);
}

// A block of one file: records, each followed by room for its 32-digit code and CR LF.
struct Bloco {
    size_t arquivo = 0;
    std::string dados;
    // Kept as offsets because dados may move in memory while it grows.
    std::vector<std::pair<size_t, size_t>> registros;   // start and length of each record's text
};

// The three files of a delivery are written beside their final names and put in place together;
// any failure removes what this generation created and puts back the files it displaced.
// Full blocks go to one thread, which fills in the record codes (preparar) and hands the block
// to the system in the order given while the caller makes the next one.
class Entrega {
public:
    Entrega(const std::vector<std::string>& destinos, std::function<void(Bloco&)> preparar)
        : preparar_(std::move(preparar))
    {
        try {
            // The vector gets its final size before the thread starts and keeps it, so the thread
            // can hold references to its elements.
            arquivos_.resize(destinos.size());
            for (size_t k = 0; k < destinos.size(); ++k) {
                Arquivo& a = arquivos_[k];
                a.destino = destinos[k];
                a.temporario = reservarNome(a.destino, a.fd);
                // Subscribers' data: the owner and the owner's group at most.
                if (::fchmod(a.fd, 0640 & ~umaskAtual()) != 0)
                    throw FileError(erroArquivo(a.destino, errno));
                a.bloco = novoBloco(k);
            }
            // Started last, when every file is open. If anything above throws, no thread is
            // running yet.
            trabalhador_ = std::thread([this] { trabalhar(); });
        } catch (...) {
            // The destructor does not run for an object whose constructor failed, so the files
            // already created are removed here.
            desfazer();
            throw;
        }
    }
    ~Entrega()
    {
        // The thread must end first: desfazer closes the descriptors it writes to. Blocks still
        // queued are dropped. After a successful concluir there is nothing left to undo.
        parar();
        desfazer();
    }
    Entrega(const Entrega&) = delete;
    Entrega& operator=(const Entrega&) = delete;

    // Text of the block being made for a file.
    std::string& buffer(size_t k) { return arquivos_[k].bloco.dados; }
    // The text from inicio to the end of the buffer is a record: room for its code and CR LF
    // follows it, and a full block is handed over.
    void registro(size_t k, size_t inicio)
    {
        Bloco& b = arquivos_[k].bloco;
        // Notes where the record is, so the thread can hash it later; the 32 blanks added next
        // keep the place of its code.
        b.registros.emplace_back(inicio, b.dados.size() - inicio);
        b.dados.append(32, ' ');
        b.dados += "\r\n";
        if (b.dados.size() >= kBuffer)
            enviar(k);
    }

    void concluir()
    {
        // Sends the last, partly filled blocks, since registro only hands over full ones.
        for (size_t k = 0; k < arquivos_.size(); ++k)
            if (!arquivos_[k].bloco.dados.empty())
                enviar(k);
        esperar();
        // All files are synced and closed before the first name changes, so a full disk or a write
        // error is noticed while the previous files are still in place.
        for (Arquivo& a : arquivos_)
            fechar(a);
        // The previous files are moved aside and not deleted, so that desfazer can put them back
        // if one of the renames below fails.
        for (Arquivo& a : arquivos_)
            afastarAnterior(a);
        for (Arquivo& a : arquivos_) {
            if (std::rename(a.temporario.c_str(), a.destino.c_str()) != 0)
                throw FileError(erroArquivo(a.destino, errno));
            a.temporario.clear();
            // From here until the whole set is in place, desfazer removes this file again.
            a.colocado = true;
        }
        // The three new files are in place. Clearing these marks makes the delivery final, as
        // desfazer then leaves the files alone.
        for (Arquivo& a : arquivos_) {
            if (!a.reserva.empty())
                ::unlink(a.reserva.c_str());
            a.reserva.clear();
            a.colocado = false;
        }
    }

private:
    static constexpr size_t kBuffer = size_t(1) << 20;
    static constexpr size_t kFila = 4;   // blocks waiting for the thread at most

    struct Arquivo {
        std::string destino;
        std::string temporario;
        std::string reserva;      // previous file with the same name, moved aside
        bool colocado = false;
        int fd = -1;
        off_t gravado = 0;        // bytes handed to the system so far (by the thread)
        Bloco bloco;              // being made (by the caller)
    };
    std::vector<Arquivo> arquivos_;
    std::function<void(Bloco&)> preparar_;

    // Guards the queue, the free blocks, the two flags and the failure. arquivos_ is outside it:
    // the blocks being made belong to the caller, and fd and gravado to the thread until esperar
    // returns.
    std::mutex mutex_;
    std::condition_variable mudou_;
    std::deque<Bloco> fila_;       // handed over, not yet written
    std::vector<Bloco> livres_;    // written; their room is used again
    bool ocupado_ = false;         // the thread is writing a block
    bool parar_ = false;
    std::exception_ptr falha_;     // first failure of the thread; later blocks are dropped
    std::thread trabalhador_;

    static Bloco novoBloco(size_t k)
    {
        Bloco b;
        b.arquivo = k;
        // The extra room lets the record that passes the limit usually fit without moving the
        // text.
        b.dados.reserve(kBuffer + 1024);
        return b;
    }

    void enviar(size_t k)
    {
        Arquivo& a = arquivos_[k];
        std::unique_lock<std::mutex> l(mutex_);
        // A full queue holds the caller back. With three blocks being made, four queued and one
        // being written, memory stays around 8 MiB however large the delivery is. A failure also
        // ends the wait, so the caller learns of it at its next block.
        mudou_.wait(l, [this] { return fila_.size() < kFila || falha_; });
        if (falha_)
            std::rethrow_exception(falha_);
        fila_.push_back(std::move(a.bloco));
        // A written block comes back empty but with its memory, so new ones are created only at
        // the beginning. It may have served another file, hence the new index.
        if (livres_.empty()) {
            a.bloco = novoBloco(k);
        } else {
            a.bloco = std::move(livres_.back());
            livres_.pop_back();
            a.bloco.arquivo = k;
        }
        l.unlock();
        mudou_.notify_all();
    }

    // Until every block handed over is written; the thread's failure is thrown here.
    void esperar()
    {
        std::unique_lock<std::mutex> l(mutex_);
        // An empty queue is not enough: the thread takes a block out before writing it, and
        // ocupado_ covers that time.
        mudou_.wait(l, [this] { return (fila_.empty() && !ocupado_) || falha_; });
        if (falha_)
            std::rethrow_exception(falha_);
    }

    void parar() noexcept
    {
        // There is no thread to stop if it was never started or was already joined.
        if (!trabalhador_.joinable())
            return;
        {
            // Set under the mutex so that the thread cannot miss the change between testing its
            // condition and going to sleep.
            std::lock_guard<std::mutex> l(mutex_);
            parar_ = true;
        }
        mudou_.notify_all();
        trabalhador_.join();
    }

    void trabalhar()
    {
        std::unique_lock<std::mutex> l(mutex_);
        for (;;) {
            mudou_.wait(l, [this] { return parar_ || !fila_.empty(); });
            // Stopping wins over the queue: the remaining blocks are not written, because the
            // delivery is being abandoned.
            if (parar_)
                return;
            Bloco b = std::move(fila_.front());
            fila_.pop_front();
            ocupado_ = true;
            // After a failure the blocks are still taken and recycled but no longer written, so no
            // file continues past a gap.
            const bool gravar = !falha_;
            // Hashing and writing run without the mutex, so the caller can queue the next blocks
            // meanwhile.
            l.unlock();
            std::exception_ptr falha;
            if (gravar) {
                try {
                    preparar_(b);
                    descarregar(arquivos_[b.arquivo], b.dados);
                } catch (...) {
                    // An exception leaving the thread would end the program; it is stored and
                    // thrown again to the caller by enviar or esperar.
                    falha = std::current_exception();
                }
            }
            b.dados.clear();
            b.registros.clear();
            l.lock();
            if (falha && !falha_)
                falha_ = falha;
            livres_.push_back(std::move(b));
            ocupado_ = false;
            mudou_.notify_all();
        }
    }

    static std::string reservarNome(const std::string& destino, int& fd)
    {
        size_t barra = destino.rfind('/');
        std::string pasta = barra == std::string::npos ? std::string() : destino.substr(0, barra + 1);
        std::string nome = barra == std::string::npos ? destino : destino.substr(barra + 1);
        // The temporary name is in the destination's own folder, because rename cannot move a file
        // between file systems. For pasta/X it is pasta/.X. and six characters chosen by mkstemp.
        std::string modelo = pasta + "." + nome + ".XXXXXX";
        // mkstemp writes the chosen name into its argument, so it needs a writable buffer ending
        // in a null character.
        std::vector<char> buf(modelo.begin(), modelo.end());
        buf.push_back('\0');
        fd = ::mkstemp(buf.data());
        if (fd < 0)
            throw FileError(erroArquivo(destino, errno));
        return std::string(buf.data());
    }

    static void descarregar(Arquivo& a, const std::string& dados)
    {
        const char* p = dados.data();
        size_t falta = dados.size();
        // write may accept only part of the data; the loop continues from there and repeats a call
        // interrupted by a signal.
        while (falta > 0) {
            ssize_t n = ::write(a.fd, p, falta);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw FileError(erroArquivo(a.destino, n < 0 ? errno : EIO));
            p += n;
            falta -= static_cast<size_t>(n);
        }
        // Starts writing this block to disk now, so the fsync at the end has little left to wait for.
        ::sync_file_range(a.fd, a.gravado, static_cast<off_t>(dados.size()), SYNC_FILE_RANGE_WRITE);
        // Start of the next range to be flushed. Errors of the call above are not looked at, since
        // the fsync in fechar is what decides.
        a.gravado += static_cast<off_t>(dados.size());
    }

    // After esperar: every block is written.
    static void fechar(Arquivo& a)
    {
        // The swap frees the block's memory, which clear would keep.
        std::string().swap(a.bloco.dados);
        if (::fsync(a.fd) != 0)
            throw FileError(erroArquivo(a.destino, errno));
        // The descriptor is forgotten before closing, so desfazer does not close the same number
        // again even if close reports an error.
        const int fd = a.fd;
        a.fd = -1;
        if (::close(fd) != 0)
            throw FileError(erroArquivo(a.destino, errno));
    }

    static void afastarAnterior(Arquivo& a)
    {
        struct stat st {};
        // lstat looks at the name itself, so a symbolic link is moved aside and its target is left
        // untouched. Without a previous file there is nothing to move; a directory stays where it
        // is, and the later rename onto it fails.
        if (::lstat(a.destino.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            return;
        int fd = -1;
        // Creates an empty file to hold a unique name; the rename below replaces it with the
        // previous file.
        a.reserva = reservarNome(a.destino, fd);
        ::close(fd);
        if (std::rename(a.destino.c_str(), a.reserva.c_str()) != 0) {
            // Saved at once, because unlink may change errno.
            int erro = errno;
            ::unlink(a.reserva.c_str());
            // Without this, desfazer would try to restore a previous file that was not moved.
            a.reserva.clear();
            throw FileError(erroArquivo(a.destino, erro));
        }
    }

    // Works from the marks in each Arquivo, so it fits whatever point the delivery had reached.
    // Errors are ignored, as nothing more can be done during cleanup.
    void desfazer() noexcept
    {
        for (Arquivo& a : arquivos_) {
            if (a.fd >= 0)
                ::close(a.fd);
            a.fd = -1;
            // The new file goes away before the previous one takes its name back.
            if (a.colocado)
                ::unlink(a.destino.c_str());
            if (!a.reserva.empty())
                std::rename(a.reserva.c_str(), a.destino.c_str());
            if (!a.temporario.empty())
                ::unlink(a.temporario.c_str());
            a.colocado = false;
            a.reserva.clear();
            a.temporario.clear();
        }
    }
};

// Positions in the list returned by destinos, whose order must match.
enum : size_t { kMestre = 0, kItem = 1, kDestinatario = 2 };

}  // namespace

struct TConvenio115Gravacao::Estado {
    // Only a reference is kept, so the TConvenio115 must outlive the writing object.
    const TConvenio115& convenio;
    // Fixed when writing starts, so all records of a delivery share one layout.
    bool novo;
    TConvenio115::Digest md5;            // authentication codes, made with the records
    TConvenio115::Digest md5Registros;   // record codes, on the writing thread
    // Declared after md5Registros on purpose: members are destroyed in reverse order, so the
    // thread ends before the digest it uses is gone.
    Entrega entrega;
    int64_t proximoItem = 1;
    int64_t documentos = 0;

    Estado(const TConvenio115& c, const std::vector<std::string>& destinos)
        : convenio(c), novo(c.Layout() == TLayoutConv115::Novo),
          entrega(destinos, [this](Bloco& b) { codigos(b); })
    {
    }

    // The record text (line breaks written as spaces), then its code and CR LF.
    template <class Montar>
    void linha(size_t arquivo, Montar&& montar)
    {
        std::string& b = entrega.buffer(arquivo);
        // The buffer may already hold earlier records; from here on only the new one is touched.
        const size_t inicio = b.size();
        montar(b);
        for (char quebra : {'\r', '\n'})
            for (char* p = b.data() + inicio; (p = static_cast<char*>(std::memchr(p, quebra, size_t(b.data() + b.size() - p))));)
                *p = ' ';
        // Called after the breaks are replaced, because the thread hashes the text as it stands.
        // It may hand the block over, after which inicio no longer applies.
        entrega.registro(arquivo, inicio);
    }

    // Runs on the writing thread. Each code covers the record's text alone, without CR LF, and
    // replaces the 32 blanks behind it.
    void codigos(Bloco& b)
    {
        char* d = b.dados.data();
        for (const auto& [inicio, tamanho] : b.registros)
            md5Registros.escrever(d + inicio + tamanho, d + inicio, tamanho);
    }
};

namespace {

// Runs before the Estado is built, so a refused delivery creates no file.
std::vector<std::string> destinos(const TConvenio115& c)
{
    if (c.SalvarEm.get().empty())
        throw Error(W("Pasta não informada para gravar os arquivos!"));
    // The names begin with the state code: a value taken from a delivery must not lead elsewhere.
    if (!TConvenio115::UFValida(c.UF))
        throw Error(W("UF inválida para os arquivos do Convênio 115: \"") + c.UF +
                    W("\". Informe uma das 27 siglas dos estados (AC, AL, AM, ..., SP, TO)."));
    // The series goes into the names as given, apart from padding and cutting, so a path separator
    // would change the folder and a null character would end the name early.
    if (c.Serie.find_first_of("/\\") != std::string::npos || c.Serie.find('\0') != std::string::npos)
        throw Error(W("Série inválida para os arquivos do Convênio 115: \"") + c.Serie + "\".");
    // Folder and name are joined directly: SalvarEm must already end with its bar.
    const std::string& pasta = c.SalvarEm.get();
    return {pasta + c.NomeArquivoMestre(), pasta + c.NomeArquivoItem(), pasta + c.NomeArquivoDestinatario()};
}

}  // namespace

TConvenio115Gravacao::TConvenio115Gravacao(const TConvenio115& convenio)
    : e_(std::make_unique<Estado>(convenio, destinos(convenio)))
{
}

// Defined here, where Estado is complete, as unique_ptr requires. Destroying the object without
// Concluir discards the temporary files.
TConvenio115Gravacao::~TConvenio115Gravacao() = default;

namespace {

[[noreturn]] void interrompida()
{
    throw Error(W("A gravação foi interrompida por uma falha anterior."));
}

}  // namespace

void TConvenio115Gravacao::Gravar(TConvenio115Mestre& m)
{
    if (!e_)
        interrompida();
    if (e_->convenio.Ordernar)
        throw Error(W("A ordenação por número exige todos os documentos: gere com Gerar."));
    // Checked before completing, so a refused document uses up no item numbers and writes nothing;
    // the caller may go on with the next one.
    e_->convenio.ValidarMestre(m);
    e_->convenio.CompletarMestre(m, e_->proximoItem);
    Escrever(m);
}

// Writes a document that is already checked and completed, as Gerar does; Gravar performs those
// steps first.
void TConvenio115Gravacao::Escrever(const TConvenio115Mestre& m)
{
    if (!e_)
        interrompida();
    Estado& e = *e_;
    const TConvenio115& c = e.convenio;
    // A failure in the middle of a document leaves a partial line: nothing more may be written.
    try {
        e.linha(kMestre, [&](std::string& r) { c.registroMestre(r, m, e.novo, e.md5); });
        for (const TConvenio115Item& i : m.Itens)
            e.linha(kItem, [&](std::string& r) { c.registroItem(r, i, e.novo); });
        e.linha(kDestinatario, [&](std::string& r) { c.registroDestinatario(r, m, e.novo); });
    } catch (...) {
        // Destroying the state stops the thread and removes the temporary files. With e_ empty,
        // later calls to Gravar, Escrever and Concluir throw.
        e_.reset();
        throw;
    }
    ++e.documentos;
}

void TConvenio115Gravacao::Concluir()
{
    if (!e_)
        interrompida();
    // An empty delivery leaves no files: the temporary ones go away with this object.
    if (e_->documentos == 0)
        throw Error(W("Nenhum registro Mestre informado!"));
    e_->entrega.concluir();
}

int64_t TConvenio115Gravacao::Documentos() const { return e_ ? e_->documentos : 0; }
// Counts the items numbered by Gravar; Escrever alone does not move the counter. After a failure
// both counts are 0.
int64_t TConvenio115Gravacao::Itens() const { return e_ ? e_->proximoItem - 1 : 0; }

// ---------------------------------------------------------------- generation

void TConvenio115::ValidarMestre(const TConvenio115Mestre& m) const
{
    // Builds the error without throwing it; the message names the document and the customer so
    // that the user can find the record.
    auto falha = [&](const char* texto) {
        return Error(W(texto) + inteiro(m.Numero) + " - Cliente: " + m.Destinatario.CodigoAssinante + "/" +
                     m.Destinatario.RazaoSocial);
    };
    if (m.Itens.empty())
        throw falha("Detalhe não informado para a Nota Fiscal: ");
    if (Ano < 2017) {
        if (m.ClasseConsumo == TClasseConsumoConv115::SemClassificacao)
            throw falha("Tipo de assinante inválido para a Nota Fiscal: ");
        if (m.TipoAssinante.get() == TTipoAssinanteConv115::SemClassificacao)
            throw falha("Tipo de assinante inválido para a Nota Fiscal: ");
    }
    if (m.TipoUtilizacao.get() == TTipoUtilizacaoConv115::SemClassificacao)
        throw falha("Tipo de utilização inválido para a Nota Fiscal: ");
}

// Copies the delivery's data to the document and the document's to its items, overwriting what
// they held. Ordem, Situacao and AnoMesApuracao of an item are not touched.
void TConvenio115::CompletarMestre(TConvenio115Mestre& m, int64_t& proximoItem) const
{
    m.Modelo = Modelo;
    m.Serie = Serie;
    m.CnpjEmitente = CnpjEmitente;
    // Number of the document's first item. Starting at 1, documents with 2, 3 and 1 items get 1, 3
    // and 6, and the counter ends at 7.
    m.ReferenciaItem = proximoItem;
    for (TConvenio115Item& i : m.Itens) {
        i.ClasseConsumo = m.ClasseConsumo;
        i.TipoUtilizacao = m.TipoUtilizacao;
        i.DataEmissao = m.DataEmissao;
        i.Numero = m.Numero;
        i.CNPJCPF = m.Destinatario.CNPJCPF;
        i.UF = m.Destinatario.UF;
        i.Modelo = Modelo;
        i.Serie = Serie;
        ++proximoItem;
    }
}

void TConvenio115::Gerar()
{
    if (SalvarEm.get().empty())
        throw Error(W("Pasta não informada para gravar os arquivos!"));
    if (Mestre.empty())
        throw Error(W("Nenhum registro Mestre informado!"));

    // All documents are checked before the first one is changed, so an error leaves them as they
    // were and no file is created.
    for (const TConvenio115Mestre& m : Mestre)
        ValidarMestre(m);

    int64_t contador = 1;
    for (TConvenio115Mestre& m : Mestre)
        CompletarMestre(m, contador);

    if (Ordernar) {
        auto& v = Mestre.itens();
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a->Numero < b->Numero; });
    }

    // If a document fails below, the destructor of this object removes the temporary files.
    TConvenio115Gravacao gravacao(*this);
    for (const TConvenio115Mestre& m : Mestre)
        gravacao.Escrever(m);
    gravacao.Concluir();
}

}  // namespace mk
