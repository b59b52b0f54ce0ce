// Page 3: ten business-conference rows and four note lines; no day window.
#include <array>

#include "forms/page_table.h"

namespace rovat {

namespace {
using namespace table_build;

constexpr int page3_count = 54;

constexpr std::array<PageField, page3_count> build_page3() {
    std::array<PageField, page3_count> a{};
    PageField* t = a.data();
    for (int r = 0; r < 10; ++r) {
        const int row = 7 + r;
        put(t, 5 * r, field::conference_date, r, false, row, 2, 66, 'n', true);
        put(t, 5 * r + 1, field::conference_place, r, false, row, 11, 67, 'a');
        put(t, 5 * r + 2, field::conference_names, r, false, row, 23, 68, 'a');
        put(t, 5 * r + 3, field::conference_purpose, r, false, row, 48, 69, 'a');
        put(t, 5 * r + 4, field::conference_amount, r, false, row, 70, 70, 'n');
    }
    for (int k = 0; k < 4; ++k) put(t, 50 + k, field::notes, k, false, 19 + k, 3, 71, 'a');

    link_in_order(t, page3_count);
    // The first conference row goes up to the last note line, the last one down
    // to the first; the notes are a chain.
    for (int p = 0; p < 50; ++p) vertical(t[p], p < 5 ? 53 : p - 5, p < 45 ? p + 5 : 50);
    for (int p = 50; p < 54; ++p) vertical(t[p], p - 1, p == 53 ? 0 : p + 1);
    return a;
}

constexpr std::array<PageField, page3_count> page3_fields = build_page3();
}  // namespace

const PageTable page3_table{3, page3_count, page3_fields.data()};

}  // namespace rovat
