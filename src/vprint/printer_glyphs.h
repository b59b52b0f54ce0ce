// Code page 437 (the laser printer's PC-8 symbol set) as the printer shows it.
#pragma once
#include <cstdint>

namespace rovat::vprint {

// The character a printable byte shows (0x20-0xFF; 0x7F shows nothing: 0).
char32_t cp437_to_unicode(uint8_t byte);
// ISO 8859-1, for laser-printer streams that select a Latin-1 symbol set.
inline char32_t latin1_to_unicode(uint8_t byte) {
    return (byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte >= 0xA0)) ? byte : 0;
}

// The arms of a box-drawing character: 0 none, 1 single line, 2 double.
struct BoxArms {
    uint8_t up, down, left, right;
};
// False for every byte that is not a line, corner, tee or cross.
bool box_arms(uint8_t byte, BoxArms& arms);

// The block and shade characters (0xB0-0xB2, 0xDB-0xDF) as a filled part of
// the cell, in fractions of its width and height; false for other bytes.
struct BlockPart {
    float x, y, w, h;
    float ink;
};
bool block_part(uint8_t byte, BlockPart& part);

}  // namespace rovat::vprint
