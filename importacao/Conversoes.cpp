/*
 * Converts the text of a cell to a date, number, amount, integer or truth value, with
 * ConversionError quoting any text that the checks here refuse. The numeric readers share
 * normalizado, which reduces Brazilian notation to plain digits with a decimal point, so "R$
 * 1.234,50" becomes "1234.50"; an empty result means refusal, and each reader turns that into its
 * own message. Dates are left entirely to parseDate.
 */
#include "importacao/Conversoes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "util/Errors.h"
#include "util/Text.h"

namespace mk::importacao {

namespace {

[[noreturn]] void invalido(const std::string& texto, const char* oQue) {
    throw ConversionError("'" + texto + "'" + W(" não é ") + W(oQue));
}

// The number without its currency text, its thousands dots, with a "." decimal point; sign kept.
// Empty when the text is not a number of the accepted form.
std::string normalizado(const std::string& texto) {
    std::string t = trim(texto);
    std::string sinal;
    // The sign may stand before or after the currency text: "-R$ 5" and "R$ -5" both give "-5". In
    // "-R$ -5" the second sign stays in the text and fails the digit check.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        if (t[0] == '-') sinal = "-";
        t = trim(t.substr(1));
    }
    if (t.rfind("R$", 0) == 0) {
        t = trim(t.substr(2));
        if (sinal.empty() && !t.empty() && t[0] == '-') {
            sinal = "-";
            t = trim(t.substr(1));
        }
    }
    const size_t virgula = t.find(',');
    const std::string inteira = t.substr(0, virgula);
    const std::string decimais = virgula == std::string::npos ? std::string() : t.substr(virgula + 1);
    if (inteira.empty() && decimais.empty()) return {};
    // "5," is refused, while ",5" is accepted and becomes "0.5" through the zero added at the end.
    if (virgula != std::string::npos && decimais.empty()) return {};
    for (char c : decimais)
        if (c < '0' || c > '9') return {};
    std::string digitos;
    const size_t ponto = inteira.find('.');
    if (ponto == std::string::npos) {
        for (char c : inteira)
            if (c < '0' || c > '9') return {};
        digitos = inteira;
    } else {
        // groups of three after a first group of one to three digits
        if (ponto == 0 || ponto > 3) return {};
        // The first dot is exempt from the count because its group may be shorter: "1.234.567"
        // passes, "1.23" fails with a last group of two. A dot is thus never taken as a decimal
        // point, and "1.5" is refused.
        size_t grupo = 0;
        for (size_t i = 0; i < inteira.size(); ++i) {
            const char c = inteira[i];
            if (c == '.') {
                if (i != ponto && grupo != 3) return {};
                grupo = 0;
                continue;
            }
            if (c < '0' || c > '9') return {};
            digitos += c;
            ++grupo;
        }
        if (grupo != 3) return {};
    }
    if (digitos.empty()) digitos = "0";
    return sinal + digitos + (decimais.empty() ? "" : "." + decimais);
}

}  // namespace

DateTime lerData(const std::string& texto) { return parseDate(texto); }

double lerNumero(const std::string& texto) {
    const std::string n = normalizado(texto);
    if (n.empty()) invalido(texto, "um número válido.");
    const double v = std::strtod(n.c_str(), nullptr);
    // A long enough run of digits overflows strtod to infinity, which is refused here.
    if (!std::isfinite(v)) invalido(texto, "um número válido.");
    return v;
}

Currency lerMoeda(const std::string& texto) {
    std::string n = normalizado(texto);
    if (n.empty()) invalido(texto, "um valor válido.");
    // The thousands dots are already gone, so the one dot that can remain is the decimal point,
    // handed to Currency::parse as a comma.
    for (char& c : n)
        if (c == '.') c = ',';
    return Currency::parse(n);
}

long long lerInteiro(const std::string& texto) {
    const std::string n = normalizado(texto);
    if (n.empty()) invalido(texto, "um valor inteiro válido.");
    // Decimals are accepted when all are zero: "12,00" gives 12 and "12,50" is refused.
    const size_t ponto = n.find('.');
    if (ponto != std::string::npos && n.find_first_not_of('0', ponto + 1) != std::string::npos)
        invalido(texto, "um valor inteiro válido.");
    const std::string inteira = n.substr(0, ponto);
    // strtoll reports overflow through errno and does not clear it on success, so an older error
    // would otherwise refuse a good number. 9223372036854775808, one above the largest long long,
    // is refused this way.
    errno = 0;
    char* fim = nullptr;
    const long long v = std::strtoll(inteira.c_str(), &fim, 10);
    if (errno != 0) invalido(texto, "um valor inteiro válido.");
    return v;
}

bool lerBooleano(const std::string& texto) {
    const std::string t = trim(texto);
    if (equalsIgnoreCase(t, "True")) return true;
    if (equalsIgnoreCase(t, "False")) return false;
    // Needs no return after it because invalido is marked noreturn and always throws.
    invalido(texto, "um valor lógico válido (True ou False).");
}

}  // namespace mk::importacao
