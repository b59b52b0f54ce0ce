// The stored values of a page at their cells, in their display formats.
#include "app/program.h"
#include "forms/page_table.h"
#include "forms/pages.h"
#include "forms/totals_display.h"
#include "report/days.h"
#include "report/format.h"

namespace rovat {

namespace {
void show_day_row(Program& program, int row, bool with_day_of_month) {
    const int first = first_visible_day(program.state.day_window);
    for (int k = 0; k < 5; ++k) {
        const int d = first + k;
        program.screen.put_text(day_names + 3 * d, row, slot_column(16, k), 3);
        if (with_day_of_month)
            program.screen.put_text(program.record.at(field::day_of_month, d), row, slot_column(20, k), 2);
    }
}
}  // namespace

void show_field_value(Program& program, const FieldDescriptor& f) {
    Screen& screen = program.screen;
    const uint8_t* value = program.record.bytes + f.record_offset;
    switch (f.format) {
        case FieldFormat::text:
        case FieldFormat::digits: screen.put_text(value, f.row, f.column, f.length); break;
        case FieldFormat::date: {
            uint8_t text[8];
            format_date(value, text);
            screen.put_text(text, f.row, f.column, 8);
            break;
        }
        case FieldFormat::rate:
            // No integer digit: the point and the three digits as stored.
            screen.put_text(".", f.row, f.column, 1);
            screen.put_text(value, f.row, f.column + 1, f.length);
            break;
        case FieldFormat::amount: show_amount(screen, f.row, f.column, value, f.length, f.decimals); break;
        case FieldFormat::miles: {
            // The sixth cell holds the sign of a negative in window 'l'; it is
            // always rewritten so that no stale '-' stands beside another value.
            uint8_t text[6] = {' ', ' ', ' ', ' ', ' ', ' '};
            if (first_visible_day(program.state.day_window) == 0)
                format_signed_amount(value, f.length, 0, text);
            else
                format_amount(value, f.length, 0, text);
            screen.put_text(text, f.row, f.column, 6);
            break;
        }
    }
}

void show_entered_number(Program& program, const FieldDescriptor& f) {
    const uint8_t* value = program.record.bytes + f.record_offset;
    show_amount(program.screen, f.row, f.column, value, f.length, f.decimals);
    if (f.format == FieldFormat::miles) program.screen.put_text(" ", f.row, f.column + f.length, 1);
}

void show_page_data(Program& program, Page page) {
    if (page == Page::none) return;
    program.state.current_page = page;
    if (page == Page::one) show_day_row(program, 6, false);  // its days of the month are fields
    if (page == Page::two) show_day_row(program, 3, true);
    const PageTable& table = page_table(page);
    for (int p = 0; p < table.count; ++p) show_field_value(program, describe_field(table, p, program.state.day_window));
    recalculate_totals(program);
}

}  // namespace rovat
