// The 80 x 25 grid of code page 437 characters and PC text attributes that
// all drawing writes, with the services that write it and the two
// whole-screen save slots.
#pragma once
#include <cstdint>

#include "core/video_buffer.h"
#include "platform/platform.h"
#include "screen/clicks.h"

namespace rovat {

struct ConfigRecord;

inline constexpr uint8_t highlight_attribute = 0x70;
inline constexpr uint8_t shadow_attribute = 0x00;

// The two whole-screen copies: the screen under an open menu, and the one
// under a dialog or a help popup, which may be opened over the menu.
enum class Slot { menu, dialog };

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
    void save(Slot slot) { slot_buffer(slot) = video_; }
    void restore(Slot slot) { video_ = slot_buffer(slot); }
    void set_cursor(int row, int column) {
        cursor_row_ = static_cast<uint8_t>(row);
        cursor_column_ = static_cast<uint8_t>(column);
    }
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    void write_at_cursor(uint8_t character, uint8_t attribute);

    const Cell& cell(int row, int column) const { return video_.cells[row * screen_columns + column]; }
    const VideoBuffer& video() const { return video_; }
    Platform& platform() { return platform_; }
    const ConfigRecord& config() const { return config_; }

    // Every mouse event passes here, whichever dialog reads it.
    ClickTracker clicks;

private:
    VideoBuffer& slot_buffer(Slot slot) { return slot == Slot::menu ? menu_slot_ : dialog_slot_; }

    VideoBuffer video_{};
    VideoBuffer menu_slot_{};
    VideoBuffer dialog_slot_{};
    Platform& platform_;
    const ConfigRecord& config_;
    uint8_t cursor_row_ = 0;
    uint8_t cursor_column_ = 0;
};

// Saves a slot for its lifetime and puts the screen back from it at the end.
class SavedScreen {
public:
    // The cursor comes back with the cells: it stands again in what had the
    // focus before, never in the box that is gone.
    SavedScreen(Screen& screen, Slot slot)
        : screen_(screen), slot_(slot), row_(screen.cursor_row()), column_(screen.cursor_column()) {
        screen.save(slot);
    }
    ~SavedScreen() {
        screen_.restore(slot_);
        screen_.set_cursor(row_, column_);
    }
    SavedScreen(const SavedScreen&) = delete;
    SavedScreen& operator=(const SavedScreen&) = delete;

private:
    Screen& screen_;
    Slot slot_;
    int row_, column_;
};

}  // namespace rovat
