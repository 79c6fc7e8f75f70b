/*
 * Does money arithmetic on integers scaled by 10000 and turns amounts to and from text. Products
 * and quotients go through 128-bit intermediates, while doubles, typed texts and formatted values
 * pass through strings of decimal digits, so that rounding works on the digits a reader would see
 * and not on binary fractions. Both ways round half away from zero. Products, quotients and
 * converted values end in checked, which throws when they do not fit 64 bits.
 */
#include "util/Currency.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

namespace {

using i128 = __int128;

constexpr int64_t kScale = 10000;

// Quotient rounded half away from zero.
i128 divRound(i128 num, i128 den) {
    // Works on magnitudes and restores the sign last, since integer division truncates toward
    // zero. 0,0001 * 0,5000 gives 5000 / 10000: quotient 0, doubled remainder 10000, so the result
    // is raw 1.
    const bool neg = (num < 0) != (den < 0);
    const i128 n = num < 0 ? -num : num;
    const i128 d = den < 0 ? -den : den;
    i128 q = n / d;
    if ((n % d) * 2 >= d) ++q;
    return neg ? -q : q;
}

Currency checked(i128 raw) {
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min())
        throw Error(W("Valor fora do intervalo permitido para moeda."));
    return Currency::fromRaw(static_cast<int64_t>(raw));
}

// Decimal digits of a number split at the decimal point, without sign.
struct Decimal {
    bool negative = false;
    std::string whole;   // at least one digit
    std::string frac;
};

// Shortest decimal text that reads back as the same double, so 0.1 + 0.2 gives 0.30000000000000004
// and 2.675 gives 2.675 (not the binary 2.67499999...).
Decimal decimalOf(double v) {
    // Fixed notation takes at most 309 digits before the point for large doubles and under 350
    // characters for the tiniest, so this holds any finite value.
    char buf[1100];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    Decimal d;
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        text.erase(0, 1);
    }
    const size_t dot = text.find('.');
    d.whole = text.substr(0, dot);
    if (dot != std::string::npos) d.frac = text.substr(dot + 1);
    if (d.whole.empty()) d.whole = "0";
    return d;
}

// Moves the decimal point `shift` places right, then rounds to `decimals` places half away from zero.
Decimal roundDecimal(Decimal d, int shift, int decimals) {
    while (shift-- > 0) {
        d.whole += d.frac.empty() ? '0' : d.frac[0];
        if (!d.frac.empty()) d.frac.erase(0, 1);
    }
    const size_t keep = static_cast<size_t>(decimals);
    // The first dropped digit alone decides: 2.675 to two places drops the 5, and 267 becomes 268.
    bool up = d.frac.size() > keep && d.frac[keep] >= '5';
    if (d.frac.size() > keep) d.frac.resize(keep);
    d.frac.append(keep - d.frac.size(), '0');
    if (up) {
        std::string digits = d.whole + d.frac;
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') { digits[i] = '0'; continue; }
            ++digits[i];
            break;
        }
        // All digits were nines: 9.995 to two places turns 999 into 000 and then 1000, split again
        // as 10 and 00.
        if (i < 0) digits.insert(digits.begin(), '1');
        d.whole = digits.substr(0, digits.size() - keep);
        d.frac = digits.substr(digits.size() - keep);
    }
    const size_t nz = d.whole.find_first_not_of('0');
    d.whole = nz == std::string::npos ? "0" : d.whole.substr(nz);
    // A value that rounds to zero loses its sign, so -0,0040 is shown as 0,00 and not as -0,00.
    if (d.whole == "0" && d.frac.find_first_not_of('0') == std::string::npos) d.negative = false;
    return d;
}

std::string groupThousands(const std::string& whole) {
    std::string out;
    const size_t n = whole.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += '.';
        out += whole[i];
    }
    return out;
}

// Raw value as a decimal, exact.
Decimal decimalOf(Currency v) {
    Decimal d;
    const int64_t raw = v.raw();
    d.negative = raw < 0;
    // Negating through unsigned keeps the most negative int64_t well defined, as its magnitude has
    // no signed counterpart.
    const uint64_t mag = raw < 0 ? uint64_t(0) - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    d.whole = std::to_string(mag / kScale);
    std::string frac = std::to_string(mag % kScale);
    d.frac = std::string(4 - frac.size(), '0') + frac;
    return d;
}

