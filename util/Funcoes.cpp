/*
 * Rounds money values, cleans and pads text, and converts between integers and decimal text. Text
 * is treated as one byte per character, and each text function returns a new string. The three
 * integer readers share parseInt64, which signals failure through its result. They differ in how
 * they answer it: one throws, one returns a default, and one throws a message that names the
 * field.
 */
#include "util/Funcoes.h"

#include <cstdint>
#include <limits>

#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

// The product is taken in 128 bits because raw * 100 may not fit in 64. Example: 1,2350 is raw
// 12350, so scaled is 1240000, whole is 124 and the result is raw 12400, or 1,24.
Currency Arredondar(Currency v) {
    // (v * 100 + 0,5) truncated toward zero, in raw units of 0,0001.
    const __int128 scaled = static_cast<__int128>(v.raw()) * 100 + 5000;
    const __int128 whole = scaled / 10000;
    return Currency::fromRaw(static_cast<int64_t>(whole * 100));
}

// Keeps the last largura characters of the padded text, so longer text loses its start: ("123", 5)
// gives "00123", but ("123456", 4) gives "3456".
std::string ZerosEsquerda(const std::string& texto, int largura) {
    if (largura <= 0) return {};
    const std::string s = std::string(static_cast<size_t>(largura), '0') + texto;
    return s.substr(s.size() - static_cast<size_t>(largura));
}

std::string TirarAcentos(const std::string& texto) {
    std::string out = texto;
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0xC0 && c <= 0xC4) ch = 'A';
        else if (c == 0xC7) ch = 'C';
        else if (c >= 0xC8 && c <= 0xCB) ch = 'E';
        else if (c >= 0xCC && c <= 0xCF) ch = 'I';
        else if (c >= 0xD2 && c <= 0xD6) ch = 'O';
        else if (c >= 0xD9 && c <= 0xDC) ch = 'U';
        else if (c >= 0xE0 && c <= 0xE4) ch = 'a';
        else if (c == 0xE7) ch = 'c';
        else if (c >= 0xE8 && c <= 0xEB) ch = 'e';
        else if (c >= 0xEC && c <= 0xEF) ch = 'i';
        else if (c >= 0xF2 && c <= 0xF6) ch = 'o';
        else if (c >= 0xF9 && c <= 0xFC) ch = 'u';
    }
    return out;
}

std::string SoNumeros(const std::string& texto) {
    std::string out;
    for (char c : texto)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string Substituir(const std::string& texto, const std::string& velho, const std::string& novo) {
    // find would match an empty velho at position 0 and novo would be put in front. Only the first
    // occurrence is replaced.
    if (velho.empty()) return texto;
    const size_t pos = texto.find(velho);
    if (pos == std::string::npos) return texto;
    std::string out = texto;
    out.replace(pos, velho.size(), novo);
    return out;
}

int MesData(const DateTime& data) { return data.month; }

int AnoData(const DateTime& data) { return data.year; }

std::string FormatarZeros(int64_t valor, int digitos) {
    const bool neg = valor < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for INT64_MIN, which has no
    // positive int64_t. The sign is not counted in digitos: (-42, 6) gives "-000042".
    const uint64_t mag = neg ? uint64_t(0) - static_cast<uint64_t>(valor) : static_cast<uint64_t>(valor);
    std::string s = std::to_string(mag);
    if (digitos > 0 && s.size() < static_cast<size_t>(digitos))
        s.insert(0, static_cast<size_t>(digitos) - s.size(), '0');
    return neg ? "-" + s : s;
}

namespace {

// Writes out only on success. Empty text, a lone sign and blanks between digits are refused.
bool parseInt64(const std::string& texto, int64_t& out) {
    const std::string t = trim(texto);
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    if (i == t.size()) return false;
    // Magnitude limit: 2^63 for negatives, 2^63 - 1 otherwise.
    const uint64_t limit = neg ? uint64_t(1) << 63 : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c < '0' || c > '9') return false;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tests v * 10 + d <= limit without computing a value that could overflow. With the
        // positive limit, 922337203685477580 followed by 7 passes, and followed by 8 fails.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    out = neg ? static_cast<int64_t>(uint64_t(0) - v) : static_cast<int64_t>(v);
    return true;
}

}  // namespace

int64_t StrToInt64(const std::string& texto) {
    int64_t v = 0;
    if (!parseInt64(texto, v))
        throw ConversionError("'" + texto + "'" + W(" não é um valor inteiro válido."));
    return v;
}

int64_t StrToInt64Def(const std::string& texto, int64_t padrao) {
    int64_t v = 0;
    return parseInt64(texto, v) ? v : padrao;
}

int32_t inteiroDoCampo(const std::string& texto, const std::string& campo) {
    int64_t v = 0;
    if (!parseInt64(texto, v)) {
        // a long run of digits is a number too big, not a wrong one
        const std::string t = trim(texto);
        size_t i = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
        const bool digitos = i < t.size() && t.find_first_not_of("0123456789", i) == std::string::npos;
        if (!digitos) throw ConversionError(campo + ": '" + texto + "'" + W(" não é um valor inteiro válido."));
        // The digits overflowed int64_t, so an extreme value stands in for them and makes the
        // range test below choose its message. "99999999999999999999" is reported as out of range,
        // "12a" as not an integer.
        v = t[0] == '-' ? INT64_MIN : INT64_MAX;
    }
    if (v < INT32_MIN || v > INT32_MAX)
        throw ConversionError(campo + ": " + trim(texto) +
                              W(" está fora do intervalo aceito (de -2147483648 a 2147483647)."));
    return int32_t(v);
}

}  // namespace mk
