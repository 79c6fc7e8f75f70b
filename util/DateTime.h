#pragma once
// Civil date and time of the program (local time, no time zone), to the millisecond.
#include <cstdint>
#include <string>

namespace mk {

struct DateTime {
    int year = 0, month = 0, day = 0;          // year 0 = empty (null) value
    int hour = 0, minute = 0, second = 0, msec = 0;

    bool isNull() const { return year == 0; }
    static DateTime now();                     // computer's local date and time
    static DateTime today();                   // now() at 00:00:00
    static DateTime ofDate(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0, int ms = 0);

    DateTime date() const;                     // same day at 00:00:00.000
    int64_t dayNumber() const;                 // days since 1899-12-30 (Delphi day 0)
    static DateTime fromDayNumber(int64_t days);
    DateTime addDays(int64_t days) const;
    int dayOfWeek() const;                     // 1 = Sunday ... 7 = Saturday
    static bool isValidDate(int y, int m, int d);
    static int daysInMonth(int y, int m);

    auto operator<=>(const DateTime&) const = default;
    bool operator==(const DateTime&) const = default;
};

// Texts in the forced regional format.
std::string formatDate(const DateTime& d);          // "dd/mm/yyyy"; empty for a null value
std::string formatDateTime(const DateTime& d);      // "dd/mm/yyyy hh:mm:ss"
std::string formatDateCompact(const DateTime& d, const std::string& pattern); // "ddmmyyyy", "yyyymmdd", "yymm" ...
// Parses "dd/mm/yyyy" (optionally followed by " hh:mm[:ss]"); throws mk::ConversionError when invalid.
DateTime parseDate(const std::string& text);

}  // namespace mk
