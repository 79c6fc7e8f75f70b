/*
 * Converts a database value between the kinds it can hold and compares values of different kinds.
 * The position of the alternative in the variant v_ is the kind, so each conversion switches on
 * kind() and reads v_ with the matching std::get. The conversions lean on one another: dates reach
 * currency through asFloat(), and text that is not a currency gets a second try through
 * parseFloat(). Unreadable text leaves a conversion as ConversionError, which sameAs() turns into
 * "not equal".
 */
#include "db/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

Value::Value(const mk::DateTime& v) {
    if (!v.isNull()) v_ = v;
}

std::string formatFloat(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

double parseFloat(const std::string& text) {
    std::string t = trim(text);
    for (char& c : t)
        if (c == ',') c = '.';
    char* end = nullptr;
    // The whole trimmed text must be consumed, so "1,5x" fails, and so does "1.234,5", which has
    // two points after the replacement. Empty text, infinities and NaN are refused too.
    double v = t.empty() ? 0 : std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v))
        throw ConversionError("'" + text + "'" + W(" não é um valor de ponto flutuante válido."));
    return v;
}

namespace {

std::string currencyText(Currency c) {
    int64_t raw = c.raw();
    bool neg = raw < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
    // counterpart does not fit the signed type.
    uint64_t a = neg ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    std::string s = std::to_string(a / 10000);
    uint64_t frac = a % 10000;
    if (frac) {
        // The fraction is padded to four digits before its trailing zeros go: raw 10500 gives
        // "0500", then "05", hence "1,05".
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04llu", (unsigned long long)frac);
        std::string f = buf;
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += "," + f;
    }
    return neg ? "-" + s : s;
}

int64_t roundToInt(double v) {
    return int64_t(std::llround(v));
}

}  // namespace

int64_t Value::asInt64() const {
    switch (kind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return std::get<int64_t>(v_);
    case Kind::Float: return roundToInt(std::get<double>(v_));
    case Kind::Currency: {
        int64_t raw = std::get<Currency>(v_).raw();
        // Half a unit is added before the truncating division, so halves move away from zero: raw
        // 15000 (1.5) gives 2, and -15000 gives -2.
        return raw >= 0 ? (raw + 5000) / 10000 : -((-raw + 5000) / 10000);
    }
    case Kind::Text: return StrToInt64(std::get<std::string>(v_));
    case Kind::DateTime: return std::get<DateTime>(v_).dayNumber();
    }
    return 0;
}

double Value::asFloat() const {
    switch (kind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return double(std::get<int64_t>(v_));
    case Kind::Float: return std::get<double>(v_);
    case Kind::Currency: return std::get<Currency>(v_).toDouble();
    case Kind::Text: return parseFloat(std::get<std::string>(v_));
    case Kind::DateTime: {
        const DateTime& d = std::get<DateTime>(v_);
        // The time becomes a fraction of the day: 18:00 is 64800000 ms of 86400000, or 0.75.
        return double(d.dayNumber()) + (d.hour * 3600000.0 + d.minute * 60000.0 + d.second * 1000.0 + d.msec) / 86400000.0;
    }
    }
    return 0;
}

Currency Value::asCurrency() const {
    switch (kind()) {
    case Kind::Null: return Currency();
    case Kind::Integer: return Currency::fromInt(std::get<int64_t>(v_));
    case Kind::Float: return Currency::fromDouble(std::get<double>(v_));
    case Kind::Currency: return std::get<Currency>(v_);
    case Kind::Text: {
        const std::string t = trim(std::get<std::string>(v_));
        try {
            return Currency::parse(t);
        } catch (const ConversionError&) {
            return Currency::fromDouble(parseFloat(t));
        }
    }
    case Kind::DateTime: return Currency::fromDouble(asFloat());
    }
    return Currency();
}

std::string Value::asString() const {
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(std::get<int64_t>(v_));
    case Kind::Float: return formatFloat(std::get<double>(v_));
    case Kind::Currency: return currencyText(std::get<Currency>(v_));
    case Kind::Text: return std::get<std::string>(v_);
    case Kind::DateTime: {
        const DateTime& d = std::get<DateTime>(v_);
        if (d.hour == 0 && d.minute == 0 && d.second == 0 && d.msec == 0) return formatDate(d);
        return formatDateTime(d);
    }
    }
    return {};
}

DateTime Value::asDateTime() const {
    switch (kind()) {
    case Kind::Null: return DateTime();
    case Kind::DateTime: return std::get<DateTime>(v_);
    case Kind::Text: {
        const std::string t = trim(std::get<std::string>(v_));
        if (t.empty()) return DateTime();
        return parseDate(t);
    }
    case Kind::Integer: return DateTime::fromDayNumber(std::get<int64_t>(v_));
    case Kind::Float:
    case Kind::Currency: {
        double f = asFloat();
        // floor() keeps the fraction non-negative before day 0 as well: -0.25 is day -1 at 18:00.
        double days = std::floor(f);
        int64_t ms = std::llround((f - days) * 86400000.0);
        DateTime d = DateTime::fromDayNumber(int64_t(days));
        // Rounding to milliseconds can fill the whole day, as with 1.999999999999; without the
        // carry the hour would be 24.
        if (ms >= 86400000) { d = d.addDays(1); ms = 0; }
        d.hour = int(ms / 3600000);
        d.minute = int(ms / 60000 % 60);
        d.second = int(ms / 1000 % 60);
        d.msec = int(ms % 1000);
        return d;
    }
    }
    return DateTime();
}

bool Value::sameAs(const Value& o, bool ignoreCase) const {
    if (isNull() || o.isNull()) return isNull() && o.isNull();
    if (isNumeric() && o.isNumeric()) {
        // A float on either side forces a comparison as doubles; integers and currency are
        // compared as currency, so 1 equals 1.0000.
        if (kind() == Kind::Float || o.kind() == Kind::Float) return asFloat() == o.asFloat();
        return asCurrency() == o.asCurrency();
    }
    if (kind() == Kind::DateTime || o.kind() == Kind::DateTime) {
        try {
            return asDateTime() == o.asDateTime();
        } catch (const ConversionError&) {
            return false;
        }
    }
    if (isNumeric() || o.isNumeric()) {
        try {
            const Value& num = isNumeric() ? *this : o;
            const Value& txt = isNumeric() ? o : *this;
            // The text is read as a number, so "1,50" equals 1.5.
            return Value(txt.asFloat()).asFloat() == num.asFloat();
        } catch (const ConversionError&) {
            return false;
        }
    }
    const std::string a = asString(), b = o.asString();
    return ignoreCase ? equalsIgnoreCase(a, b) : a == b;
}

}  // namespace mk
