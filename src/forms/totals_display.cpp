// Which cell of pages 1 and 2 shows which total.
#include "forms/totals_display.h"

#include <iterator>

#include "app/program.h"
#include "forms/pages.h"
#include "report/days.h"
#include "report/totals.h"

namespace rovat {

namespace {

constexpr int total_digits = 8;

// One computed cell: an 8-digit total shows its seven low digits.
struct TotalCell {
    Slice value;
    int index;
    int row;
    int column;
};

void show_total_cells(Screen& screen, const ReportTotals& totals, const TotalCell* cells, int count) {
    for (int i = 0; i < count; ++i) {
        const TotalCell& c = cells[i];
        const uint8_t* digits = totals.at(c.value, c.index);
        if (c.value.length == total_digits)
            show_amount(screen, c.row, c.column, digits + 1, total_digits - 1, 2);
        else
            show_amount(screen, c.row, c.column, digits, c.value.length, c.value.decimals);
    }
}

constexpr TotalCell page1_weekly[] = {
    {total::total_miles, 0, 11, 73}, {total::mileage_total, 0, 12, 70}, {total::line_totals, 0, 14, 70},
    {total::line_totals, 1, 15, 70}, {total::line_totals, 2, 16, 70},   {total::line_totals, 3, 17, 70},
    {total::line_totals, 4, 19, 70}, {total::line_totals, 5, 20, 70},   {total::line_totals, 6, 21, 70},
    {total::line_totals, 7, 22, 70},
};

constexpr TotalCell page2_weekly[] = {
    {total::line_totals, 8, 5, 70},          {total::line_totals, 9, 7, 70},
    {total::line_totals, 10, 9, 70},         {total::line_totals, 11, 11, 70},
    {total::line_totals, 12, 12, 70},        {total::line_totals, 13, 13, 70},
    {total::total_expenses, 0, 15, 70},      {total::total_advances, 0, 19, 70},
    {total::balance_due_company, 0, 21, 70}, {total::balance_due_employee, 0, 22, 70},
};

constexpr int visible_slots = 5;

// The five day cells of one row, slot s showing day w + s.
void show_day_cells(Screen& screen, const ReportTotals& totals, DayWindow day_window, Slice value, int row,
                    int base_column) {
    const int first = first_visible_day(day_window);
    TotalCell cells[visible_slots];
    for (int s = 0; s < visible_slots; ++s) cells[s] = {value, first + s, row, slot_column(base_column, s)};
    show_total_cells(screen, totals, cells, visible_slots);
}

}  // namespace

void show_totals(Screen& screen, const ReportTotals& totals, int page, DayWindow day_window) {
    switch (page) {
        case 1:
            show_total_cells(screen, totals, page1_weekly, static_cast<int>(std::size(page1_weekly)));
            show_day_cells(screen, totals, day_window, total::mileage_amount, 12, 16);
            break;
        case 2:
            show_total_cells(screen, totals, page2_weekly, static_cast<int>(std::size(page2_weekly)));
            show_day_cells(screen, totals, day_window, total::daily_totals, 15, 15);
            break;
        default: break;
    }
}

void recalculate_totals(Program& program) {
    compute_totals(program.record, program.totals);
    show_totals(program.screen, program.totals, program.state.current_page, program.state.day_window);
}

}  // namespace rovat
