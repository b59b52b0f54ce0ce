// PC text attributes as a terminal can show them.
#pragma once
#include <cstdint>

namespace rovat::term {

// What one attribute becomes on a terminal with the given number of colours.
struct CellStyle {
    // Curses colour numbers (0-15); -1 on a terminal without colours.
    int foreground;
    int background;
    bool bold;
    bool underline;
    bool reverse;
    bool blank;  // show a space whatever the character
};

// colours: the terminal's colour count; below 8 the display is taken as the
// monochrome adapter.
CellStyle map_attribute(uint8_t attribute, int colours);

// PC colour order is 1 blue, 2 green, 4 red; curses has 1 red, 4 blue.
constexpr int curses_colour(int pc_colour) {
    return (pc_colour & 0x0A) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

}  // namespace rovat::term
