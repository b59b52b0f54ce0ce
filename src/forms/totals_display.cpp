// Which cell of pages 1 and 2 shows which total.
#include "forms/totals_display.h"

#include <iterator>

#include "app/program.h"
#include "forms/pages.h"
#include "report/days.h"
#include "report/totals.h"

namespace rovat {

namespace {

// A slice of exactly this length is what show_total_cells treats as a wide total.
constexpr int total_digits = 8;

// One computed cell: an 8-digit total shows its seven low digits.
struct TotalCell {
    Slice value;
    // Picks the entry where the slice is an array, such as a day or an expense line; single totals
    // use 0.
    int index;
    int row;
    int column;
};

// Turns each table entry into one show_amount call. The digits are read from totals at that
// moment, so compute_totals must have run before.
void show_total_cells(Screen& screen, const ReportTotals& totals, const TotalCell* cells, int count) {
    for (int i = 0; i < count; ++i) {
        const TotalCell& c = cells[i];
        // For an 8-digit total the first digit is skipped and two decimals are assumed: 00012345
        // goes on as 0012345, which reads 123.45. Shorter totals use the length and decimals of
        // their own slice.
        const uint8_t* digits = totals.at(c.value, c.index);
        if (c.value.length == total_digits)
            show_amount(screen, c.row, c.column, digits + 1, total_digits - 1, 2);
        else
            show_amount(screen, c.row, c.column, digits, c.value.length, c.value.decimals);
    }
}

// clang-format off
constexpr TotalCell page1_weekly[] = {
    {.value = total::total_miles,   .index = 0, .row = 11, .column = 73},
    {.value = total::mileage_total, .index = 0, .row = 12, .column = 70},
    {.value = total::line_totals,   .index = 0, .row = 14, .column = 70},  // hotel
    {.value = total::line_totals,   .index = 1, .row = 15, .column = 70},
    {.value = total::line_totals,   .index = 2, .row = 16, .column = 70},
    {.value = total::line_totals,   .index = 3, .row = 17, .column = 70},
    {.value = total::line_totals,   .index = 4, .row = 19, .column = 70},  // air, rail, bus
    {.value = total::line_totals,   .index = 5, .row = 20, .column = 70},
    {.value = total::line_totals,   .index = 6, .row = 21, .column = 70},
    {.value = total::line_totals,   .index = 7, .row = 22, .column = 70},
};

// The line_totals indexes go on from page 1, which ends at 7. Both tables depend on the order in
// which the expense lines are numbered there, so a line moved in that array has to be moved here
// too.
constexpr TotalCell page2_weekly[] = {
    {.value = total::line_totals,          .index = 8,  .row = 5,  .column = 70},  // gasoline
    {.value = total::line_totals,          .index = 9,  .row = 7,  .column = 70},
    {.value = total::line_totals,          .index = 10, .row = 9,  .column = 70},
    {.value = total::line_totals,          .index = 11, .row = 11, .column = 70},
    {.value = total::line_totals,          .index = 12, .row = 12, .column = 70},
    {.value = total::line_totals,          .index = 13, .row = 13, .column = 70},
    {.value = total::total_expenses,       .index = 0,  .row = 15, .column = 70},
    {.value = total::total_advances,       .index = 0,  .row = 19, .column = 70},
    {.value = total::balance_due_company,  .index = 0,  .row = 21, .column = 70},
    {.value = total::balance_due_employee, .index = 0,  .row = 22, .column = 70},
};
// clang-format on

constexpr int visible_slots = 5;

// The five day cells of one row, slot s showing day w + s.
void show_day_cells(Screen& screen, const ReportTotals& totals, DayWindow day_window, Slice value, int row,
                    int base_column) {
    // With a first visible day of 2, slots 0 to 4 show days 2 to 6. The screen columns depend on
    // the slot alone, so changing the window changes the values but not their places.
    const int first = first_visible_day(day_window);
    TotalCell cells[visible_slots];
    for (int s = 0; s < visible_slots; ++s) cells[s] = {value, first + s, row, slot_column(base_column, s)};
    show_total_cells(screen, totals, cells, visible_slots);
}

}  // namespace

// Each page has a fixed table of weekly cells and one row of day cells; only the latter depends on
// the day window.
void show_totals(Screen& screen, const ReportTotals& totals, Page page, DayWindow day_window) {
    switch (page) {
        case Page::one:
            show_total_cells(screen, totals, page1_weekly, static_cast<int>(std::size(page1_weekly)));
            show_day_cells(screen, totals, day_window, total::mileage_amount, 12, 16);
            break;
        case Page::two:
            show_total_cells(screen, totals, page2_weekly, static_cast<int>(std::size(page2_weekly)));
            show_day_cells(screen, totals, day_window, total::daily_totals, 15, 15);
            break;
        case Page::none:
        case Page::three: break;
    }
}

// The order matters, since show_totals reads program.totals and never the record. The totals are
// computed for every page, even one that shows none, so they are current when another page comes
// up. The caller must have set current_page first, because it selects the cells.
void recalculate_totals(Program& program) {
    compute_totals(program.record, program.totals);
    show_totals(program.screen, program.totals, program.state.current_page, program.state.day_window);
}

}  // namespace rovat
