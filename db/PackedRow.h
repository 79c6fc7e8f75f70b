#pragma once
// A row of values kept as bytes: a bitmap of the values that are not null, then each of those as
// its kind and its contents (integers, currency and dates as variable-length numbers, texts with
// their length). A subscriber row takes a few hundred bytes instead of several kilobytes of Value
// objects.
#include <cstddef>
#include <string>
#include <vector>
#include "db/Value.h"

namespace mk::packed {

std::string pack(const Value* values, size_t count);
inline std::string pack(const std::vector<Value>& values) { return pack(values.data(), values.size()); }

// All the values of a row of `count` columns (out is resized to count).
void unpack(const std::string& row, size_t count, std::vector<Value>& out);

// One value of a row of `count` columns; null when index is out of range.
Value at(const std::string& row, size_t count, size_t index);

}  // namespace mk::packed
