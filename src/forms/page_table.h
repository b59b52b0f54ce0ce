// The field tables of the three pages, as data: one entry per position in
// visiting order, walked by one page editor and by the page display.
#pragma once
#include <cstdint>

#include "app/state.h"
#include "report/days.h"
#include "report/record.h"

namespace rovat {

struct Program;

// How a field is typed and shown on its page: a text field takes any
// character; the others take digits and one point.
enum class FieldFormat : uint8_t {
    text,
    digits,  // as stored (the days of the month)
    date,  // MM/DD/YY through the date picture
    amount,  // leading zeros blank, the point
    rate,  // the point and three decimals, no integer digit
    miles,  // a whole number with a sign cell for a negative in window 'l'
};
enum class FieldKind : uint8_t { text, numeric };
constexpr FieldKind kind_of(FieldFormat format) {
    return format == FieldFormat::text ? FieldKind::text : FieldKind::numeric;
}

// Links are positions in the same page's field table.
struct FieldDescriptor {
    uint16_t record_offset;
    uint8_t length;
    uint8_t decimals;
    uint8_t column;
    uint8_t row;
    uint8_t next_field;
    uint8_t previous_field;
    uint8_t help_id;
    FieldFormat format;
    uint8_t up_field;
    uint8_t down_field;
    uint8_t shift_left_field;
    uint8_t shift_right_field;
    uint8_t own_field;
};

struct PageField {
    Slice slice;  // the record field; element picks the array entry
    uint8_t element = 0;  // visible day column j, conference row or note line
    bool daily = false;  // element is a day column: the weekday is window start + j
    uint8_t row = 0;
    uint8_t column = 0;
    uint8_t help_id = 0;
    FieldFormat format = FieldFormat::text;
    uint8_t next = 0, previous = 0, up = 0, down = 0;
    bool follow_up = false;  // shown again in its page format after continue
};

struct PageTable {
    Page page;
    uint8_t count;
    const PageField* fields;
};

extern const PageTable page1_table, page2_table, page3_table;
// Page 1, 2 or 3 (none as 1).
const PageTable& page_table(Page page);

// The descriptor of one position for the given day window. Positions keep
// their screen place in every window, so the shift links are the position.
FieldDescriptor describe_field(const PageTable& table, int position, DayWindow day_window);

// The position whose field covers a cell, or -1.
int field_at(const PageTable& table, int row, int column);

// Writes a field's stored value at its place in the format the page
// display uses for it (characters only).
void show_field_value(Program& program, const FieldDescriptor& field);
// A numeric field just typed: show_amount at its place (a miles field also
// loses a sign cell left by an earlier negative display).
void show_entered_number(Program& program, const FieldDescriptor& field);

namespace table_build {
constexpr uint8_t u8(int value) { return static_cast<uint8_t>(value); }
// One position.
constexpr void put(PageField* t, int p, const PageField& field) { t[p] = field; }
// Five day positions from base: the field in day column j, 11 columns apart.
constexpr void put_days(PageField* t, int base, const PageField& first) {
    for (int j = 0; j < 5; ++j) {
        PageField day = first;
        day.element = u8(j);
        day.daily = true;
        day.column = u8(first.column + 11 * j);
        t[base + j] = day;
    }
}
// Tab goes to the next position and Shift-Tab to the previous one, both wrapping.
constexpr void link_in_order(PageField* t, int count) {
    for (int p = 0; p < count; ++p) {
        t[p].next = static_cast<uint8_t>((p + 1) % count);
        t[p].previous = static_cast<uint8_t>((p + count - 1) % count);
    }
}
constexpr void vertical(PageField& f, int up, int down) {
    f.up = static_cast<uint8_t>(up);
    f.down = static_cast<uint8_t>(down);
}
}  // namespace table_build

}  // namespace rovat
