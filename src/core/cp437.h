// Code page 437, the one table of the program: one row per code with its
// display glyph and the fallback the terminal uses when the locale is not
// UTF-8. The terminal, the file names and the virtual printer all read it.
#pragma once
#include <cstdint>

namespace rovat {

struct Glyph {
    char32_t unicode;  // the IBM display glyph (0 and 0x20 are a blank)
    // Non-UTF-8 fallback: a VT100 line-drawing letter when line_drawing is
    // set (double lines drawn single, shades and blocks likewise), else ASCII.
    char fallback;
    bool line_drawing;
};

const Glyph& cp437_glyph(uint8_t code);

// The code page 437 code of a typed character, or -1 when code page 437
// cannot hold it.
int cp437_from_unicode(char32_t character);

// The UTF-8 bytes of a character of the Basic Multilingual Plane (every
// glyph of the table is one); returns their count, 1 to 3.
int encode_utf8(char32_t character, char* out);

}  // namespace rovat
