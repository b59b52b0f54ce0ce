// Civil-calendar arithmetic through a day count from 1970-01-01, in the
// proleptic Gregorian calendar.
#include "report/dates.h"

namespace rovat {

namespace {

constexpr int months_per_year = 12;
constexpr int days_per_week = 7;
// The Gregorian calendar repeats every 400 years, which hold 146097 days;
// 719468 days run from 0000-03-01 to 1970-01-01.
constexpr int era_years = 400, century_years = 100;
constexpr long era_days = 146097, days_to_1970 = 719468;

bool is_leap(int year) { return (year % 4 == 0 && year % century_years != 0) || year % era_years == 0; }

int month_length(int year, int month) {
    static constexpr int lengths[months_per_year] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
}

// A byte that is no digit counts as 0, as in all the digit arithmetic.
int digit_value(uint8_t byte) { return byte >= '0' && byte <= '9' ? byte - '0' : 0; }
// The year of two digits by the century rule: 70 to 99 are 1970 to 1999,
// 00 to 69 are 2000 to 2069.
constexpr int century_pivot = 70, this_century = 2000, last_century = 1900;
constexpr int full_year(int two_digits) {
    return (two_digits < century_pivot ? this_century : last_century) + two_digits;
}

int two_digits(const uint8_t* p) { return digit_value(p[0]) * 10 + digit_value(p[1]); }

// Days since 1970-01-01 (H. Hinnant's days_from_civil).
long days_from_civil(CalendarDate date) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its very end, where it shifts no other month.
    const int y = date.month <= 2 ? date.year - 1 : date.year;
    // Division truncates toward zero, so a negative year is first lowered by 399 to round down to
    // its era.
    const long era = (y >= 0 ? y : y - (era_years - 1)) / era_years;
    const long year_of_era = y - era * 400;
    // With March as month 0, (153 * m + 2) / 5 gives the days before month m: for May, m is 2 and
    // 308 / 5 is 61, the 31 of March plus the 30 of April.
    const long day_of_year = (153L * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * era_days + day_of_era - days_to_1970;
}

CalendarDate civil_from_days(long days) {
    days += days_to_1970;
    const long era = (days >= 0 ? days : days - (era_days - 1)) / era_days;
    const long day_of_era = days - era * 146097;
    // The leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100
    // + 4 - 1 is 145999, which gives year 399; without the last term 146000 would give 400.
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months again run from March as 0: day 306 gives mp 10, which is January, and the year below
    // goes up by one.
    const long mp = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// Fills from the right with leading zeros; digits beyond width are dropped, and value must not be
// negative.
void put_number(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

// The month is tested first because month_length uses it as an array index.
bool is_valid_date(int year, int month, int day) {
    return month >= 1 && month <= months_per_year && day >= 1 && day <= month_length(year, month);
}

}  // namespace

// The first reading wins when both are valid: 010203 is January 2, 2003. In 261219 month 26 fails,
// so it becomes 2026-12-19. On false, date is left untouched.
bool date_from_digits(const uint8_t* digits6, CalendarDate& date) {
    const int a = two_digits(digits6), b = two_digits(digits6 + 2), c = two_digits(digits6 + 4);
    if (is_valid_date(full_year(c), a, b)) {
        date = {full_year(c), a, b};
        return true;
    }
    if (is_valid_date(full_year(a), b, c)) {
        date = {full_year(a), b, c};
        return true;
    }
    return false;
}

CalendarDate add_days(CalendarDate date, int days) { return civil_from_days(days_from_civil(date) + days); }

int weekday(CalendarDate date) {
    // 1970-01-01 was a Thursday.
    const long d = (days_from_civil(date) + 4) % days_per_week;
    // The remainder is negative for days before 1969-12-28: 1969-12-27 is day -5, giving -1 and
    // then 6, Saturday.
    return static_cast<int>(d < 0 ? d + days_per_week : d);
}

CalendarDate day_of_week_ending(CalendarDate date, int d) {
    // Adding a week keeps the difference from going negative for d from 0 to 6: from a Wednesday
    // (3) back to Friday (5) is 5 days.
    const int back = (weekday(date) - d + days_per_week) % days_per_week;
    return add_days(date, -back);
}

IsoWeek iso_week(CalendarDate date) {
    // The week belongs to the year of its Thursday.
    const int monday_based = (weekday(date) + 6) % 7;
    // Monday is 0 here, so Thursday is 3. For Friday 2027-01-01 this steps back to 2026-12-31, day
    // 364 of its year counted from 0, hence week 53 of 2026.
    const CalendarDate thursday = add_days(date, 3 - monday_based);
    const long first = days_from_civil({thursday.year, 1, 1});
    return {thursday.year, static_cast<int>((days_from_civil(thursday) - first) / days_per_week + 1)};
}

void format_iso_date(CalendarDate date, char* out) {
    // YYYY-MM-DD
    char* p = out;
    put_number(p, date.year, 4);
    p += 4;
    *p++ = '-';
    put_number(p, date.month, 2);
    p += 2;
    *p++ = '-';
    put_number(p, date.day, 2);
}

}  // namespace rovat
