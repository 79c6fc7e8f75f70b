/*
 * Turns single lines of the fixed-width deliveries into row structs and back. The readers wrap a
 * line in a Campos, check its length first and then cut the fields by position; an integer or date
 * that does not convert ends in a ConversionError, except where a reader asks for zero instead.
 * The writers append the same fields in the same order and widths, and assinar closes the record
 * with its MD5 code. Reader positions, writer widths and the length constants describe one layout,
 * so a change to one must reach the others. aplicarRegraMestre works on a master row that has
 * already been read.
 */
#include "fiscal/ConvenioAntigo.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Md5.h"
#include "util/Text.h"

namespace mk {

namespace {

// Fields of one line by their 1-based positions, as the layouts give them.
class Campos {
public:
    // Holds a view and no copy, so the line must outlive this object and the views taken from it.
    explicit Campos(std::string_view linha) : linha_(linha) {}

    // Lower bound only, which is what the control reader needs. exigirTamanhoExato calls it first,
    // so a short line is reported as incomplete and not as another layout.
    void exigirTamanho(size_t minimo) const {
        if (linha_.size() < minimo) incompleta(minimo);
    }

    // Records of the old layout have one length; a longer line is another layout (or lost line ends).
    void exigirTamanhoExato(size_t tamanho) const {
        exigirTamanho(tamanho);
        if (linha_.size() > tamanho) longa(tamanho);
    }

    // Cold and not inlined, so that building the message stays out of the length checks made on
    // each line.
    [[noreturn, gnu::cold, gnu::noinline]] void incompleta(size_t minimo) const {
        throw ConversionError(W("Linha incompleta: ") + std::to_string(linha_.size()) +
                              W(" caracteres, esperados ") + std::to_string(minimo) + ".");
    }
    [[noreturn, gnu::cold, gnu::noinline]] void longa(size_t tamanho) const {
        throw ConversionError(W("Linha com ") + std::to_string(linha_.size()) + W(" caracteres, esperados ") +
                              std::to_string(tamanho) + W(": o arquivo não está no leiaute antigo."));
    }

    std::string texto(size_t pos, size_t tam) const { return std::string(vista(pos, tam)); }

    // Clips to the line: a field that starts past the end gives an empty view, one that runs over
    // the end gives what is left. On a line of 780 characters, position 766 with width 32 yields
    // 15 characters. The first test also keeps substr from throwing out_of_range.
    std::string_view vista(size_t pos, size_t tam) const {
        if (pos - 1 >= linha_.size()) return {};
        return linha_.substr(pos - 1, tam);
    }

    // Decimal integer with optional sign and surrounding blanks; anything else is refused.
    int64_t inteiro(size_t pos, size_t tam, const char* campo) const {
        int64_t v = 0;
        if (!converter(vista(pos, tam), v)) falhaInteiro(pos, tam, campo);
        return v;
    }

    // Same, but 0 when the text is not a number.
    int64_t inteiroOuZero(size_t pos, size_t tam) const {
        int64_t v = 0;
        return converter(vista(pos, tam), v) ? v : 0;
    }

    // An empty view counts as blank too. Tabs and line ends are accepted here, while converter
    // trims spaces only.
    bool branco(size_t pos, size_t tam) const {
        return vista(pos, tam).find_first_not_of(" \t\r\n") == std::string_view::npos;
    }

    // Amount written in hundredths without separators.
    Currency valor(size_t pos, size_t tam, const char* campo) const {
        // The raw unit of Currency is a ten-thousandth, hence the factor 100: "000000012345" reads
        // as 12345 and becomes raw 1234500, the amount 123.45.
        return Currency::fromRaw(inteiro(pos, tam, campo) * 100);
    }

    // Date written as yyyymmdd.
    DateTime data(size_t pos, const char* campo) const { return data(pos, pos + 4, pos + 6, pos, 8, campo); }

    // The places of year, month and day are given apart from inicio and tam, which bound the whole
    // field for the length test and for the error text. With the field at 82, the year is read at
    // 82, the month at 86 and the day at 88.
    DateTime data(size_t posAno, size_t posMes, size_t posDia, size_t inicio, size_t tam,
                  const char* campo) const {
        const std::string_view t = vista(inicio, tam);
        int64_t a = 0, m = 0, d = 0;
        // The length is tested because vista may have clipped the field. isValidDate comes last,
        // when a, m and d are known to come from digits alone.
        const bool ok = t.size() == tam && digitos(vista(posAno, 4), a) && digitos(vista(posMes, 2), m) &&
                        digitos(vista(posDia, 2), d) && DateTime::isValidDate(int(a), int(m), int(d));
        if (!ok) falhaData(inicio, tam, campo);
        return DateTime::ofDate(int(a), int(m), int(d));
    }

private:
    // Stricter than converter: signs and blanks are refused, so " 1" is no month. After a failure
    // v may hold a partial value, which the caller must not use.
    static bool digitos(std::string_view t, int64_t& v) {
        if (t.empty()) return false;
        v = 0;
        for (char c : t) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        return true;
    }

