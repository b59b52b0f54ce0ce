// The 80 x 25 screen on a terminal: what the terminal shows is kept, and
// an update sends only the cells that differ, with the cheapest cursor
// moves and attribute changes the terminal description allows, into one
// Output buffer. No curses screen: only the description's strings.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/video_buffer.h"
#include "platform/terminal_attributes.h"
#include "platform/terminal_output.h"

namespace rovat::term {

// Where the screen stands on the terminal: the screen's row first_row is
// the terminal's line top, its column 0 the terminal's column left.
struct Placement {
    int lines;
    int columns;
    int first_row;
    int top;
    int left;
};

// The placement on a terminal of lines x columns (at least 80 x 24): in
// the middle, the odd line or column to the bottom and right; on 24 lines
// the screen's top row, which is always empty, is left out.
Placement place_screen(int lines, int columns);

// A line-drawing letter as plain ASCII, for a terminal without line
// drawing and for text written after the end.
char ascii_line(char letter);

// A description's string, without the padding ($<...>) that only a
// real-time tputs could honour.
struct Capability {
    char text[64] = {};
    size_t length = 0;
    bool present() const { return length > 0; }
};
void load_capability(Capability& into, const char* name);

class ScreenWriter {
public:
    // Reads the current terminal description (setupterm has chosen it).
    void set_up(int colours, bool utf8);
    // The next update repaints everything (a new size, a terminal whose
    // content is unknown).
    void invalidate() { valid_ = false; }
    void update(const VideoBuffer& video, int cursor_row, int cursor_col, const Placement& place, Output& out);
    // The normal attribute, as at the start, for text written outside the screen.
    void normal(Output& out);
    // The bytes that give the terminal back its normal attribute and character set.
    void append_reset(Output& out) const;

private:
    struct Style {
        int foreground = -1;  // -1: the terminal's own
        int background = -1;
        bool bold = false;
        bool underline = false;
        bool reverse = false;
        bool operator==(const Style&) const = default;
    };
    struct Look {
        Style style;
        bool blank;
    };

    void repaint(const VideoBuffer& video, const Placement& place, uint8_t resting, Output& out);
    bool worth_erasing(const VideoBuffer& video, int row, uint32_t rest_key) const;
    uint32_t key_of(Cell cell) const;
    bool erasable(const Style& style) const { return !style.reverse && !style.underline; }
    void set_style(const Style& want, Output& out);
    void set_style_ansi(const Style& want, bool reset, Output& out);
    void move_to(int line, int column, const Placement& place, const VideoBuffer& video, Output& out);
    size_t glyph_bytes(Cell cell, char* bytes, bool& line_drawing) const;
    void put(Cell cell, Output& out);
    bool writes_without_change(Cell cell) const;
    void erase(int count, Output& out);

    int colours_ = 0;
    bool utf8_ = true;
    bool ansi_ = false;  // the attribute strings are ECMA-48 SGR, one sequence for any change
    bool bce_ = false;  // erasing fills with the current background
    bool last_cell_ok_ = true;  // the bottom-right cell can be written without a scroll
    Capability clear_, cup_, cuf_, cub_, ech_, sgr0_, bold_, smul_, rev_, setaf_, setab_, smacs_, rmacs_;
    char acs_map_[128] = {};  // a VT100 line-drawing letter to the terminal's
    Look looks_[256] = {};

    bool valid_ = false;
    uint32_t shown_[screen_cells] = {};  // the terminal's cells as key_of gives them
    Style current_;
    bool style_known_ = false;
    bool acs_on_ = false;
    bool acs_known_ = false;
    int line_ = 0;
    int column_ = 0;
    bool cursor_known_ = false;
};

}  // namespace rovat::term
