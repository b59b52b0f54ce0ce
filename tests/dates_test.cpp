// The week-ending date read as a calendar date: the two orders it is typed
// in, the century rule, the calendar's months and leap years, the ISO week.
#include <gtest/gtest.h>

#include <string>

#include "report/dates.h"

namespace rovat {
namespace {

std::string iso(CalendarDate date) {
    char text[iso_date_length];
    format_iso_date(date, text);
    return std::string(text, sizeof text);
}

// The stored digits and the date they stand for ("" for none).
struct DigitsCase {
    const char* digits;
    const char* date;
};

TEST(WeekEndingDates, SixDigitsReadAsMonthDayYearElseYearMonthDay) {
    const DigitsCase cases[] = {
        {"121926", "2026-12-19"},  // MMDDYY
        {"261219", "2026-12-19"},  // no month 26: YYMMDD
        {"010170", "1970-01-01"}, {"123169", "2069-12-31"},  // the century's edges
        {"123199", "1999-12-31"}, {"010100", "2000-01-01"}, {"101112", "2012-10-11"},  // valid both ways: MMDDYY wins
        {"022924", "2024-02-29"}, {"022900", "2000-02-29"},  // leap years, 2000 by the 400 rule
        {"022925", ""},           {"022970", ""},  // 1970 is no leap year
        {"043026", "2026-04-30"}, {"043126", ""},           {"000000", ""},
        {"130026", ""},           {"12 926", "2026-12-09"},  // a byte that is no digit counts as 0
        {"1219x6", "2006-12-19"}, {"991232", ""},  // neither reading
    };
    for (const DigitsCase& c : cases) {
        SCOPED_TRACE(c.digits);
        CalendarDate date{};
        const bool valid = date_from_digits(reinterpret_cast<const uint8_t*>(c.digits), date);
        EXPECT_EQ(valid ? iso(date) : "", c.date);
    }
}

struct WeekCase {
    CalendarDate date;
    int weekday;
    int iso_year, iso_week;
    const char* sunday;  // the first of the seven days that end on date
};

TEST(WeekEndingDates, WeekdaysIsoWeeksAndTheDaysOfTheWeek) {
    const WeekCase cases[] = {
        {{2026, 12, 19}, 6, 2026, 51, "2026-12-13"},
        {{2027, 1, 2}, 6, 2026, 53, "2026-12-27"},  // 2026 has 53 ISO weeks
        {{2021, 1, 2}, 6, 2020, 53, "2020-12-27"},
        {{2024, 12, 28}, 6, 2024, 52, "2024-12-22"},
        {{2025, 1, 4}, 6, 2025, 1, "2024-12-29"},  // week 1 holds the year's first Thursday
        {{2024, 12, 30}, 1, 2025, 1, "2024-12-29"},
        {{1970, 1, 1}, 4, 1970, 1, "1969-12-28"},
        {{2024, 3, 2}, 6, 2024, 9, "2024-02-25"},  // across a leap day
        {{2026, 12, 16}, 3, 2026, 51, "2026-12-13"},  // a week that ends on a Wednesday
    };
    for (const WeekCase& c : cases) {
        SCOPED_TRACE(iso(c.date));
        EXPECT_EQ(weekday(c.date), c.weekday);
        const IsoWeek week = iso_week(c.date);
        EXPECT_EQ(week.year, c.iso_year);
        EXPECT_EQ(week.week, c.iso_week);
        EXPECT_EQ(iso(day_of_week_ending(c.date, 0)), c.sunday);
        EXPECT_EQ(iso(day_of_week_ending(c.date, c.weekday)), iso(c.date));
    }
    // Ending on a Wednesday, Thursday to Saturday are those of the week before.
    EXPECT_EQ(iso(day_of_week_ending({2026, 12, 16}, 4)), "2026-12-10");
    EXPECT_EQ(iso(add_days({2024, 2, 28}, 2)), "2024-03-01");
    EXPECT_EQ(iso(add_days({2026, 1, 1}, -1)), "2025-12-31");
}

}  // namespace
}  // namespace rovat
