#pragma once
// A value read from or written to the database: null, integer, float, currency, text or date-time.
// Text is Windows-1252; text blobs are held as text too.
#include <cstdint>
#include <string>
#include <variant>
#include "util/Currency.h"
#include "util/DateTime.h"

namespace mk {

class Value {
public:
    enum class Kind { Null, Integer, Float, Currency, Text, DateTime };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(int64_t{v}) {}
    Value(long v) : v_(int64_t{v}) {}
    Value(long long v) : v_(int64_t(v)) {}
    Value(unsigned v) : v_(int64_t{v}) {}
    Value(unsigned long v) : v_(int64_t(v)) {}
    Value(unsigned long long v) : v_(int64_t(v)) {}
    Value(double v) : v_(v) {}
    Value(mk::Currency v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const mk::DateTime& v);               // a null DateTime gives a null value
    Value(bool) = delete;                       // flags are texts "S"/"N"

    Kind kind() const { return Kind(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumeric() const { return kind() == Kind::Integer || kind() == Kind::Float || kind() == Kind::Currency; }

    // Conversions as the data-access layer does them. Null gives 0, "" or a null DateTime.
    // Text that is not a number or date throws mk::ConversionError.
    int64_t asInt64() const;      // floats and currency rounded to the nearest integer
    int asInteger() const { return int(asInt64()); }
    double asFloat() const;
    mk::Currency asCurrency() const;   // floats rounded to four decimals
    std::string asString() const;      // numbers with decimal comma, dates "dd/mm/yyyy[ hh:mm:ss]"
    mk::DateTime asDateTime() const;

    // Same kind and same contents (1 and 1.0 differ; see sameAs for loose comparison).
    bool operator==(const Value& o) const { return v_ == o.v_; }
    // Numbers compared by value, texts exactly (or without case), dates by instant; null equals only null.
    bool sameAs(const Value& o, bool ignoreCase = false) const;

private:
    std::variant<std::monostate, int64_t, double, mk::Currency, std::string, mk::DateTime> v_;
};

std::string formatFloat(double v);   // up to 15 significant digits, decimal comma: 1,5; 100; 0,3
double parseFloat(const std::string& text);   // "1,5", "1.5", "-3"; throws ConversionError

}  // namespace mk
