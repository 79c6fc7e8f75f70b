/*
 * Checks mk::DateTime together with the functions that format and parse it. Day numbers and
 * weekdays are tested in two ways: a short table pins known dates, and a walk through the years 1
 * to 9999 compares each day with a calendar kept by the test. The remaining tests cover month
 * lengths, day arithmetic, the clock, fixed and pattern-based output, and parsing with its
 * rejections. A final round trip ties formatting and parsing together. No test depends on the
 * result of another.
 */
#include <gtest/gtest.h>
#include <ctime>

#include "util/DateTime.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace {

using mk::DateTime;

// number counts days from 30/12/1899, which is day 0, so earlier dates have negative numbers.
struct DayCase { int y, m, d; int64_t number; int weekday; };

// Day numbers of the Delphi date type and weekdays (1 = Sunday).
const DayCase kDays[] = {
    {1899, 12, 30, 0, 7},
    {1899, 12, 31, 1, 1},
    {1900, 1, 1, 2, 2},
    {1900, 3, 1, 61, 5},          // 1900 is not a leap year
    {2000, 2, 29, 36585, 3},
    {2017, 1, 1, 42736, 1},
    {2024, 3, 15, 45366, 6},
    {1800, 1, 1, -36522, 4},
    {1, 1, 1, -693593, 2},
    {9999, 12, 31, 2958465, 6},
};

TEST(DateTime, DayNumbersAndWeekdays) {
    for (const auto& c : kDays) {
        // A time of day is passed in to show that it does not influence the day number or the
        // weekday, also for negative numbers. The way back from a number gives midnight, which is
        // why the second date below has no time.
        const DateTime d = DateTime::ofDate(c.y, c.m, c.d, 13, 14, 15);
        EXPECT_EQ(d.dayNumber(), c.number) << mk::formatDate(d);
        EXPECT_EQ(d.dayOfWeek(), c.weekday) << mk::formatDate(d);
        EXPECT_EQ(DateTime::fromDayNumber(c.number), DateTime::ofDate(c.y, c.m, c.d)) << c.number;
    }
}

TEST(DateTime, ConsecutiveDayNumbersAreConsecutiveDates) {
    // Walks the calendar one day at a time with a plain month table and compares.
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    // February has its common-year length here; the leap day is added where the length is used.
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = 1, m = 1, d = 1;
    int weekday = 2;   // 0001-01-01 was a Monday
    // The bounds are the numbers of 01/01/0001 and 31/12/9999, the same as in the last two rows of
    // kDays.
    for (int64_t n = -693593; n <= 2958465; ++n) {
        const DateTime got = DateTime::fromDayNumber(n);
        // A plain comparison with a return at the first mismatch, because a single slip would
        // otherwise be reported again for up to millions of later days.
        if (got.year != y || got.month != m || got.day != d || got.dayNumber() != n || got.dayOfWeek() != weekday) {
            ADD_FAILURE() << "day " << n << ": got " << mk::formatDate(got) << ", expected "
                          << d << "/" << m << "/" << y;
            return;
        }
        // Wraps from 7 (Saturday) to 1 (Sunday): 7 % 7 + 1 = 1.
        weekday = weekday % 7 + 1;
        const int len = lengths[m - 1] + (m == 2 && leap(y) ? 1 : 0);
        // After 31/12 the day becomes 32, so it restarts at 1; the month then becomes 13, restarts
        // at 1 and the year goes up.
        if (++d > len) { d = 1; if (++m > 12) { m = 1; ++y; } }
    }
}

