// Page 3: ten business-conference rows and four note lines; no day window.
#include <array>

#include "forms/help.h"
#include "forms/page_table.h"

namespace rovat {

namespace {
using namespace table_build;

constexpr int page3_count = 54;

constexpr std::array<PageField, page3_count> build_page3() {
    std::array<PageField, page3_count> a{};
    PageField* t = a.data();
    using enum FieldFormat;
    for (int r = 0; r < 10; ++r) {
        const uint8_t e = u8(r), row = u8(7 + r);
        // clang-format off
        put(t, 5 * r,     {.slice = field::conference_date,    .element = e, .row = row, .column = 2,  .help_id = help_conference_date, .format = date, .follow_up = true});
        put(t, 5 * r + 1, {.slice = field::conference_place,   .element = e, .row = row, .column = 11, .help_id = help_conference_place, .format = text});
        put(t, 5 * r + 2, {.slice = field::conference_names,   .element = e, .row = row, .column = 23, .help_id = help_conference_names, .format = text});
        put(t, 5 * r + 3, {.slice = field::conference_purpose, .element = e, .row = row, .column = 48, .help_id = help_conference_purpose, .format = text});
        put(t, 5 * r + 4, {.slice = field::conference_amount,  .element = e, .row = row, .column = 70, .help_id = help_conference_amount, .format = amount});
        // clang-format on
    }
    for (int k = 0; k < 4; ++k)
        put(t, 50 + k,
            {.slice = field::notes,
             .element = u8(k),
             .row = u8(19 + k),
             .column = 3,
             .help_id = help_notes,
             .format = text});

    link_in_order(t, page3_count);
    // The first conference row goes up to the last note line, the last one down
    // to the first; the notes are a chain.
    for (int p = 0; p < 50; ++p) vertical(t[p], p < 5 ? 53 : p - 5, p < 45 ? p + 5 : 50);
    for (int p = 50; p < 54; ++p) vertical(t[p], p - 1, p == 53 ? 0 : p + 1);
    return a;
}

constexpr std::array<PageField, page3_count> page3_fields = build_page3();
}  // namespace

const PageTable page3_table{Page::three, page3_count, page3_fields.data()};

}  // namespace rovat
