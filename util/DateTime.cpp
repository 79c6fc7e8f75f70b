/*
 * Converts civil dates to and from running day counts, reads the local clock, and parses and
 * prints dates in day/month/year order. addDays and dayOfWeek go through dayNumber, which moves
 * the origin of the count from 1970-01-01 to 1899-12-30. A year of 0 marks an empty value, which
 * the formatting functions turn into an empty text and parseDate never returns. ofDate stores its
 * fields unchecked, so values from outside need isValidDate first, as parseDate does.
 */
#include "util/DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last, where it shifts no other month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days. 1970-01-01 becomes year 1969 with era 4, yoe 369, doy
    // 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March = 0, so 10 and 11 are January and February, which fall in the next
    // civil year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kDelphiEpoch = -25569;

std::string pad(int v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1..maxDigits digits at pos; -1 when none.
int readNumber(const std::string& s, size_t& pos, size_t maxDigits) {
    size_t start = pos;
    int v = 0;
    while (pos < s.size() && isDigit(s[pos]) && pos - start < maxDigits) v = v * 10 + (s[pos++] - '0');
    if (pos == start) return -1;
    // A longer run is refused rather than split: with maxDigits 2, "123" gives -1, not 12 with a 3
    // left over.
    if (pos < s.size() && isDigit(s[pos])) return -1;   // too many digits
    return v;
}

}  // namespace

DateTime DateTime::now() {
    const auto tp = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    return ofDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms < 0 ? ms + 1000 : ms));
}

DateTime DateTime::today() { return now().date(); }

DateTime DateTime::ofDate(int y, int m, int d, int hh, int mi, int ss, int ms) {
    DateTime r;
    r.year = y; r.month = m; r.day = d;
    r.hour = hh; r.minute = mi; r.second = ss; r.msec = ms;
    return r;
}

DateTime DateTime::date() const { return ofDate(year, month, day); }

// Subtracting the negative epoch adds 25569, which is therefore the day number of 1970-01-01.
int64_t DateTime::dayNumber() const { return daysFromCivil(year, month, day) - kDelphiEpoch; }

DateTime DateTime::fromDayNumber(int64_t days) {
    DateTime r;
    civilFromDays(days + kDelphiEpoch, r.year, r.month, r.day);
    return r;
}

DateTime DateTime::addDays(int64_t days) const {
    // The day count carries over month and year ends: 31/12/2023 plus 1 gives 01/01/2024. The time
    // of day is copied back afterwards.
    DateTime r = fromDayNumber(dayNumber() + days);
    r.hour = hour; r.minute = minute; r.second = second; r.msec = msec;
    return r;
}

int DateTime::dayOfWeek() const {
    // Day 0 (1899-12-30) was a Saturday.
    int64_t w = (dayNumber() + 6) % 7;
    // The remainder takes the sign of the dividend, so dates before 1899-12-24 can come out
    // negative.
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

int DateTime::daysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool DateTime::isValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

std::string formatDate(const DateTime& d) {
    if (d.isNull()) return {};
    return pad(d.day, 2) + "/" + pad(d.month, 2) + "/" + pad(d.year, 4);
}

std::string formatDateTime(const DateTime& d) {
    if (d.isNull()) return {};
    return formatDate(d) + " " + pad(d.hour, 2) + ":" + pad(d.minute, 2) + ":" + pad(d.second, 2);
}

std::string formatDateCompact(const DateTime& d, const std::string& pattern) {
    if (d.isNull()) return {};
    std::string out;
    // Tokens match in either case, but other characters are copied from pattern itself, which
    // relies on lowerCase keeping positions.
    const std::string p = lowerCase(pattern);
    size_t i = 0;
    while (i < p.size()) {
        auto at = [&](const char* tok) { return p.compare(i, std::char_traits<char>::length(tok), tok) == 0; };
        // yyyy must be tried before yy, or it would print the two-digit year twice. mm is the
        // month and nn the minute; "yymm" in March 2024 gives 2403.
        if (at("yyyy")) { out += pad(d.year, 4); i += 4; }
        else if (at("yy")) { out += pad(d.year % 100, 2); i += 2; }
        else if (at("mm")) { out += pad(d.month, 2); i += 2; }
        else if (at("dd")) { out += pad(d.day, 2); i += 2; }
        else if (at("hh")) { out += pad(d.hour, 2); i += 2; }
        else if (at("nn")) { out += pad(d.minute, 2); i += 2; }
        else if (at("ss")) { out += pad(d.second, 2); i += 2; }
        else if (at("zzz")) { out += pad(d.msec, 3); i += 3; }
        else { out += pattern[i]; ++i; }
    }
    return out;
}

DateTime parseDate(const std::string& text) {
    const std::string t = trim(text);
    size_t pos = 0;
    const int day = readNumber(t, pos, 2);
    bool ok = day >= 0 && pos < t.size() && t[pos] == '/';
    int month = -1, year = -1;
    if (ok) { ++pos; month = readNumber(t, pos, 2); ok = month >= 0 && pos < t.size() && t[pos] == '/'; }
    if (ok) {
        ++pos;
        const size_t start = pos;
        year = readNumber(t, pos, 4);
        // The year needs all four digits, so 01/02/24 is refused instead of being read as year 24;
        // day and month may have one digit.
        ok = year >= 0 && pos - start == 4;
    }
    ok = ok && DateTime::isValidDate(year, month, day);
    if (!ok || pos == t.size()) {
        if (!ok) throw ConversionError("'" + text + "'" + W(" não é uma data válida."));
        return DateTime::ofDate(year, month, day);
    }
    // Optional time part: " hh:mm" or " hh:mm:ss".
    int hh = -1, mi = -1, ss = 0;
    size_t p = pos;
    bool timeOk = false;
    // Anything other than a blank after the date leaves timeOk false. Hours and minutes are then
    // required, while seconds stay 0 when absent.
    if (t[p] == ' ') {
        while (p < t.size() && t[p] == ' ') ++p;
        hh = readNumber(t, p, 2);
        if (hh >= 0 && p < t.size() && t[p] == ':') {
            ++p;
            mi = readNumber(t, p, 2);
            timeOk = mi >= 0;
            if (timeOk && p < t.size() && t[p] == ':') {
                ++p;
                ss = readNumber(t, p, 2);
                timeOk = ss >= 0;
            }
            timeOk = timeOk && p == t.size() && hh <= 23 && mi <= 59 && ss <= 59;
        }
    }
    if (!timeOk) throw ConversionError("'" + text + "'" + W(" não é uma data e hora válida."));
    return DateTime::ofDate(year, month, day, hh, mi, ss);
}

}  // namespace mk
