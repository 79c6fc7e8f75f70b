/*
 * Rows are turned into compact byte strings and back. pack writes the bitmap and then, in column
 * order, a kind byte and contents for each value that is not null. unpack reads them all in the
 * same order, while at steps over the earlier values to reach one column. The column count is not
 * stored, so readers must pass the one given to pack.
 */
#include "db/PackedRow.h"

#include <cstdint>
#include <cstring>
#include "util/Errors.h"

namespace mk::packed {

namespace {

// These numbers are the kind bytes inside packed rows, so pack, readValue and skip must agree on
// them. Inside this namespace the names hide mk::Currency and mk::DateTime, hence the mk:: prefix
// where the types are meant.
enum Tag : unsigned char { Integer = 1, Float, Currency, Text, Date, DateTime };

// Seven bits go into each byte, lowest first, and the high bit says that more follow: 300 becomes
// AC 02 in hexadecimal.
void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += char(v);
}

// Interleaves negative and positive numbers so that small magnitudes stay short either way: 0, -1,
// 1, -2 become 0, 1, 2, 3.
void putSigned(std::string& out, int64_t v) { putVarint(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63)); }

class Reader {
public:
    Reader(const std::string& s, size_t pos) : end_(s.data() + s.size()), cur_(s.data() + pos) {}
    unsigned char byte() {
        need(1);
        return static_cast<unsigned char>(*cur_++);
    }
    uint64_t varint() {
        uint64_t v = 0;
        // Ten bytes of seven bits cover 64 bits; a tenth byte that still announces another one is
        // rejected.
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned char b = byte();
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        throw Error("packed row: bad number");
    }
    int64_t signedVarint() {
        const uint64_t u = varint();
        // Reverses putSigned: 3 gives 1 ^ -1, which is -2.
        return int64_t(u >> 1) ^ -int64_t(u & 1);
    }
    const char* take(size_t n) {
        need(n);
        const char* r = cur_;
        cur_ += n;
        return r;
    }

private:
    void need(size_t n) const {
        // Comparing with the bytes left, instead of advancing the pointer first, keeps a huge
        // length from overflowing the address.
        if (size_t(end_ - cur_) < n) throw Error("packed row: truncated");
    }
    const char* end_;
    const char* cur_;
};

bool present(const std::string& row, size_t index) {
    // Column 10 is bit 2 of byte 1.
    return (static_cast<unsigned char>(row[index / 8]) >> (index % 8)) & 1;
}

Value readDate(Reader& r, bool withTime) {
    mk::DateTime d;
    // Each field is read in its own statement because the order must match the one pack wrote.
    d.year = int(r.signedVarint());
    d.month = int(r.signedVarint());
    d.day = int(r.signedVarint());
    if (withTime) {
        d.hour = int(r.signedVarint());
        d.minute = int(r.signedVarint());
        d.second = int(r.signedVarint());
        d.msec = int(r.signedVarint());
    }
    return Value(d);
}

Value readValue(Reader& r) {
    switch (r.byte()) {
    case Integer: return Value(r.signedVarint());
    case Float: {
        double d;
        // Copied bytewise because the number may start at any address. It is in the machine's own
        // byte order.
        std::memcpy(&d, r.take(sizeof d), sizeof d);
        return Value(d);
    }
    case Currency: return Value(mk::Currency::fromRaw(r.signedVarint()));
    case Text: {
        const size_t n = size_t(r.varint());
        const char* s = r.take(n);
        return Value(std::string(s, n));
    }
    case Date: return readDate(r, false);
    case DateTime: return readDate(r, true);
    default: throw Error("packed row: bad kind");
    }
}

// Must consume exactly the bytes readValue would for the same kind, or the next value starts at
// the wrong place. Signed numbers need no decoding here, as their length is that of the plain
// number.
void skip(Reader& r) {
    switch (r.byte()) {
    case Integer:
    case Currency: r.varint(); return;
    case Float: r.take(sizeof(double)); return;
    case Text: r.take(size_t(r.varint())); return;
    case Date:
        for (int k = 0; k < 3; ++k) r.varint();
        return;
    case DateTime:
        for (int k = 0; k < 7; ++k) r.varint();
        return;
    default: throw Error("packed row: bad kind");
    }
}

}  // namespace

std::string pack(const Value* values, size_t count) {
    // One bit per column rounded up to whole bytes, so 10 columns take 2; all start as null.
    std::string out((count + 7) / 8, '\0');
    for (size_t i = 0; i < count; ++i) {
        const Value& v = values[i];
        if (v.isNull()) continue;
        out[i / 8] = char(static_cast<unsigned char>(out[i / 8]) | (1u << (i % 8)));
        switch (v.kind()) {
        case Value::Kind::Integer:
            out += char(Integer);
            putSigned(out, v.asInt64());
            break;
        case Value::Kind::Float: {
            out += char(Float);
            const double d = v.asFloat();
            out.append(reinterpret_cast<const char*>(&d), sizeof d);
            break;
        }
        case Value::Kind::Currency:
            out += char(Currency);
            putSigned(out, v.asCurrency().raw());
            break;
        case Value::Kind::Text: {
            out += char(Text);
            const std::string s = v.asString();
            putVarint(out, s.size());
            out += s;
            break;
        }
        case Value::Kind::DateTime: {
            const mk::DateTime d = v.asDateTime();
            // A moment at exactly midnight is stored as Date, which saves its four zero time
            // fields.
            const bool withTime = d.hour || d.minute || d.second || d.msec;
            out += char(withTime ? DateTime : Date);
            for (int f : {d.year, d.month, d.day}) putSigned(out, f);
            if (withTime)
                for (int f : {d.hour, d.minute, d.second, d.msec}) putSigned(out, f);
            break;
        }
        case Value::Kind::Null: break;
        }
    }
    // Packed rows are meant to be kept, so the spare capacity left by appending is given back.
    out.shrink_to_fit();
    return out;
}

void unpack(const std::string& row, size_t count, std::vector<Value>& out) {
    out.resize(count);
    Reader r(row, (count + 7) / 8);
    for (size_t i = 0; i < count; ++i) out[i] = present(row, i) ? readValue(r) : Value();
}

// A null column also gives null. The cost grows with index, so unpack suits reading many columns
// of one row.
Value at(const std::string& row, size_t count, size_t index) {
    if (index >= count || !present(row, index)) return {};
    Reader r(row, (count + 7) / 8);
    // Null columns occupy no bytes after the bitmap and have nothing to skip.
    for (size_t i = 0; i < index; ++i)
        if (present(row, i)) skip(r);
    return readValue(r);
}

}  // namespace mk::packed
