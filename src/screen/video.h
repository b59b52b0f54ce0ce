// The 80 x 25 grid of code page 437 characters and PC text attributes that
// all drawing writes, with the services that write it and the two
// whole-screen save slots.
#pragma once
#include <cstdint>

#include "platform/platform.h"
#include "screen/clicks.h"

namespace rovat {

struct ConfigRecord;

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
inline constexpr int screen_cells = screen_rows * screen_columns;
inline constexpr uint8_t highlight_attribute = 0x70;
inline constexpr uint8_t shadow_attribute = 0x00;

struct Cell {
    uint8_t character;
    uint8_t attribute;
};

struct VideoBuffer {
    Cell cells[screen_cells];
};
static_assert(sizeof(VideoBuffer) == 4000);

// Runs start at row * 80 + column and go on by cell index, so (row, 80) is
// column 0 of the next row. Callers keep runs inside the 2000 cells; a run
// that would leave them is clipped.
class Screen {
public:
    Screen(Platform& platform, const ConfigRecord& config) : platform_(platform), config_(config) {}

    void clear_screen();
    void put_text(const void* text, int row, int column, int count);
    void set_attributes(int row, int column, int count, uint8_t attribute);
    void highlight_cells(int row, int column, int count);
    void fill_characters(int row, int column, int count, uint8_t character);
    void draw_frame(int top, int left, int bottom, int right, uint8_t attribute);
    void draw_frame(int top, int left, int bottom, int right);  // frame_attribute
    void save_screen();
    void restore_screen();
    void set_cursor(int row, int column) {
        cursor_row_ = static_cast<uint8_t>(row);
        cursor_column_ = static_cast<uint8_t>(column);
    }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    void write_at_cursor(uint8_t character, uint8_t attribute);
    uint8_t read_at_cursor() const;

    const Cell& cell(int row, int column) const { return video.cells[row * screen_columns + column]; }
    Platform& platform() { return platform_; }
    const ConfigRecord& config() const { return config_; }

    VideoBuffer video{};
    VideoBuffer slot_a{};
    VideoBuffer slot_b{};
    uint8_t screen_save_level = 0;
    // Every mouse event passes here, whichever dialog reads it.
    ClickTracker clicks;

private:
    Platform& platform_;
    const ConfigRecord& config_;
    uint8_t cursor_row_ = 0;
    uint8_t cursor_column_ = 0;
};

}  // namespace rovat
