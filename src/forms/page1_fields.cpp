// Page 1: header, day/date row, itinerary, miles and rate, eight expense rows.
#include <array>

#include "forms/page_table.h"

namespace rovat {

namespace {
using namespace table_build;

constexpr int page1_count = 65;

constexpr std::array<PageField, page1_count> build_page1() {
    std::array<PageField, page1_count> a{};
    PageField* t = a.data();
    put(t, 0, field::employee_name, 0, false, 3, 8, 11, 'a');
    put(t, 1, field::location, 0, false, 3, 49, 12, 'a');
    put(t, 2, field::week_ending_date, 0, false, 3, 70, 13, 'n', true);
    put(t, 3, field::trip_purpose, 0, false, 4, 19, 14, 'a');
    put_days(t, 4, field::day_of_month, 6, 20, 15, 'n');
    put_days(t, 9, field::itinerary_from, 8, 15, 20, 'a');
    put_days(t, 14, field::itinerary_to, 9, 15, 20, 'a');
    // The rate comes before the miles in visiting order although it sits below them.
    put(t, 19, field::mileage_rate, 0, false, 12, 8, 88, 'n', true);
    put_days(t, 20, field::allowable_miles, 11, 18, 30, 'n');
    constexpr Slice expenses[8] = {field::hotel,        field::breakfast, field::lunch,      field::dinner,
                                   field::air_rail_bus, field::cab_limo,  field::rental_car, field::parking_tolls};
    constexpr int rows[8] = {14, 15, 16, 17, 19, 20, 21, 22};
    constexpr int helps[8] = {40, 50, 51, 52, 53, 54, 55, 56};
    for (int line = 0; line < 8; ++line) put_days(t, 25 + 5 * line, expenses[line], rows[line], 16, helps[line], 'n');

    link_in_order(t, page1_count);
    // Up and Down stay in the visible column; the bottom row wraps to the name.
    vertical(t[0], 60, 3);
    vertical(t[1], 64, 3);
    vertical(t[2], 64, 3);
    vertical(t[3], 0, 4);
    for (int j = 0; j < 5; ++j) {
        vertical(t[4 + j], 3, 9 + j);
        vertical(t[9 + j], 4 + j, 14 + j);
        vertical(t[14 + j], 9 + j, 20 + j);
        vertical(t[20 + j], 14 + j, 25 + j);  // over the rate, both ways
        vertical(t[60 + j], 55 + j, 0);
    }
    vertical(t[19], 20, 25);
    for (int p = 25; p < 60; ++p) vertical(t[p], p - 5, p + 5);
    return a;
}

constexpr std::array<PageField, page1_count> page1_fields = build_page1();
}  // namespace

const PageTable page1_table{1, page1_count, page1_fields.data()};

}  // namespace rovat