TEST(DateTime, CalendarRules) {
    struct Case { int y, m, days; };
    // Century years are leap years only when divisible by 400, hence 28 days for 1900 and 2100 but
    // 29 for 2000. A month outside 1 to 12 has 0 days.
    const Case cases[] = {
        {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28},
        {2024, 1, 31}, {2024, 4, 30}, {2024, 12, 31}, {2024, 13, 0}, {2024, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTime::daysInMonth(c.y, c.m), c.days) << c.y << "-" << c.m;
    EXPECT_TRUE(DateTime::isValidDate(2024, 2, 29));
    EXPECT_FALSE(DateTime::isValidDate(2023, 2, 29));
    EXPECT_FALSE(DateTime::isValidDate(2024, 4, 31));
    EXPECT_FALSE(DateTime::isValidDate(2024, 1, 0));
    EXPECT_FALSE(DateTime::isValidDate(0, 1, 1));
}

TEST(DateTime, AddDaysKeepsTimeOfDay) {
    const DateTime d = DateTime::ofDate(2024, 2, 28, 10, 20, 30, 400);
    EXPECT_EQ(d.addDays(1), DateTime::ofDate(2024, 2, 29, 10, 20, 30, 400));
    EXPECT_EQ(d.addDays(2), DateTime::ofDate(2024, 3, 1, 10, 20, 30, 400));
    // 28 days back from 28/02 is 31/01, and 31 more is 31/12 of the year before.
    EXPECT_EQ(d.addDays(-59), DateTime::ofDate(2023, 12, 31, 10, 20, 30, 400));
    // The span contains 29/02/2024, so it takes 366 days to reach the same date a year later.
    EXPECT_EQ(d.addDays(366), DateTime::ofDate(2025, 2, 28, 10, 20, 30, 400));
    EXPECT_EQ(d.date(), DateTime::ofDate(2024, 2, 28));
}

TEST(DateTime, NowAndToday) {
    // the computer's local time, between two readings of the system clock
    auto local = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        // tm_year counts from 1900 and tm_mon from 0.
        return DateTime::ofDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    };
    const DateTime before = local(std::time(nullptr));
    const DateTime now = DateTime::now();
    const DateTime after = local(std::time(nullptr));
    EXPECT_TRUE(DateTime::isValidDate(now.year, now.month, now.day));
    // The readings around it have whole seconds only. With its milliseconds kept, a now of
    // 10:00:05.700 would be later than an after of 10:00:05.
    DateTime nowSeconds = now;
    nowSeconds.msec = 0;
    EXPECT_LE(before, nowSeconds);
    EXPECT_LE(nowSeconds, after);
    const DateTime today = DateTime::today();
    EXPECT_EQ(today.hour + today.minute + today.second + today.msec, 0);
    EXPECT_LE(today.dayNumber() - now.dayNumber(), 1);   // allows a midnight in between
    EXPECT_GE(today.dayNumber(), now.dayNumber());
}

TEST(DateTime, Formats) {
    // Each field except the year is below its full width, so a missing leading zero shows up in
    // the expected texts.
    const DateTime d = DateTime::ofDate(2024, 3, 5, 7, 8, 9, 12);
    EXPECT_EQ(mk::formatDate(d), "05/03/2024");
    EXPECT_EQ(mk::formatDateTime(d), "05/03/2024 07:08:09");
    EXPECT_EQ(mk::formatDate(DateTime{}), "");
    EXPECT_EQ(mk::formatDateTime(DateTime{}), "");
    EXPECT_EQ(mk::formatDate(DateTime::ofDate(987, 1, 2)), "02/01/0987");

    struct Case { const char* pattern; const char* text; };
    // In a pattern mm is the month and nn the minutes, yy is the last two digits of the year, and
    // upper or lower case makes no difference.
    const Case cases[] = {
        {"ddmmyyyy", "05032024"},
        {"yyyymmdd", "20240305"},
        {"yymm", "2403"},
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 07:08:09"},
        {"hhnnss", "070809"},
        {"DDMMYYYY", "05032024"},
        {"dd/mm/yy zzz", "05/03/24 012"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mk::formatDateCompact(d, c.pattern), c.text) << c.pattern;
}

TEST(DateTime, ParsesDatesAndOptionalTime) {
    struct Case { const char* text; DateTime expected; };
    const Case good[] = {
        {"15/03/2024", DateTime::ofDate(2024, 3, 15)},
        {"29/02/2024", DateTime::ofDate(2024, 2, 29)},
        {"1/3/2024", DateTime::ofDate(2024, 3, 1)},
        {" 31/12/1999 ", DateTime::ofDate(1999, 12, 31)},
        {"15/03/2024 08:30", DateTime::ofDate(2024, 3, 15, 8, 30, 0)},
        {"15/03/2024 23:59:58", DateTime::ofDate(2024, 3, 15, 23, 59, 58)},
        {"15/03/2024 0:00:00", DateTime::ofDate(2024, 3, 15)},
    };
    for (const auto& c : good) EXPECT_EQ(mk::parseDate(c.text), c.expected) << c.text;

    // The year needs exactly four digits, a time needs at least hours and minutes, and nothing may
    // follow the parsed part.
    const char* bad[] = {"", "abc", "31/02/2024", "29/02/2023", "00/01/2024", "15/13/2024", "15/03/24",
                         "15-03-2024", "15/03/20245", "115/03/2024", "15/03/2024x", "15/03/2024 24:00",
                         "15/03/2024 10:60", "15/03/2024 10", "15/03/2024 10:00:61", "15/03/2024 10:00:00 x"};
    for (const char* t : bad) EXPECT_THROW(mk::parseDate(t), mk::ConversionError) << t;

    try {
        mk::parseDate("31/02/2024");
        FAIL();
    } catch (const mk::ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), mk::W("'31/02/2024' não é uma data válida."));
    }
}

TEST(DateTime, FormatAndParseRoundTrip) {
    // The step of 37 days is longer than a month, so the samples spread over different days and
    // months from 1998 to 2031. The dates are at midnight, as formatDate writes no time that
    // parseDate could bring back.
    for (int64_t n = 36000; n < 48000; n += 37) {
        const DateTime d = DateTime::fromDayNumber(n);
        EXPECT_EQ(mk::parseDate(mk::formatDate(d)), d);
    }
}

}  // namespace
