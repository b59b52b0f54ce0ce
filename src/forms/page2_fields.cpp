// Page 2: six more daily expense rows and the three advances.
#include <array>

#include "forms/page_table.h"

namespace rovat {

namespace {
using namespace table_build;

constexpr int page2_count = 33;

constexpr std::array<PageField, page2_count> build_page2() {
    std::array<PageField, page2_count> a{};
    PageField* t = a.data();
    constexpr Slice lines[6] = {field::gasoline, field::telephone, field::business_conferences,
                                field::other_a,  field::other_b,   field::other_c};
    constexpr int rows[6] = {5, 7, 9, 11, 12, 13};
    constexpr int helps[6] = {57, 58, 59, 60, 60, 60};
    for (int line = 0; line < 6; ++line) put_days(t, 5 * line, lines[line], rows[line], 16, helps[line], 'n');
    put(t, 30, field::advance_cash, 0, false, 17, 60, 63, 'n');
    put(t, 31, field::advance_air_fare, 0, false, 18, 60, 64, 'n');
    put(t, 32, field::advance_other, 0, false, 19, 60, 65, 'n');

    link_in_order(t, page2_count);
    // Columns wrap from Other C to Gasoline, the fifth one through the advances.
    for (int p = 0; p < 30; ++p) vertical(t[p], p - 5, p + 5);
    for (int j = 0; j < 4; ++j) {
        t[j].up = static_cast<uint8_t>(25 + j);
        t[25 + j].down = static_cast<uint8_t>(j);
    }
    t[4].up = 32;
    t[29].down = 30;
    vertical(t[30], 29, 31);
    vertical(t[31], 30, 32);
    vertical(t[32], 31, 0);
    return a;
}

constexpr std::array<PageField, page2_count> page2_fields = build_page2();
}  // namespace

const PageTable page2_table{2, page2_count, page2_fields.data()};

}  // namespace rovat
