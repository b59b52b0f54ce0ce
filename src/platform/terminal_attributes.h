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

}  // namespace rovat::term
