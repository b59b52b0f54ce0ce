// The fixed control sequences of both printers.
#pragma once
#include <cstdint>

namespace rovat {

// HP PCL for the LaserJet: reset, Letter, portrait, 8 lines per inch, 72-line
// text length, PC-8 symbol set (the code page 437 box characters).
inline constexpr uint8_t laserjet_start[] = {
    0x1B, 'E',  // reset
    0x1B, '&', 'l', '2', 'A',  // Letter
    0x1B, '&', 'l', '0', 'O',  // portrait
    0x1B, '&', 'l', '6', '.', '0', '0', 'C',  // 6/48 inch per line
    0x1B, '&', 'l', '7', '2', 'F',  // 72 lines of text
    0x1B, '(', '1', '0', 'U',  // PC-8
};
// Fixed pitch, 10 cpi, 12 point, upright, bold, Courier.
inline constexpr uint8_t title_font[] = {0x1B, '(', 's', '0', 'p', '1', '0', 'h', '1',
                                         '2',  'v', '0', 's', '3', 'b', '3', 'T'};
// Fixed pitch, 16.67 cpi, 8.5 point, upright, medium, Line Printer: 132 columns fit.
inline constexpr uint8_t body_font[] = {0x1B, '(', 's', '0', 'p', '1', '6', '.', '6', '7', 'h',
                                        '8',  '.', '5', 'v', '0', 's', '0', 'b', '0', 'T'};
// Reset again, which prints and ejects the page.
inline constexpr uint8_t laserjet_end[] = {0x1B, 'E'};
// Epson ESC/P: condensed printing (ESC SI), then form feed and initialise.
inline constexpr uint8_t condensed_on[] = {0x1B, 0x0F};
inline constexpr uint8_t epson_end[] = {0x0C, 0x1B, '@'};

static_assert(sizeof laserjet_start == 31 && sizeof title_font == 17 && sizeof body_font == 21);
static_assert(sizeof laserjet_end == 2 && sizeof condensed_on == 2 && sizeof epson_end == 3);

}  // namespace rovat
