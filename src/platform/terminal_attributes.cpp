#include "platform/terminal_attributes.h"

namespace rovat::term {
namespace {

// PC colour order is 1 blue, 2 green, 4 red; the terminal's has 1 red, 4 blue.
constexpr int curses_colour(int pc_colour) {
    return (pc_colour & 0x0A) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

}  // namespace

CellStyle map_attribute(uint8_t attribute, int colours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;  // bit 7 (blink) is never shown
    CellStyle style{-1, -1, false, false, false, false};
    if (colours >= 16) {
        style.foreground = curses_colour(foreground);
        style.background = curses_colour(background);
    } else if (colours >= 8) {
        style.foreground = curses_colour(foreground & 7);
        style.background = curses_colour(background);
        style.bold = (foreground & 8) != 0;
    } else if (foreground == background) {
        // The monochrome adapter's invisible attributes; vt100 has no
        // invisible mode, so the cell is drawn as a blank.
        style.blank = true;
    } else {
        style.reverse = background == 7;
        style.bold = (foreground & 8) != 0;
        style.underline = (attribute & 0x77) == 0x01;
    }
    return style;
}

}  // namespace rovat::term
