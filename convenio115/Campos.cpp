/*
 * Formats texts, numbers, amounts and dates as record fields, mostly of fixed width. The Escrever
 * functions write to raw memory and return the position after the field, so calls chain along one
 * record. The Acrescentar functions open room at the end of a string, call the matching Escrever
 * and trim the string to the returned position. Currency amounts are formatted by EscreverValor in
 * integer arithmetic, while double amounts are built by Valor and copied from there. Text too long
 * for its field loses its right end, even where padding goes on the left.
 */
#include "convenio115/Campos.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mk::conv115 {

std::string PadDireita(const std::string& texto, int n, char c)
{
    // A negative n counts as 0 and gives an empty text; converted directly it would become a huge
    // width.
    size_t w = n < 0 ? 0 : static_cast<size_t>(n);
    if (texto.size() >= w)
        return texto.substr(0, w);
    return texto + std::string(w - texto.size(), c);
}

// Pads on the left but still cuts on the right: in 3 characters "7" becomes "007" and "12345"
// becomes "123".
std::string PadEsquerda(const std::string& texto, int n, char c)
{
    size_t w = n < 0 ? 0 : static_cast<size_t>(n);
    if (texto.size() >= w)
        return texto.substr(0, w);
    return std::string(w - texto.size(), c) + texto;
}