std::string render(const Decimal& d, bool thousands) {
    std::string out = d.negative ? "-" : "";
    out += thousands ? groupThousands(d.whole) : d.whole;
    if (!d.frac.empty()) out += ',' + d.frac;
    return out;
}

[[noreturn]] void invalidNumber(const std::string& text) {
    throw ConversionError("'" + text + "'" + W(" não é um valor de ponto flutuante válido."));
}

}  // namespace

Currency Currency::fromDouble(double v) {
    // Must come before the digits are read: to_chars writes words for NaN and infinity, whose
    // letters would be taken for digits below. The limit also keeps the accumulated number well
    // within i128.
    if (!std::isfinite(v) || std::fabs(v) > 922337203685477.0)
        throw Error(W("Valor fora do intervalo permitido para moeda."));
    const Decimal d = roundDecimal(decimalOf(v), 0, 4);
    i128 raw = 0;
    for (char c : d.whole + d.frac) raw = raw * 10 + (c - '0');
    return checked(d.negative ? -raw : raw);
}

double Currency::toDouble() const {
    return static_cast<double>(raw_) / kScale;
}

Currency Currency::operator*(Currency o) const {
    return checked(divRound(static_cast<i128>(raw_) * o.raw_, kScale));
}

Currency Currency::operator/(Currency o) const {
    if (o.raw_ == 0) throw Error(W("Divisão por zero."));
    return checked(divRound(static_cast<i128>(raw_) * kScale, o.raw_));
}

Currency Currency::parse(const std::string& text) {
    const std::string t = trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    // Whole part, with optional thousands dots in groups of three.
    std::string whole;
    size_t groupLen = 0;
    bool grouped = false;
    for (; i < t.size() && t[i] != ','; ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            whole += c;
            ++groupLen;
        } else if (c == '.') {
            // The first group may have one to three digits, later ones exactly three. 1.234.567 is
            // accepted; 1234.567 is refused here and 1.23 after the loop.
            if (groupLen == 0 || (grouped && groupLen != 3) || (!grouped && groupLen > 3)) invalidNumber(text);
            grouped = true;
            groupLen = 0;
        } else {
            invalidNumber(text);
        }
    }
    if (grouped && groupLen != 3) invalidNumber(text);
    std::string frac;
    if (i < t.size()) {  // decimal comma
        for (++i; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9') invalidNumber(text);
            frac += t[i];
        }
        if (frac.empty() && whole.empty()) invalidNumber(text);
    }
    if (whole.empty() && frac.empty()) invalidNumber(text);
    const size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    // Leading zeros are already gone, so the length measures size. This bounds the i128 sum; the
    // exact limit is left to checked.
    if (whole.size() > 16) throw Error(W("Valor fora do intervalo permitido para moeda."));
    Decimal d{negative, whole, frac};
    d = roundDecimal(d, 0, 4);
    i128 raw = 0;
    for (char c : d.whole + d.frac) raw = raw * 10 + (c - '0');
    return checked(d.negative ? -raw : raw);
}

std::string formatMoney(Currency v) {
    return render(roundDecimal(decimalOf(v), 0, 2), true);
}

std::string formatFixed(Currency v, int decimals) {
    // A negative count would turn into a huge size_t in roundDecimal. Counts above four just add
    // zeros.
    if (decimals < 0) decimals = 0;
    return render(roundDecimal(decimalOf(v), 0, decimals), false);
}

std::string formatPercent(double fraction) {
    if (std::isnan(fraction)) return "NAN";
    if (std::isinf(fraction)) return fraction < 0 ? "-INF" : "INF";
    // The shift of 2 multiplies by 100 on the digits, which adds no binary error: 0.1234 becomes
    // 12 and 34.
    return render(roundDecimal(decimalOf(fraction), 2, 2), false) + "%";
}

}  // namespace mk
