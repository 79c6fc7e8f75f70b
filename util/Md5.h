#pragma once
#include <string>
#include <string_view>

namespace mk {
// 32-character upper-case hexadecimal MD5 of the bytes (OpenSSL EVP).
std::string md5Hex(std::string_view bytes);
}
