/*
 * Converts text between the program's Windows-1252 strings and QString.
 */
#include "app/QtText.h"

#include "util/Text.h"

namespace mk::app {

QString toQ(const std::string& w1252) {
    return QString::fromStdString(mk::win1252ToUtf8(w1252));
}

std::string fromQ(const QString& text) {
    return mk::utf8ToWin1252(text.toStdString());
}

QString messageToQ(const std::string& w1252) {
    QString s = toQ(w1252);
    // Pairs go first; otherwise "a\r\nb" would become two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

}  // namespace mk::app
