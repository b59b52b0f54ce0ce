#include "vprint/printer_glyphs.h"

#include "core/cp437.h"

namespace rovat::vprint {

namespace {

// 0xB3-0xDA: up, down, left, right as decimal digits.
constexpr uint16_t box_table[40] = {
    1100, 1110, 1120, 2210, 210,  120,  2220, 2200, 220,  2020, 2010, 1020, 110, 1001,
    1011, 111,  1101, 11,   1111, 1102, 2201, 2002, 202,  2022, 222,  2202, 22,  2222,
    1022, 2011, 122,  211,  2001, 1002, 102,  201,  2211, 1122, 1010, 101,
};

}  // namespace

// The printer shows no glyph for the control codes and DEL, where the
// screen shows the IBM pictures of the same table.
char32_t cp437_to_unicode(uint8_t byte) { return byte >= 0x20 && byte != 0x7F ? cp437_glyph(byte).unicode : 0; }

bool box_arms(uint8_t byte, BoxArms& arms) {
    if (byte < 0xB3 || byte > 0xDA) return false;
    const unsigned v = box_table[byte - 0xB3];
    arms = {static_cast<uint8_t>(v / 1000), static_cast<uint8_t>(v / 100 % 10), static_cast<uint8_t>(v / 10 % 10),
            static_cast<uint8_t>(v % 10)};
    return true;
}

bool block_part(uint8_t byte, BlockPart& part) {
    switch (byte) {
        case 0xB0: part = {0, 0, 1, 1, 0.25f}; return true;
        case 0xB1: part = {0, 0, 1, 1, 0.5f}; return true;
        case 0xB2: part = {0, 0, 1, 1, 0.75f}; return true;
        case 0xDB: part = {0, 0, 1, 1, 1}; return true;
        case 0xDC: part = {0, 0.5f, 1, 0.5f, 1}; return true;
        case 0xDD: part = {0, 0, 0.5f, 1, 1}; return true;
        case 0xDE: part = {0.5f, 0, 0.5f, 1, 1}; return true;
        case 0xDF: part = {0, 0, 1, 0.5f, 1}; return true;
        default: return false;
    }
}

}  // namespace rovat::vprint
