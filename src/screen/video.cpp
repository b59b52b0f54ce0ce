/*
 * Writes characters and attributes into the grid in memory; nothing here presents it. Text and
 * fills change characters only and keep the colours, attribute runs do the reverse, and frames
 * replace both. Runs are clipped by cell index and may pass into the next row, while frames are
 * checked cell by cell.
 */
#include "screen/video.h"

#include <cstring>

#include "core/config_record.h"

namespace rovat {

namespace {
// Clips a run to the grid; no caller makes a run that leaves it.
int clip(int start, int count) {
    // A run of 20 from cell 1990 is cut to 10; one that starts outside the grid becomes empty.
    if (start < 0 || start >= screen_cells || count <= 0) return 0;
    return count < screen_cells - start ? count : screen_cells - start;
}

constexpr uint8_t double_horizontal = 0xCD, double_vertical = 0xBA;
constexpr uint8_t corner_top_left = 0xC9, corner_top_right = 0xBB;
constexpr uint8_t corner_bottom_left = 0xC8, corner_bottom_right = 0xBC;
}  // namespace

void Screen::clear_screen() {
    // Read once: a store to a cell could otherwise change the attribute.
    const Cell blank{0, config_.normal_attribute};
    for (Cell& c : video_.cells) c = blank;
}

void Screen::put_text(const void* text, int row, int column, int count) {
    int start = row * screen_columns + column;
    count = clip(start, count);
    const auto* bytes = static_cast<const uint8_t*>(text);
    for (int i = 0; i < count; ++i) video_.cells[start + i].character = bytes[i];
}

void Screen::set_attributes(int row, int column, int count, uint8_t attribute) {
    int start = row * screen_columns + column;
    count = clip(start, count);
    for (int i = 0; i < count; ++i) video_.cells[start + i].attribute = attribute;
}

void Screen::highlight_cells(int row, int column, int count) {
    set_attributes(row, column, count, highlight_attribute);
}

void Screen::fill_characters(int row, int column, int count, uint8_t character) {
    int start = row * screen_columns + column;
    count = clip(start, count);
    for (int i = 0; i < count; ++i) video_.cells[start + i].character = character;
}

// Draws the border only and leaves the inside as it was, so callers blank it themselves. A part
// outside the grid is dropped by row and column, as a bare index would wrap it into a neighbouring
// row.
void Screen::draw_frame(int top, int left, int bottom, int right, uint8_t attribute) {
    auto put = [&](int row, int column, uint8_t character) {
        if (row < 0 || row >= screen_rows || column < 0 || column >= screen_columns) return;
        video_.cells[row * screen_columns + column] = Cell{character, attribute};
    };
    put(top, left, corner_top_left);
    for (int c = left + 1; c < right; ++c) put(top, c, double_horizontal);
    put(top, right, corner_top_right);
    for (int r = top + 1; r < bottom; ++r) put(r, right, double_vertical);
    put(bottom, right, corner_bottom_right);
    for (int c = right - 1; c > left; --c) put(bottom, c, double_horizontal);
    put(bottom, left, corner_bottom_left);
    for (int r = bottom - 1; r > top; --r) put(r, left, double_vertical);
}

void Screen::draw_frame(int top, int left, int bottom, int right) {
    draw_frame(top, left, bottom, right, config_.frame_attribute);
}

// The index is not clipped, so the cursor must be within the grid; it does not advance.
void Screen::write_at_cursor(uint8_t character, uint8_t attribute) {
    video_.cells[cursor_row_ * screen_columns + cursor_column_] = Cell{character, attribute};
}

}  // namespace rovat
