// Page 1: header, day/date row, itinerary, miles and rate, eight expense rows.
#include <array>

#include "forms/help.h"
#include "forms/page_table.h"

namespace rovat {

namespace {
using namespace table_build;

// Four header fields, three rows of five days, the rate, five miles fields and eight expense rows
// of five: 4 + 15 + 1 + 5 + 40 = 65.
constexpr int page1_count = 65;

// Positions in this table are what the links refer to, so inserting a field means renumbering the
// calls below and the vertical links.
constexpr std::array<PageField, page1_count> build_page1() {
    std::array<PageField, page1_count> a{};
    PageField* t = a.data();
    using enum FieldFormat;
    put(t, 0, {.slice = field::employee_name, .row = 3, .column = 8, .help_id = help_employee_name, .format = text});
    put(t, 1, {.slice = field::location, .row = 3, .column = 49, .help_id = help_location, .format = text});
    put(t, 2,
        {.slice = field::week_ending_date,
         .row = 3,
         .column = 70,
         .help_id = help_week_ending_date,
         .format = date,
         .follow_up = true});
    put(t, 3, {.slice = field::trip_purpose, .row = 4, .column = 19, .help_id = help_trip_purpose, .format = text});
    // Takes positions 4 to 8, one per day; the next block therefore starts at 9.
    put_days(t, 4,
             {.slice = field::day_of_month, .row = 6, .column = 20, .help_id = help_day_of_month, .format = digits});
    put_days(t, 9, {.slice = field::itinerary_from, .row = 8, .column = 15, .help_id = help_itinerary, .format = text});
    put_days(t, 14, {.slice = field::itinerary_to, .row = 9, .column = 15, .help_id = help_itinerary, .format = text});
    // The rate comes before the miles in visiting order although it sits below them.
    put(t, 19,
        {.slice = field::mileage_rate,
         .row = 12,
         .column = 8,
         .help_id = help_rate,
         .format = rate,
         .follow_up = true});
    put_days(
        t, 20,
        {.slice = field::allowable_miles, .row = 11, .column = 18, .help_id = help_allowable_miles, .format = miles});
    // The three arrays are read with the same index and must keep the same order. Screen row 18 is
    // skipped between dinner and air fare.
    constexpr Slice expenses[8] = {field::hotel,        field::breakfast, field::lunch,      field::dinner,
                                   field::air_rail_bus, field::cab_limo,  field::rental_car, field::parking_tolls};
    constexpr uint8_t rows[8] = {14, 15, 16, 17, 19, 20, 21, 22};
    constexpr uint8_t helps[8] = {help_hotel,        help_breakfast, help_lunch,      help_dinner,
                                  help_air_rail_bus, help_cab_limo,  help_rental_car, help_parking_tolls};
    for (int line = 0; line < 8; ++line)
        put_days(t, 25 + 5 * line,
                 {.slice = expenses[line], .row = rows[line], .column = 16, .help_id = helps[line], .format = amount});

    link_in_order(t, page1_count);
    // Up and Down stay in the visible column; the bottom row wraps to the name.
    vertical(t[0], 60, 3);
    // The arguments after the field are its Up and Down targets: 64 is the last day of the bottom
    // row, 3 the trip purpose.
    vertical(t[1], 64, 3);
    vertical(t[2], 64, 3);
    vertical(t[3], 0, 4);
    // For j = 2, Down runs 6, 11, 16, 22, 27, then in steps of five to 62, and from there to the
    // name at 0.
    for (int j = 0; j < 5; ++j) {
        vertical(t[4 + j], 3, 9 + j);
        vertical(t[9 + j], 4 + j, 14 + j);
        vertical(t[14 + j], 9 + j, 20 + j);
        vertical(t[20 + j], 14 + j, 25 + j);  // over the rate, both ways
        vertical(t[60 + j], 55 + j, 0);
    }
    // No vertical link set here leads to the rate, but it has its own ways out: Up to the first
    // miles field, Down to the first hotel field.
    vertical(t[19], 20, 25);
    // Stops before 60 because p + 5 would pass the end of the table; the loop above links that
    // bottom row.
    for (int p = 25; p < 60; ++p) vertical(t[p], p - 5, p + 5);
    return a;
}

// Built at compile time with static storage, so the pointer page1_table keeps to it stays valid.
constexpr std::array<PageField, page1_count> page1_fields = build_page1();
}  // namespace

const PageTable page1_table{Page::one, page1_count, page1_fields.data()};

}  // namespace rovat
