#pragma once
// Windows-1252 text helpers and the conversion at the UTF-8 boundary (Qt, terminal).
#include <string>
#include <string_view>
#include <vector>

namespace mk {

std::string win1252ToUtf8(std::string_view s);     // exact mapping, 0x80-0x9F included
std::string utf8ToWin1252(std::string_view s);     // characters outside Windows-1252 become '?'

std::string upperCase(std::string_view s);         // Windows-1252 aware (é -> É)
std::string lowerCase(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);   // Windows-1252 aware
std::string trim(std::string_view s);            // removes spaces, tabs, CR and LF at both ends
std::string trimRight(std::string_view s);
std::vector<std::string> split(std::string_view s, char sep);  // "a;;b" -> a, "", b; "" -> one empty part

}  // namespace mk

namespace mk {
// Source files are UTF-8; W("Confirmação") gives the Windows-1252 bytes the program works with.
inline std::string W(std::string_view utf8) { return utf8ToWin1252(utf8); }
}  // namespace mk