namespace {

// The codes are Windows-1252. Letters outside the ranges, such as 0xC5 (Å), reach the last test
// and become a space. Line breaks pass through, so a caller that writes one record per line must
// deal with them itself.
constexpr char dobrar(unsigned char u)
{
    if (u >= 0xC0 && u <= 0xC4) return 'A';
    if (u == 0xC7) return 'C';
    if (u >= 0xC8 && u <= 0xCB) return 'E';
    if (u >= 0xCC && u <= 0xCF) return 'I';
    if (u == 0xD1) return 'N';
    if (u >= 0xD2 && u <= 0xD6) return 'O';
    if (u >= 0xD9 && u <= 0xDC) return 'U';
    if (u >= 0xE0 && u <= 0xE4) return 'a';
    if (u == 0xE7) return 'c';
    if (u >= 0xE8 && u <= 0xEB) return 'e';
    if (u >= 0xEC && u <= 0xEF) return 'i';
    if (u == 0xF1) return 'n';
    if (u >= 0xF2 && u <= 0xF6) return 'o';
    if (u >= 0xF9 && u <= 0xFC) return 'u';
    if ((u < 0x20 || u > 0x7E) && u != 0x08 && u != 0x0A && u != 0x0D) return ' ';
    return static_cast<char>(u);
}

// Filled at compile time, so folding a character costs one lookup.
constexpr std::array<char, 256> kPlano = [] {
    std::array<char, 256> t{};
    for (int u = 0; u < 256; ++u)
        t[static_cast<size_t>(u)] = dobrar(static_cast<unsigned char>(u));
    return t;
}();

// Without the cast, an accented letter would be a negative index wherever char is signed.
char plano(char ch) { return kPlano[static_cast<unsigned char>(ch)]; }


bool digito(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

std::string TextoPlano(const std::string& texto)
{
    std::string r(texto);
    for (char& ch : r)
        ch = plano(ch);
    return r;
}

namespace {

// Digits of a non-negative amount with d decimals ("0,50" -> "050").
std::string digitosValor(std::string inteiro, int decimais)
{
    // One digit always stands before the decimals: an empty text, which is zero, becomes "000"
    // with 2 decimals.
    size_t minimo = static_cast<size_t>(decimais) + 1;
    if (inteiro.size() < minimo)
        inteiro.insert(0, minimo - inteiro.size(), '0');
    return inteiro;
}

std::string cortar(const std::string& digitos, int n)
{
    return PadEsquerda(digitos, n, '0');
}

}  // namespace

std::string Valor(Currency v, int decimais, int n)
{
    std::string r;
    AcrescentarValor(r, v, decimais, n < 0 ? 0 : static_cast<size_t>(n));
    return r;
}

std::string Valor(double v, int decimais, int n)
{
    // NaN and the infinities have no digits to write, so they become zero.
    if (!std::isfinite(v))
        v = 0.0;
    // Exact decimal expansion, then rounded half away from zero at the wanted decimal.
    char buf[512];
    // decimais must stay below 30, so that a digit remains to round on. The largest double has 309
    // integer digits, which fit in buf with the point and the 30 decimals.
    std::snprintf(buf, sizeof buf, "%.30f", std::fabs(v));
    std::string s = buf;
    size_t ponto = s.find('.');
    std::string inteiro = s.substr(0, ponto);
    std::string frac = s.substr(ponto + 1);
    std::string digitos = inteiro + frac.substr(0, static_cast<size_t>(decimais));
    // The carry runs left through the nines. 9.996 with 2 decimals gives "999" and a next digit 6:
    // the nines turn to "000" and a 1 goes in front, "1000". 0.125 gives "012" and a next digit 5,
    // hence "013".
    if (frac[static_cast<size_t>(decimais)] >= '5') {
        int i = static_cast<int>(digitos.size()) - 1;
        while (i >= 0 && digitos[static_cast<size_t>(i)] == '9')
            digitos[static_cast<size_t>(i--)] = '0';
        if (i < 0)
            digitos.insert(0, 1, '1');
        else
            ++digitos[static_cast<size_t>(i)];
    }
    size_t nz = digitos.find_first_not_of('0');
    digitos = nz == std::string::npos ? std::string() : digitos.substr(nz);
    return cortar(digitosValor(digitos, decimais), n);
}

std::string Data(const DateTime& d)
{
    // A null date is written as day number 0, so the field is not left blank.
    DateTime x = d.isNull() ? DateTime::fromDayNumber(0) : d;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", x.year, x.month, x.day);
    return buf;
}

std::string Maiusculas(const std::string& texto)
{
    std::string r = texto;
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

}  // namespace mk::conv115

namespace mk::conv115 {

char* EscreverDireita(char* p, std::string_view texto, size_t n, char c)
{
    // k is the part of the text that fits; the remaining n - k characters are padding, none when
    // the text fills the field.
    const size_t k = texto.size() < n ? texto.size() : n;
    std::memcpy(p, texto.data(), k);
    std::memset(p + k, c, n - k);
    return p + n;
}

char* EscreverEsquerda(char* p, std::string_view texto, size_t n, char c)
{
    if (texto.size() >= n) {
        std::memcpy(p, texto.data(), n);
    } else {
        std::memset(p, c, n - texto.size());
        std::memcpy(p + (n - texto.size()), texto.data(), texto.size());
    }
    return p + n;
}

char* EscreverTextoPlano(char* p, std::string_view texto, size_t n)
{
    const size_t k = texto.size() < n ? texto.size() : n;
    for (size_t i = 0; i < k; ++i)
        p[i] = plano(texto[i]);
    std::memset(p + k, ' ', n - k);
    return p + n;
}

char* EscreverMaiusculas(char* p, std::string_view texto, size_t n)
{
    const size_t k = texto.size() < n ? texto.size() : n;
    for (size_t i = 0; i < k; ++i) {
        const char ch = texto[i];
        p[i] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    std::memset(p + k, ' ', n - k);
    return p + n;
}

char* EscreverDigitosEsquerda(char* p, std::string_view texto, size_t n, char c)
{
    // The digits are counted first to know where they start: "12.345-6" has six, so in 8
    // characters they start at the third, "00123456". With more than n digits, writing starts at p
    // and stops after the first n.
    size_t total = 0;
    for (char ch : texto)
        total += digito(ch);
    std::memset(p, c, n);
    char* q = total < n ? p + (n - total) : p;
    char* const fim = p + n;
    for (size_t i = 0; i < texto.size() && q < fim; ++i)
        if (digito(texto[i]))
            *q++ = texto[i];
    return fim;
}

char* EscreverDigitosDireita(char* p, std::string_view texto, size_t n, char c)
{
    // No count is needed here: the whole field is padded first and the digits overwrite it from
    // the left.
    std::memset(p, c, n);
    char* q = p;
    char* const fim = p + n;
    for (size_t i = 0; i < texto.size() && q < fim; ++i)
        if (digito(texto[i]))
            *q++ = texto[i];
    return fim;
}

char* EscreverInteiro(char* p, int64_t v, size_t n, char c)
{
    // An int64_t takes at most 20 characters with its sign, so b is always large enough. The sign
    // counts as a character: -5 in 4 gives "00-5".
    char b[24];
    const auto fim = std::to_chars(b, b + sizeof b, v).ptr;
    return EscreverEsquerda(p, std::string_view(b, static_cast<size_t>(fim - b)), n, c);
}

// Works on the raw value, which counts ten-thousandths. 1234,5678 is 12345678; for 2 decimals it
// is divided by 100 and the remainder 78 rounds up, giving 123457, or "000000123457" in 12.
char* EscreverValor(char* o, Currency v, int decimais, size_t n)
{
    const int64_t raw = v.raw();
    // Adding 1 before negating avoids overflow for the lowest int64_t, whose magnitude does not
    // fit the signed type.
    uint64_t a = raw < 0 ? static_cast<uint64_t>(-(raw + 1)) + 1 : static_cast<uint64_t>(raw);
    size_t zerosFinais = 0;
    // Rounded half away from zero to the decimals (constant divisors for the usual ones).
    auto arredondar = [&a](uint64_t div) { a = a / div + ((a % div) * 2 >= div ? 1 : 0); };
    if (decimais == 2) {
        arredondar(100);
    } else if (decimais == 3) {
        arredondar(10);
    } else if (decimais < 4) {
        uint64_t div = 1;
        for (int i = decimais; i < 4; ++i)
            div *= 10;
        arredondar(div);
    } else if (decimais > 4) {
        // The raw value has only four decimals; the ones beyond are zeros on the right.
        zerosFinais = static_cast<size_t>(decimais - 4);
    }
    // Digits from the right, at least one before the decimals ("0,50" -> "050"), padded on the left
    // with "0" to n; a longer text keeps its first n characters.
    static constexpr char kPares[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char b[24];
    char* p = b + sizeof b;
    // Takes two digits per division and fills b from its end: 12345 gives 45, then 23, and the
    // last 1 is written below.
    while (a >= 100) {
        const uint64_t q = a / 100;
        const size_t par = static_cast<size_t>(a - q * 100) * 2;
        p -= 2;
        p[0] = kPares[par];
        p[1] = kPares[par + 1];
        a = q;
    }
    if (a >= 10) {
        p -= 2;
        p[0] = kPares[a * 2];
        p[1] = kPares[a * 2 + 1];
    } else {
        *--p = static_cast<char>('0' + a);
    }
    const size_t nd = static_cast<size_t>(b + sizeof b - p);
    const size_t minimo = static_cast<size_t>(decimais) + 1;
    // 0,05 with 6 decimals has the digits "500" and two final zeros; two initial zeros complete
    // the seven needed, "0050000".
    const size_t zerosIniciais = nd + zerosFinais < minimo ? minimo - nd - zerosFinais : 0;
    const size_t total = zerosIniciais + nd + zerosFinais;
    // With the field already full of zeros, the padding and the initial and final zeros need no
    // writing; only the nd digits are copied.
    std::memset(o, '0', n);
    if (total <= n) {
        std::memcpy(o + (n - total) + zerosIniciais, p, nd);
    } else if (n > zerosIniciais) {
        // The initial zeros count among the first n characters, so only what is left after them is
        // copied.
        std::memcpy(o + zerosIniciais, p, std::min(nd, n - zerosIniciais));
    }
    return o + n;
}

char* EscreverValor(char* p, double v, int decimais, size_t n)
{
    if (v == 0.0) {
        std::memset(p, '0', n);   // only zeros, whatever the decimals
        return p + n;
    }
    const std::string t = Valor(v, decimais, static_cast<int>(n));   // n characters
    std::memcpy(p, t.data(), t.size());
    return p + t.size();
}

char* EscreverData(char* p, const DateTime& d)
{
    const DateTime x = d.isNull() ? DateTime::fromDayNumber(0) : d;
    // The direct form below gives four characters to the year and two each to month and day.
    // Values outside those ranges go through Data, whose text may be longer.
    if (x.year < 0 || x.year > 9999 || x.month < 0 || x.month > 99 || x.day < 0 || x.day > 99) {
        const std::string t = Data(d);   // at most kMaximoData characters
        std::memcpy(p, t.data(), t.size());
        return p + t.size();
    }
    const char b[8] = {char('0' + x.year / 1000), char('0' + x.year / 100 % 10), char('0' + x.year / 10 % 10),
                       char('0' + x.year % 10),   char('0' + x.month / 10),      char('0' + x.month % 10),
                       char('0' + x.day / 10),    char('0' + x.day % 10)};
    std::memcpy(p, b, 8);
    return p + 8;
}

namespace {

// Opens n characters at the end of r, writes them and keeps what was written.
template <class Escrever>
void acrescentar(std::string& r, size_t n, Escrever&& escrever)
{
    // The start is kept as an offset because resize may move the string. For the same reason a
    // text being appended must not be a view into r. The callback may write fewer than n
    // characters but not more.
    const size_t em = r.size();
    r.resize(em + n);
    char* const fim = escrever(r.data() + em);
    r.resize(static_cast<size_t>(fim - r.data()));
}

}  // namespace

void AcrescentarDireita(std::string& r, std::string_view texto, size_t n, char c)
{
    acrescentar(r, n, [&](char* p) { return EscreverDireita(p, texto, n, c); });
}

void AcrescentarEsquerda(std::string& r, std::string_view texto, size_t n, char c)
{
    acrescentar(r, n, [&](char* p) { return EscreverEsquerda(p, texto, n, c); });
}

void AcrescentarTextoPlano(std::string& r, std::string_view texto, size_t n)
{
    acrescentar(r, n, [&](char* p) { return EscreverTextoPlano(p, texto, n); });
}

void AcrescentarMaiusculas(std::string& r, std::string_view texto, size_t n)
{
    acrescentar(r, n, [&](char* p) { return EscreverMaiusculas(p, texto, n); });
}

void AcrescentarDigitosEsquerda(std::string& r, std::string_view texto, size_t n, char c)
{
    acrescentar(r, n, [&](char* p) { return EscreverDigitosEsquerda(p, texto, n, c); });
}

void AcrescentarDigitosDireita(std::string& r, std::string_view texto, size_t n, char c)
{
    acrescentar(r, n, [&](char* p) { return EscreverDigitosDireita(p, texto, n, c); });
}

void AcrescentarInteiro(std::string& r, int64_t v, size_t n, char c)
{
    acrescentar(r, n, [&](char* p) { return EscreverInteiro(p, v, n, c); });
}

void AcrescentarValor(std::string& r, Currency v, int decimais, size_t n)
{
    acrescentar(r, n, [&](char* p) { return EscreverValor(p, v, decimais, n); });
}

void AcrescentarValor(std::string& r, double v, int decimais, size_t n)
{
    acrescentar(r, n, [&](char* p) { return EscreverValor(p, v, decimais, n); });
}

void AcrescentarData(std::string& r, const DateTime& d)
{
    // Opens room for the longest date; the usual one uses eight characters and the rest is
    // trimmed.
    acrescentar(r, kMaximoData, [&](char* p) { return EscreverData(p, d); });
}

}  // namespace mk::conv115
