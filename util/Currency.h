#pragma once
// Fixed-point currency with four decimal places held in a 64-bit integer (1,2345 = 12345).
#include <cstdint>
#include <string>

namespace mk {

class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.raw_ = raw; return c; }
    // Rounded to the nearest 0,0001 (half away from zero) on the shortest decimal form of v, so
    // 0.1 + 0.2 gives 0,3000; NaN, infinities and values out of range throw mk::Error.
    static Currency fromDouble(double v);
    static Currency fromInt(int64_t units) { return fromRaw(units * 10000); }
    // "1.234,56", "-0,5", "12", "0,0001" (thousands dots in groups of three, more than four decimals
    // rounded); throws ConversionError for other text, mk::Error when out of range.
    static Currency parse(const std::string& text);

    constexpr int64_t raw() const { return raw_; }
    double toDouble() const;
    int64_t truncToInt() const { return raw_ / 10000; }   // toward zero

    Currency operator+(Currency o) const { return fromRaw(raw_ + o.raw_); }
    Currency operator-(Currency o) const { return fromRaw(raw_ - o.raw_); }
    Currency operator-() const { return fromRaw(-raw_); }
    Currency operator*(Currency o) const;      // rounded to four decimals; throws mk::Error on overflow
    Currency operator/(Currency o) const;      // rounded to four decimals; throws on division by zero
    Currency operator*(int64_t n) const { return fromRaw(raw_ * n); }
    Currency& operator+=(Currency o) { raw_ += o.raw_; return *this; }
    Currency& operator-=(Currency o) { raw_ -= o.raw_; return *this; }
    auto operator<=>(const Currency&) const = default;
    bool operator==(const Currency&) const = default;

private:
    int64_t raw_ = 0;
};

// Formats of the forced regional settings (decimal comma, thousands dot).
std::string formatMoney(Currency v);               // "#,##0.00": 1.234,56; -0,50
std::string formatFixed(Currency v, int decimals); // no thousands separator: 1234,56
std::string formatPercent(double fraction);        // "0.00%": 0.1234 -> "12,34%"

}  // namespace mk
