// Calendar dates of the week-ending date, for exports and summaries: the
// stored six digits read as MMDDYY (else YYMMDD), a two-digit year 00-69 as
// 2000-2069 and 70-99 as 1970-1999.
#pragma once
#include <cstdint>

namespace rovat {

struct CalendarDate {
    int year;
    int month;  // 1 to 12
    int day;  // 1 to the month's length
};

// The six stored digits as a date: MMDDYY when that is a valid date, else
// YYMMDD when that is; false when neither is. A byte that is no digit
// counts as 0, as everywhere digits are read.
bool date_from_digits(const uint8_t* digits6, CalendarDate& date);

// The date days later (earlier when negative).
CalendarDate add_days(CalendarDate date, int days);
// 0 for Sunday to 6 for Saturday, as the record's weekday arrays.
int weekday(CalendarDate date);
// The date of weekday d (0 Sunday) among the seven days that end on date.
CalendarDate day_of_week_ending(CalendarDate date, int d);

// The ISO 8601 week: its year (which may differ from the date's) and number.
struct IsoWeek {
    int year;
    int week;  // 1 to 53
};
IsoWeek iso_week(CalendarDate date);

inline constexpr int iso_date_length = 10;
// "2026-12-19"; writes iso_date_length characters, no terminator.
void format_iso_date(CalendarDate date, char* out);

}  // namespace rovat
