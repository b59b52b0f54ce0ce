// The field tables looked up: by page, by position for a day window, by cell.
#include "forms/page_table.h"

#include "report/days.h"

namespace rovat {

const PageTable& page_table(Page page) {
    switch (page) {
        case Page::two: return page2_table;
        case Page::three: return page3_table;
        case Page::none:
        case Page::one: break;
    }
    return page1_table;
}

FieldDescriptor describe_field(const PageTable& table, int position, DayWindow day_window) {
    const PageField& f = table.fields[position];
    // A daily element is a slot on the screen, not a weekday: with a first visible day of 2,
    // element 1 reads array entry 3. Other elements index the record directly.
    const int index = f.daily ? first_visible_day(day_window) + f.element : f.element;
    const auto self = static_cast<uint8_t>(position);
    return FieldDescriptor{
        f.slice.at(index), f.slice.length, f.slice.decimals, f.column, f.row, f.next, f.previous, f.help_id,
        f.format,          f.up,           f.down,           self,     self,  self};
}

// Fields are tried in visiting order and the first that covers the cell wins.
int field_at(const PageTable& table, int row, int column) {
    for (int p = 0; p < table.count; ++p) {
        const PageField& f = table.fields[p];
        // The stored digits carry no point, so a field with decimals is one cell wider: 7 digits
        // cover 8 cells.
        const int width = f.slice.length + (f.slice.decimals > 0 ? 1 : 0);
        if (row == f.row && column >= f.column && column < f.column + width) return p;
    }
    return -1;
}

}  // namespace rovat
