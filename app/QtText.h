#pragma once
// Text at the Qt boundary: the program works in Windows-1252 std::string, Qt in QString.
#include <QString>
#include <string>

namespace mk::app {

QString toQ(const std::string& w1252);
std::string fromQ(const QString& text);
// Message text: a single '\r' (or "\r\n") separates lines; shown as line breaks.
QString messageToQ(const std::string& w1252);
// Source literal (UTF-8) as QString.
inline QString u8(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace mk::app