    // Accepts spaces at both ends, one optional sign and then digits up to the end: "  -42 " gives
    // -42, while blank text, a lone sign or "- 42" fail. v is written only on success.
    static bool converter(std::string_view t, int64_t& v) {
        const char* i = t.data();
        const char* f = i + t.size();
        while (i < f && *i == ' ') ++i;
        while (f > i && f[-1] == ' ') --f;
        bool neg = false;
        if (i < f && (*i == '-' || *i == '+')) neg = *i++ == '-';
        // Fields are at most 12 characters wide, so the value cannot overflow.
        if (i == f || f - i > 18) return false;
        int64_t r = 0;
        // Eight characters at a time while they are all digits (first character in the low byte).
        static_assert(std::endian::native == std::endian::little);
        for (; f - i >= 8; i += 8) {
            uint64_t x;
            // memcpy reads the eight bytes without the alignment and aliasing trouble of a cast
            // pointer.
            std::memcpy(&x, i, 8);
            // A byte passes when its high half is 3 and is still 3 after adding 6: "9" (0x39)
            // becomes 0x3F, but ":" (0x3A) becomes 0x40 and fails. Only a byte of 0xFA or more
            // could carry into its neighbour, and such a byte already fails on its own high half.
            if ((((x & 0xF0F0F0F0F0F0F0F0) | (((x + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4))) !=
                0x3333333333333333)
                return false;
            x -= 0x3030303030303030;
            // Joins neighbouring digits: for "12345678" the even bytes now hold 12, 34, 56 and 78.
            // No byte exceeds 99, so nothing carries over; the odd bytes hold leftovers that the
            // masks below drop.
            x = (x * 10) + (x >> 8);
            // Each product builds its part in the upper 32 bits: 12 * 1000000 + 56 * 100 from the
            // first, 34 * 10000 + 78 from the second. Their sum, shifted down, is 12345678.
            x = (((x & 0x000000FF000000FF) * 0x000F424000000064) +
                 (((x >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >> 32;
            r = r * 100000000 + static_cast<int64_t>(static_cast<uint32_t>(x));
        }
        // Takes the digits left after the last full group: a 12-digit amount needs one group of
        // eight and four steps here.
        for (; i < f; ++i) {
            if (*i < '0' || *i > '9') return false;
            r = r * 10 + (*i - '0');
        }
        v = neg ? -r : r;
        return true;
    }

    // Kept out of line: the readers run for every field of every line.
    [[noreturn, gnu::cold, gnu::noinline]] void falhaInteiro(size_t pos, size_t tam, const char* campo) const {
        falha(pos, tam, campo, W("' não é um valor inteiro válido."));
    }
    [[noreturn, gnu::cold, gnu::noinline]] void falhaData(size_t pos, size_t tam, const char* campo) const {
        falha(pos, tam, campo, W("' não é uma data válida."));
    }

    // motivo must begin with the quote that closes the field text. The last position is inclusive:
    // a field at 136 with width 12 is reported as 136 a 147.
    [[noreturn]] void falha(size_t pos, size_t tam, const char* campo, const std::string& motivo) const {
        throw ConversionError(W("Campo ") + campo + W(" (posições ") + std::to_string(pos) + " a " +
                              std::to_string(pos + tam - 1) + "): '" + texto(pos, tam) + motivo);
    }

    std::string_view linha_;
};

}  // namespace

// The exact length is checked first, so no field below can be clipped. Texts keep their padding
// blanks; only CNPJCPF is reduced to digits, and if fewer than 14 remain aplicarRegraMestre leaves
// the row alone. When a field throws, the ones before it already hold values of the new line.
// Positions 222 to 226 are filler and are not read.
void lerLinhaMestre(std::string_view linha, MestreAntigo& m) {
    const Campos c(linha);
    c.exigirTamanhoExato(kTamanhoLinhaMestre);
    m.CNPJCPF = SoNumeros(c.texto(1, 14));
    m.IE.assign(c.vista(15, 14));
    m.RazaoSocial.assign(c.vista(29, 35));
    m.UF.assign(c.vista(64, 2));
    m.TipoAssinante = int(c.inteiro(66, 1, "TipoAssinante"));
    m.TipoUtilizacao = int(c.inteiro(67, 1, "TipoUtilizacao"));
    m.GrupoTensao = int(c.inteiro(68, 2, "GrupoTensao"));
    m.IdentificacaoAssinante.assign(c.vista(70, 12));
    m.DataEmissao = c.data(82, "DataEmissao");
    m.Modelo = int(c.inteiro(90, 2, "Modelo"));
    m.Serie.assign(c.vista(92, 3));
    m.Numero = c.inteiro(95, 9, "Numero");
    m.AutenticacaoDigitalDocumento.assign(c.vista(104, 32));
    m.ValorTotal = c.valor(136, 12, "ValorTotal");
    m.BCICMS = c.valor(148, 12, "BCICMS");
    m.ICMS = c.valor(160, 12, "ICMS");
    m.OperacoesIsentas = c.valor(172, 12, "OperacoesIsentas");
    m.OutrosValores = c.valor(184, 12, "OutrosValores");
    m.SituacaoDocumento.assign(c.vista(196, 1));
    m.AnoMes = int(c.inteiro(197, 4, "AnoMes"));
    m.ItemNF = c.inteiro(201, 9, "ItemNF");
    m.TerminalTelefonico.assign(c.vista(210, 12));
    m.AutenticacaoDigital.assign(c.vista(227, 32));
}

// CNPJCPF keeps all its 14 characters here, unlike in the master row. The telephone passes through
// an integer, which drops padding and leading zeros: "003334444   " becomes "3334444", and a field
// of zeros becomes "0".
void lerLinhaDestinatario(std::string_view linha, DestinatarioAntigo& d) {
    const Campos c(linha);
    c.exigirTamanhoExato(kTamanhoLinhaDestinatario);
    d.CNPJCPF.assign(c.vista(1, 14));
    d.IE.assign(c.vista(15, 14));
    d.RazaoSocial.assign(c.vista(29, 35));
    d.Logradouro.assign(c.vista(64, 45));
    // A house number may be text such as "S/N", which gives 0 and does not refuse the line; the
    // CEP below is strict.
    d.Numero = c.inteiroOuZero(109, 5);
    d.Complemento.assign(c.vista(114, 15));
    d.CEP = c.inteiro(129, 8, "CEP");
    d.Bairro.assign(c.vista(137, 15));
    d.Municipio.assign(c.vista(152, 30));
    d.UF.assign(c.vista(182, 2));
    // A recipient without telephone is written as blanks.
    d.TelefoneContato = c.branco(184, 12) ? std::string() : std::to_string(c.inteiro(184, 12, "TelefoneContato"));
    d.CodigoAssinante.assign(c.vista(196, 12));
    d.TerminalTelefonico.assign(c.vista(208, 12));
    d.UFHabilitacao.assign(c.vista(220, 2));
    d.AutenticacaoDigital.assign(c.vista(227, 32));
}

// Checks the length itself, as the numeric half does, because either half may be called alone.
// Modelo stays text here, while the master row holds it as a number.
void lerTextosLinhaItem(std::string_view linha, ItemAntigo& i) {
    const Campos c(linha);
    c.exigirTamanhoExato(kTamanhoLinhaItem);
    i.CNPJCPF.assign(c.vista(1, 14));
    i.UF.assign(c.vista(15, 2));
    i.Modelo.assign(c.vista(29, 2));
    i.Serie.assign(c.vista(31, 3));
    i.CodigoServico.assign(c.vista(50, 10));
    i.DescricaoServico.assign(c.vista(60, 40));
    i.Unidade.assign(c.vista(104, 6));
    i.Situacao.assign(c.vista(213, 1));
    i.AnoMesApuracao.assign(c.vista(214, 4));
    i.AutenticacaoDigital.assign(c.vista(223, 32));
}

// When a number is refused, the text fields of the row have already been replaced.
void lerLinhaItem(std::string_view linha, ItemAntigo& i) {
    lerTextosLinhaItem(linha, i);
    lerNumerosLinhaItem(linha, i);
}

void lerNumerosLinhaItem(std::string_view linha, ItemAntigo& i) {
    const Campos c(linha);
    c.exigirTamanhoExato(kTamanhoLinhaItem);
    i.TipoAssinante = int(c.inteiro(17, 1, "TipoAssinante"));
    i.TipoUtilizacao = int(c.inteiro(18, 1, "TipoUtilizacao"));
    i.GrupoTensao = int(c.inteiro(19, 2, "GrupoTensao"));
    i.Emissao = c.data(21, "Emissao");
    i.Numero = c.inteiro(34, 9, "Numero");
    i.CFOP = int(c.inteiro(43, 4, "CFOP"));
    i.Item = int(c.inteiro(47, 3, "Item"));
    i.CodigoClassificacao = int(c.inteiro(100, 4, "CodigoClassificacao"));
    // "00000001500" gives 1.5.
    i.QuantidadeContratada = double(c.inteiro(110, 11, "QuantidadeContratada")) / 1000.0;
    i.QuantidadePrestada = double(c.inteiro(121, 11, "QuantidadePrestada")) / 1000.0;
    i.Total = c.valor(132, 11, "Total");
    i.Desconto = c.valor(143, 11, "Desconto");
    i.Acrescimos = c.valor(154, 11, "Acrescimos");
    i.BCICMS = c.valor(165, 11, "BCICMS");
    i.ICMS = c.valor(176, 11, "ICMS");
    i.OperacoesIsentas = c.valor(187, 11, "OperacoesIsentas");
    i.OutrosValores = c.valor(198, 11, "OutrosValores");
    // Four digits with two decimals: "2500" gives a rate of 25.
    i.AliquotaICMS = c.valor(209, 4, "AliquotaICMS");
}

// Beyond the minimum length the line may end anywhere, so AutenticacaoDigital comes out empty or
// cut when the line stops before position 797.
void lerLinhaControle(std::string_view linha, ControleAntigo& r) {
    const Campos c(linha);
    c.exigirTamanho(kTamanhoMinimoLinhaControle);
    r.CNPJ = c.texto(1, 18);
    r.IE = c.texto(19, 15);
    r.RazaoSocial = c.texto(34, 50);
    r.Endereco = c.texto(84, 50);
    r.CEP = c.texto(134, 9);
    r.Bairro = c.texto(143, 30);
    r.Municipio = c.texto(173, 30);
    r.UF = c.texto(203, 2);
    r.Responsavel = c.texto(205, 30);
    r.Cargo = c.texto(235, 20);
    r.Telefone = c.texto(255, 12);
    r.EMail = c.texto(267, 40);
    r.DataEmissao = c.data(321, 325, 327, 321, 8, "DataEmissao");
    r.AutenticacaoDigital = c.texto(766, 32);
}

// An empty IE never enters the loop and so gives true.
bool ieVaziaOuZeros(const std::string& ie) {
    for (char ch : ie)
        if (ch != '0') return false;
    return true;
}

// A document that is not 14 characters long leaves the whole row unchanged. Calling this twice
// therefore changes nothing more: a shortened CPF has 11 characters, and a replaced IE is no
// longer all zeros. "00012345678909" becomes "12345678909". The source is used only when an IE is
// replaced, so a pinned source hands out its numbers in the order of those rows.
void aplicarRegraMestre(MestreAntigo& m, FonteAleatoria& fonte) {
    if (m.CNPJCPF.size() != 14) return;
    if (m.CNPJCPF.compare(0, 3, "000") == 0) {
        m.CNPJCPF = m.CNPJCPF.substr(3);
        m.IE.clear();
        m.TipoAssinante = 3;
    } else {
        m.TipoAssinante = 1;
        if (ieVaziaOuZeros(m.IE)) m.IE = embaralhar("123456789", fonte);
    }
}

// ---- writing old-layout lines ----

namespace {

// Left-aligns in exactly n places, cutting or adding blanks on the right. Widths count bytes,
// which suits one-byte Windows-1252 texts; a UTF-8 accent would take two places.
std::string direita(const std::string& s, size_t n) {
    return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' ');
}

// Right-aligns in exactly n places and keeps the last n digits: 42 in 5 places is "00042".
std::string zeros(int64_t v, size_t n) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < n) s.insert(0, n - s.size(), '0');
    return s.substr(s.size() - n);
}

// Reverses Campos::valor: raw 1234500 is written as 12345 hundredths. Anything below a hundredth
// is cut, not rounded.
std::string centavos(Currency v, size_t n) { return zeros(v.raw() / 100, n); }

std::string data(const DateTime& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
    return b;
}

// The code covers all the text before it, blank filler included, but not the line end. The record
// must therefore be complete before this call.
std::string assinar(std::string registro) { return registro + md5Hex(registro); }

}  // namespace

// The fields and filler make 226 characters, and the code brings them to 258. The row's own
// AutenticacaoDigital is ignored, since the code is computed anew.
std::string linhaMestreAntigo(const MestreAntigo& m) {
    std::string r;
    r.reserve(kTamanhoLinhaMestre);
    r += direita(m.CNPJCPF, 14);
    r += direita(m.IE, 14);
    r += direita(m.RazaoSocial, 35);
    r += direita(m.UF, 2);
    r += zeros(m.TipoAssinante, 1);
    r += zeros(m.TipoUtilizacao, 1);
    r += zeros(m.GrupoTensao, 2);
    r += direita(m.IdentificacaoAssinante, 12);
    r += data(m.DataEmissao);
    r += zeros(m.Modelo, 2);
    r += direita(m.Serie, 3);
    r += zeros(m.Numero, 9);
    r += direita(m.AutenticacaoDigitalDocumento, 32);
    r += centavos(m.ValorTotal, 12);
    r += centavos(m.BCICMS, 12);
    r += centavos(m.ICMS, 12);
    r += centavos(m.OperacoesIsentas, 12);
    r += centavos(m.OutrosValores, 12);
    r += direita(m.SituacaoDocumento, 1);
    r += zeros(m.AnoMes, 4);
    r += zeros(m.ItemNF, 9);
    r += direita(m.TerminalTelefonico, 12);
    r += std::string(5, ' ');
    return assinar(std::move(r));
}

// An empty telephone is written as 12 blanks, which the reader turns back into an empty text.
std::string linhaDestinatarioAntigo(const DestinatarioAntigo& d) {
    std::string r;
    r.reserve(kTamanhoLinhaDestinatario);
    r += direita(d.CNPJCPF, 14);
    r += direita(d.IE, 14);
    r += direita(d.RazaoSocial, 35);
    r += direita(d.Logradouro, 45);
    r += zeros(d.Numero, 5);
    r += direita(d.Complemento, 15);
    r += zeros(d.CEP, 8);
    r += direita(d.Bairro, 15);
    r += direita(d.Municipio, 30);
    r += direita(d.UF, 2);
    r += direita(d.TelefoneContato, 12);
    r += direita(d.CodigoAssinante, 12);
    r += direita(d.TerminalTelefonico, 12);
    r += direita(d.UFHabilitacao, 2);
    r += std::string(5, ' ');
    return assinar(std::move(r));
}

std::string linhaItemAntigo(const ItemAntigo& i) {
    std::string r;
    r.reserve(kTamanhoLinhaItem);
    r += direita(i.CNPJCPF, 14);
    r += direita(i.UF, 2);
    r += zeros(i.TipoAssinante, 1);
    r += zeros(i.TipoUtilizacao, 1);
    r += zeros(i.GrupoTensao, 2);
    r += data(i.Emissao);
    r += direita(i.Modelo, 2);
    r += direita(i.Serie, 3);
    r += zeros(i.Numero, 9);
    r += zeros(i.CFOP, 4);
    r += zeros(i.Item, 3);
    r += direita(i.CodigoServico, 10);
    r += direita(i.DescricaoServico, 40);
    r += zeros(i.CodigoClassificacao, 4);
    r += direita(i.Unidade, 6);
    // Rounds because the product of a binary fraction can land just under the whole number, and
    // truncating would then lose a thousandth.
    r += zeros(std::llround(i.QuantidadeContratada * 1000.0), 11);
    r += zeros(std::llround(i.QuantidadePrestada * 1000.0), 11);
    r += centavos(i.Total, 11);
    r += centavos(i.Desconto, 11);
    r += centavos(i.Acrescimos, 11);
    r += centavos(i.BCICMS, 11);
    r += centavos(i.ICMS, 11);
    r += centavos(i.OperacoesIsentas, 11);
    r += centavos(i.OutrosValores, 11);
    r += centavos(i.AliquotaICMS, 4);
    r += direita(i.Situacao, 1);
    r += direita(i.AnoMesApuracao, 4);
    r += std::string(5, ' ');
    return assinar(std::move(r));
}

std::string linhaControleAntigo(const ControleAntigo& c) {
    std::string r;
    r.reserve(797);
    r += direita(c.CNPJ, 18);
    r += direita(c.IE, 15);
    r += direita(c.RazaoSocial, 50);
    r += direita(c.Endereco, 50);
    r += direita(c.CEP, 9);
    r += direita(c.Bairro, 30);
    r += direita(c.Municipio, 30);
    r += direita(c.UF, 2);
    r += direita(c.Responsavel, 30);
    r += direita(c.Cargo, 20);
    r += direita(c.Telefone, 12);
    r += direita(c.EMail, 40);
    // Fills positions 307 to 320, so that the date starts at 321.
    r += std::string(14, ' ');
    r += data(c.DataEmissao);
    // r has 328 characters here, so 437 blanks follow and the code starts at 766. The subtraction
    // is unsigned: fields widened beyond 765 in all would make it wrap to a huge length.
    r += std::string(765 - r.size(), ' ');
    return assinar(std::move(r));
}

}  // namespace mk
