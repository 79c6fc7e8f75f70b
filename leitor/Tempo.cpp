#include "leitor/Tempo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "util/Text.h"

namespace mk::leitor {

namespace {

DateTime deDiasESegundos(int64_t dias, long segundos) {
    dias += segundos / 86400;
    segundos %= 86400;
    const DateTime d = DateTime::fromDayNumber(dias);
    return DateTime::ofDate(d.year, d.month, d.day, int(segundos / 3600), int(segundos / 60 % 60), int(segundos % 60));
}

bool noIntervalo(int64_t dias) {
    return dias >= DateTime::ofDate(100, 1, 1).dayNumber() && dias <= DateTime::ofDate(9999, 12, 31).dayNumber();
}

}  // namespace

bool dataSerial(double serial, bool data1904, DateTime& d) {
    if (!std::isfinite(serial) || serial < 0 || serial > 3e6) return false;
    int64_t dias = int64_t(std::floor(serial));
    const long segundos = std::lround((serial - double(dias)) * 86400.0);
    if (data1904) dias += 1462;
    else if (dias > 0 && dias < 61) dias += 1;   // before the 29/02/1900 that never was
    if (!noIntervalo(dias + segundos / 86400)) return false;
    d = deDiasESegundos(dias, segundos);
    return true;
}

bool dataIso(const std::string& t, DateTime& d) {
    int y = 0, m = 0, dd = 0, hh = 0, mi = 0, n = 0;
    double ss = 0;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &m, &dd, &n) != 3 || n != 10) return false;
    if (t.size() > 10) {
        int k = 0;
        if (t[10] != 'T' || std::sscanf(t.c_str() + 11, "%2d:%2d:%lf%n", &hh, &mi, &ss, &k) != 3) return false;
        const std::string resto = t.substr(11 + size_t(k));
        if (!resto.empty() && resto != "Z" && !(resto.size() == 6 && (resto[0] == '+' || resto[0] == '-')))
            return false;
    }
    if (y < 100 || y > 9999 || !DateTime::isValidDate(y, m, dd) || hh < 0 || hh > 23 || mi < 0 || mi > 59 || !(ss >= 0) ||
        ss >= 60)
        return false;
    const long segundos = hh * 3600L + mi * 60L + std::lround(ss);
    d = deDiasESegundos(DateTime::ofDate(y, m, dd).dayNumber(), segundos);
    return true;
}

bool duracaoIso(const std::string& t, DateTime& d) {
    // P[nD]T[nH][nM][n[.f]S]
    size_t i = 0;
    if (i < t.size() && t[i] == '-') return false;
    if (i >= t.size() || t[i++] != 'P') return false;
    double total = 0;
    bool emTempo = false, algum = false;
    while (i < t.size()) {
        if (t[i] == 'T') {
            emTempo = true;
            ++i;
            continue;
        }
        char* fim = nullptr;
        const double v = std::strtod(t.c_str() + i, &fim);
        const size_t usado = size_t(fim - (t.c_str() + i));
        if (usado == 0 || i + usado >= t.size() || !(v >= 0) || v > 1e9) return false;
        i += usado;
        const char u = t[i++];
        if (u == 'D' && !emTempo) total += v * 86400;
        else if (u == 'H' && emTempo) total += v * 3600;
        else if (u == 'M' && emTempo) total += v * 60;
        else if (u == 'S' && emTempo) total += v;
        else return false;
        algum = true;
    }
    if (!algum || total > 1e11) return false;
    const long long s = std::llround(total);
    if (!noIntervalo(s / 86400)) return false;
    d = deDiasESegundos(s / 86400, long(s % 86400));
    return true;
}

std::string textoCelula(const std::string& utf8, bool escapesOoxml) {
    if (!escapesOoxml || utf8.find("_x") == std::string::npos) return utf8ToWin1252(utf8);
    std::string s;
    s.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '_' && i + 6 < utf8.size() && utf8[i + 1] == 'x' && utf8[i + 6] == '_') {
            unsigned v = 0;
            bool hex = true;
            for (size_t k = i + 2; k < i + 6; ++k) {
                const char c = utf8[k];
                v <<= 4;
                if (c >= '0' && c <= '9') v |= unsigned(c - '0');
                else if (c >= 'a' && c <= 'f') v |= unsigned(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F') v |= unsigned(c - 'A' + 10);
                else hex = false;
            }
            if (hex) {
                // the code point back to UTF-8 (it is converted with the rest below)
                if (v < 0x80) {
                    s += char(v);
                } else if (v < 0x800) {
                    s += char(0xC0 | (v >> 6));
                    s += char(0x80 | (v & 0x3F));
                } else {
                    s += char(0xE0 | (v >> 12));
                    s += char(0x80 | ((v >> 6) & 0x3F));
                    s += char(0x80 | (v & 0x3F));
                }
                i += 6;
                continue;
            }
        }
        s += utf8[i];
    }
    return utf8ToWin1252(s);
}

}  // namespace mk::leitor
