// Page 2: six more daily expense rows and the three advances.
#include <array>

#include "forms/help.h"
#include "forms/page_table.h"

namespace rovat {

namespace {
using namespace table_build;

// Six rows of five day cells take positions 0 to 29, the three advances 30 to 32.
constexpr int page2_count = 33;

constexpr std::array<PageField, page2_count> build_page2() {
    std::array<PageField, page2_count> a{};
    PageField* t = a.data();
    constexpr Slice lines[6] = {field::gasoline, field::telephone, field::business_conferences,
                                field::other_a,  field::other_b,   field::other_c};
    using enum FieldFormat;
    constexpr uint8_t rows[6] = {5, 7, 9, 11, 12, 13};
    constexpr uint8_t helps[6] = {help_gasoline,       help_telephone,      help_business_conferences,
                                  help_other_expenses, help_other_expenses, help_other_expenses};
    for (int line = 0; line < 6; ++line)
        put_days(t, 5 * line,
                 {.slice = lines[line], .row = rows[line], .column = 16, .help_id = helps[line], .format = amount});
    put(t, 30, {.slice = field::advance_cash, .row = 17, .column = 60, .help_id = help_advance_cash, .format = amount});
    put(t, 31,
        {.slice = field::advance_air_fare,
         .row = 18,
         .column = 60,
         .help_id = help_advance_air_fare,
         .format = amount});
    put(t, 32,
        {.slice = field::advance_other, .row = 19, .column = 60, .help_id = help_advance_other, .format = amount});

    // put and put_days assign whole entries, so a position filled after this step would lose its
    // links.
    link_in_order(t, page2_count);
    // Columns wrap from Other C to Gasoline, the fifth one through the advances.
    for (int p = 0; p < 30; ++p) vertical(t[p], p - 5, p + 5);
    // The loop above leaves the top row an up link below 0 and the last row a down link past 29.
    // These corrections close each column: position 2 goes up to 27, and 27 down to 2.
    for (int j = 0; j < 4; ++j) {
        t[j].up = static_cast<uint8_t>(25 + j);
        t[25 + j].down = static_cast<uint8_t>(j);
    }
    t[4].up = 32;
    t[29].down = 30;
    vertical(t[30], 29, 31);
    vertical(t[31], 30, 32);
    // Down from the last advance leads to position 0, while up from position 4 leads here.
    vertical(t[32], 31, 0);
    return a;
}

constexpr std::array<PageField, page2_count> page2_fields = build_page2();
}  // namespace

const PageTable page2_table{Page::two, page2_count, page2_fields.data()};

}  // namespace rovat
