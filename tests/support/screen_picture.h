// Screen assertions that read like the screen: a block of rows compared with
// a picture of it, and the same picture of what is there on failure.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/video.h"

namespace rovat::test {

// The screen as the user saw it: the cells and where the cursor stood.
struct Frame {
    VideoBuffer video;
    int cursor_row, cursor_col;
};
Frame frame_of(const Screen& screen);

// The attribute letters of a picture. Cells inside a run {L:...} must have
// the attribute of letter L; the other cells must have base, unless base is
// left at -1 (then only the runs' attributes are checked).
struct Legend {
    struct Letter {
        char letter;
        uint8_t attribute;
    };
    int base = -1;
    std::vector<Letter> letters = {};
};

// Compares the block of the screen that starts at (row, column) with a picture
// of it, one line per screen row:
//
//     EXPECT_TRUE(test::screen_shows(run.frame(key), 14, 0, {.base = 0x1E, .letters = {{'h', 0x70}}}, R"(
//         |║ Hotel/Motel│  ^{h:    .00} │|
//         |║ Breakfast  │      .00 │|
//     )"));
//
// Each line runs from one | to the last | on it (the edges: blanks at either
// end count); what stands before the first | is indentation, and blank lines
// are skipped. Cells are written as their UTF-8 glyphs (code page 437, '¤'
// for character 0); {L:text} gives the run text letter L's attribute; ^
// puts the cursor on the next cell (then the cursor must be there); {#7B}
// is one cell of that character code, for {, }, ^ and control characters.
// On a mismatch the message names the first differing cell and draws the
// block as it is, in the same form, ready to paste.
// The picture comes last, so that a raw string closes the call on its own line.
::testing::AssertionResult screen_shows(const Frame& frame, int row, int column, const Legend& legend,
                                        std::string_view picture);
// Characters and the cursor only.
inline ::testing::AssertionResult screen_shows(const Frame& frame, int row, int column, std::string_view picture) {
    return screen_shows(frame, row, column, Legend{}, picture);
}

// The picture of a block (rows × columns from (row, column)) in that form;
// attributes missing from the legend show as {?hex:...}.
std::string draw_screen(const Frame& frame, int row, int column, int rows, int columns, const Legend& legend = {});

// Any grid of cells, the headless screen's or a terminal's, read one cell
// at a time; a cursor row of -1 for none known.
struct Grid {
    int rows, columns;
    int cursor_row, cursor_col;
    std::function<Cell(int row, int column)> cell;
};
Grid grid_of(const Frame& frame);  // refers to frame, which must outlive it
// screen_shows and draw_screen for any grid.
::testing::AssertionResult grid_shows(const Grid& grid, int row, int column, const Legend& legend,
                                      std::string_view picture);
std::string draw_grid(const Grid& grid, int row, int column, int rows, int columns, const Legend& legend = {});
// The code page 437 character of one glyph in UTF-8; 0x7F (written {#7F})
// for anything else.
uint8_t character_of(std::string_view text);

// The message box over rows 22 to 24: its frame and the 30-character text,
// all in the message attribute.
::testing::AssertionResult message_shown(const Frame& frame, std::string_view text, uint8_t message_attribute);

// The characters (code page 437 bytes) of a run of cells, and whether all of
// its cells have an attribute.
std::string cells_text(const VideoBuffer& video, int row, int column, int count);
bool cells_have(const VideoBuffer& video, int row, int column, int count, uint8_t attribute);

// The UTF-8 glyph of a code page 437 character ('¤' for 0, '?' for the other
// control characters).
std::string glyph(uint8_t c);

}  // namespace rovat::test
