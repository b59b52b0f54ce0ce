#include "core/cp437.h"

namespace rovat {
namespace {

// Not iconv's codec: that one turns 0x01-0x1F and 0x7F into control codes,
// while the screen shows them as the IBM glyphs.
constexpr Glyph glyphs[256] = {
    {0x0020, ' ', false},  // 00
    {0x263A, 'o', false},  // 01 ☺
    {0x263B, 'o', false},  // 02 ☻
    {0x2665, '*', false},  // 03 ♥
    {0x2666, '*', false},  // 04 ♦
    {0x2663, '*', false},  // 05 ♣
    {0x2660, '*', false},  // 06 ♠
    {0x2022, ' ', false},  // 07 •
    {0x25D8, '*', false},  // 08 ◘
    {0x25CB, 'o', false},  // 09 ○
    {0x25D9, '#', false},  // 0A ◙
    {0x2642, 'm', false},  // 0B ♂
    {0x2640, 'f', false},  // 0C ♀
    {0x266A, 'd', false},  // 0D ♪
    {0x266B, 'd', false},  // 0E ♫
    {0x263C, '*', false},  // 0F ☼
    {0x25BA, '>', false},  // 10 ►
    {0x25C4, '<', false},  // 11 ◄
    {0x2195, '|', false},  // 12 ↕
    {0x203C, '!', false},  // 13 ‼
    {0x00B6, 'P', false},  // 14 ¶
    {0x00A7, 'S', false},  // 15 §
    {0x25AC, '-', false},  // 16 ▬
    {0x21A8, '|', false},  // 17 ↨
    {0x2191, '^', false},  // 18 ↑
    {0x2193, 'v', false},  // 19 ↓
    {0x2192, '>', false},  // 1A →
    {0x2190, '<', false},  // 1B ←
    {0x221F, 'L', false},  // 1C ∟
    {0x2194, '-', false},  // 1D ↔
    {0x25B2, '^', false},  // 1E ▲
    {0x25BC, 'v', false},  // 1F ▼
    {0x0020, ' ', false},  // 20
    {0x0021, '!', false},  // 21 !
    {0x0022, '"', false},  // 22 "
    {0x0023, '#', false},  // 23 #
    {0x0024, '$', false},  // 24 $
    {0x0025, '%', false},  // 25 %
    {0x0026, '&', false},  // 26 &
    {0x0027, '\'', false},  // 27 '
    {0x0028, '(', false},  // 28 (
    {0x0029, ')', false},  // 29 )
    {0x002A, '*', false},  // 2A *
    {0x002B, '+', false},  // 2B +
    {0x002C, ',', false},  // 2C ,
    {0x002D, '-', false},  // 2D -
    {0x002E, '.', false},  // 2E .
    {0x002F, '/', false},  // 2F /
    {0x0030, '0', false},  // 30 0
    {0x0031, '1', false},  // 31 1
    {0x0032, '2', false},  // 32 2
    {0x0033, '3', false},  // 33 3
    {0x0034, '4', false},  // 34 4
    {0x0035, '5', false},  // 35 5
    {0x0036, '6', false},  // 36 6
    {0x0037, '7', false},  // 37 7
    {0x0038, '8', false},  // 38 8
    {0x0039, '9', false},  // 39 9
    {0x003A, ':', false},  // 3A :
    {0x003B, ';', false},  // 3B ;
    {0x003C, '<', false},  // 3C <
    {0x003D, '=', false},  // 3D =
    {0x003E, '>', false},  // 3E >
    {0x003F, '?', false},  // 3F ?
    {0x0040, '@', false},  // 40 @
    {0x0041, 'A', false},  // 41 A
    {0x0042, 'B', false},  // 42 B
    {0x0043, 'C', false},  // 43 C
    {0x0044, 'D', false},  // 44 D
    {0x0045, 'E', false},  // 45 E
    {0x0046, 'F', false},  // 46 F
    {0x0047, 'G', false},  // 47 G
    {0x0048, 'H', false},  // 48 H
    {0x0049, 'I', false},  // 49 I
    {0x004A, 'J', false},  // 4A J
    {0x004B, 'K', false},  // 4B K
    {0x004C, 'L', false},  // 4C L
    {0x004D, 'M', false},  // 4D M
    {0x004E, 'N', false},  // 4E N
    {0x004F, 'O', false},  // 4F O
    {0x0050, 'P', false},  // 50 P
    {0x0051, 'Q', false},  // 51 Q
    {0x0052, 'R', false},  // 52 R
    {0x0053, 'S', false},  // 53 S
    {0x0054, 'T', false},  // 54 T
    {0x0055, 'U', false},  // 55 U
    {0x0056, 'V', false},  // 56 V
    {0x0057, 'W', false},  // 57 W
    {0x0058, 'X', false},  // 58 X
    {0x0059, 'Y', false},  // 59 Y
    {0x005A, 'Z', false},  // 5A Z
    {0x005B, '[', false},  // 5B [
    {0x005C, '\\', false},  // 5C backslash
    {0x005D, ']', false},  // 5D ]
    {0x005E, '^', false},  // 5E ^
    {0x005F, '_', false},  // 5F _
    {0x0060, '`', false},  // 60 `
    {0x0061, 'a', false},  // 61 a
    {0x0062, 'b', false},  // 62 b
    {0x0063, 'c', false},  // 63 c
    {0x0064, 'd', false},  // 64 d
    {0x0065, 'e', false},  // 65 e
    {0x0066, 'f', false},  // 66 f
    {0x0067, 'g', false},  // 67 g
    {0x0068, 'h', false},  // 68 h
    {0x0069, 'i', false},  // 69 i
    {0x006A, 'j', false},  // 6A j
    {0x006B, 'k', false},  // 6B k
    {0x006C, 'l', false},  // 6C l
    {0x006D, 'm', false},  // 6D m
    {0x006E, 'n', false},  // 6E n
    {0x006F, 'o', false},  // 6F o
    {0x0070, 'p', false},  // 70 p
    {0x0071, 'q', false},  // 71 q
    {0x0072, 'r', false},  // 72 r
    {0x0073, 's', false},  // 73 s
    {0x0074, 't', false},  // 74 t
    {0x0075, 'u', false},  // 75 u
    {0x0076, 'v', false},  // 76 v
    {0x0077, 'w', false},  // 77 w
    {0x0078, 'x', false},  // 78 x
    {0x0079, 'y', false},  // 79 y
    {0x007A, 'z', false},  // 7A z
    {0x007B, '{', false},  // 7B {
    {0x007C, '|', false},  // 7C |
    {0x007D, '}', false},  // 7D }
    {0x007E, '~', false},  // 7E ~
    {0x2302, '^', false},  // 7F ⌂
    {0x00C7, 'C', false},  // 80 Ç
    {0x00FC, 'u', false},  // 81 ü
    {0x00E9, 'e', false},  // 82 é
    {0x00E2, 'a', false},  // 83 â
    {0x00E4, 'a', false},  // 84 ä
    {0x00E0, 'a', false},  // 85 à
    {0x00E5, 'a', false},  // 86 å
    {0x00E7, 'c', false},  // 87 ç
    {0x00EA, 'e', false},  // 88 ê
    {0x00EB, 'e', false},  // 89 ë
    {0x00E8, 'e', false},  // 8A è
    {0x00EF, 'i', false},  // 8B ï
    {0x00EE, 'i', false},  // 8C î
    {0x00EC, 'i', false},  // 8D ì
    {0x00C4, 'A', false},  // 8E Ä
    {0x00C5, 'A', false},  // 8F Å
    {0x00C9, 'E', false},  // 90 É
    {0x00E6, 'a', false},  // 91 æ
    {0x00C6, 'A', false},  // 92 Æ
    {0x00F4, 'o', false},  // 93 ô
    {0x00F6, 'o', false},  // 94 ö
    {0x00F2, 'o', false},  // 95 ò
    {0x00FB, 'u', false},  // 96 û
    {0x00F9, 'u', false},  // 97 ù
    {0x00FF, 'y', false},  // 98 ÿ
    {0x00D6, 'O', false},  // 99 Ö
    {0x00DC, 'U', false},  // 9A Ü
    {0x00A2, 'c', false},  // 9B ¢
    {0x00A3, 'L', false},  // 9C £
    {0x00A5, 'Y', false},  // 9D ¥
    {0x20A7, 'P', false},  // 9E ₧
    {0x0192, 'f', false},  // 9F ƒ
    {0x00E1, 'a', false},  // A0 á
    {0x00ED, 'i', false},  // A1 í
    {0x00F3, 'o', false},  // A2 ó
    {0x00FA, 'u', false},  // A3 ú
    {0x00F1, 'n', false},  // A4 ñ
    {0x00D1, 'N', false},  // A5 Ñ
    {0x00AA, 'a', false},  // A6 ª
    {0x00BA, 'o', false},  // A7 º
    {0x00BF, '?', false},  // A8 ¿
    {0x2310, '-', false},  // A9 ⌐
    {0x00AC, '-', false},  // AA ¬
    {0x00BD, '2', false},  // AB ½
    {0x00BC, '4', false},  // AC ¼
    {0x00A1, '!', false},  // AD ¡
    {0x00AB, '<', false},  // AE «
    {0x00BB, '>', false},  // AF »
    {0x2591, 'a', true},  // B0 ░
    {0x2592, 'a', true},  // B1 ▒
    {0x2593, 'a', true},  // B2 ▓
    {0x2502, 'x', true},  // B3 │
    {0x2524, 'u', true},  // B4 ┤
    {0x2561, 'u', true},  // B5 ╡
    {0x2562, 'u', true},  // B6 ╢
    {0x2556, 'k', true},  // B7 ╖
    {0x2555, 'k', true},  // B8 ╕
    {0x2563, 'u', true},  // B9 ╣
    {0x2551, 'x', true},  // BA ║
    {0x2557, 'k', true},  // BB ╗
    {0x255D, 'j', true},  // BC ╝
    {0x255C, 'j', true},  // BD ╜
    {0x255B, 'j', true},  // BE ╛
    {0x2510, 'k', true},  // BF ┐
    {0x2514, 'm', true},  // C0 └
    {0x2534, 'v', true},  // C1 ┴
    {0x252C, 'w', true},  // C2 ┬
    {0x251C, 't', true},  // C3 ├
    {0x2500, 'q', true},  // C4 ─
    {0x253C, 'n', true},  // C5 ┼
    {0x255E, 't', true},  // C6 ╞
    {0x255F, 't', true},  // C7 ╟
    {0x255A, 'm', true},  // C8 ╚
    {0x2554, 'l', true},  // C9 ╔
    {0x2569, 'v', true},  // CA ╩
    {0x2566, 'w', true},  // CB ╦
    {0x2560, 't', true},  // CC ╠
    {0x2550, 'q', true},  // CD ═
    {0x256C, 'n', true},  // CE ╬
    {0x2567, 'v', true},  // CF ╧
    {0x2568, 'v', true},  // D0 ╨
    {0x2564, 'w', true},  // D1 ╤
    {0x2565, 'w', true},  // D2 ╥
    {0x2559, 'm', true},  // D3 ╙
    {0x2558, 'm', true},  // D4 ╘
    {0x2552, 'l', true},  // D5 ╒
    {0x2553, 'l', true},  // D6 ╓
    {0x256B, 'n', true},  // D7 ╫
    {0x256A, 'n', true},  // D8 ╪
    {0x2518, 'j', true},  // D9 ┘
    {0x250C, 'l', true},  // DA ┌
    {0x2588, '0', true},  // DB █
    {0x2584, '0', true},  // DC ▄
    {0x258C, '0', true},  // DD ▌
    {0x2590, '0', true},  // DE ▐
    {0x2580, '0', true},  // DF ▀
    {0x03B1, 'a', false},  // E0 α
    {0x00DF, 'B', false},  // E1 ß
    {0x0393, 'G', false},  // E2 Γ
    {0x03C0, 'n', false},  // E3 π
    {0x03A3, 'E', false},  // E4 Σ
    {0x03C3, 'o', false},  // E5 σ
    {0x00B5, 'u', false},  // E6 µ
    {0x03C4, 't', false},  // E7 τ
    {0x03A6, 'O', false},  // E8 Φ
    {0x0398, 'O', false},  // E9 Θ
    {0x03A9, 'O', false},  // EA Ω
    {0x03B4, 'd', false},  // EB δ
    {0x221E, '8', false},  // EC ∞
    {0x03C6, 'o', false},  // ED φ
    {0x03B5, 'e', false},  // EE ε
    {0x2229, 'n', false},  // EF ∩
    {0x2261, '=', false},  // F0 ≡
    {0x00B1, '+', false},  // F1 ±
    {0x2265, '>', false},  // F2 ≥
    {0x2264, '<', false},  // F3 ≤
    {0x2320, '(', false},  // F4 ⌠
    {0x2321, ')', false},  // F5 ⌡
    {0x00F7, '/', false},  // F6 ÷
    {0x2248, '~', false},  // F7 ≈
    {0x00B0, 'o', false},  // F8 °
    {0x2219, '.', false},  // F9 ∙
    {0x00B7, '.', false},  // FA ·
    {0x221A, 'v', false},  // FB √
    {0x207F, 'n', false},  // FC ⁿ
    {0x00B2, '2', false},  // FD ²
    {0x25A0, '#', false},  // FE ■
    {0x00A0, ' ', false},  // FF  
};

// Every glyph is in the Basic Multilingual Plane, in a few of its 256-point
// blocks: a block's index, then one byte per code point of that block,
// answers a typed character in two look-ups from 2.5 KB instead of a 64 KB
// table. 0 is "none", as code 0's blank is typed as 0x20; the lowest code
// of a glyph holds. Table 0 is the empty block.
constexpr int glyph_block_count() {
    bool used[256] = {};
    int count = 0;
    for (int c = 1; c <= 255; ++c) {
        const auto block = static_cast<unsigned>(glyphs[c].unicode >> 8);
        if (!used[block]) ++count;
        used[block] = true;
    }
    return count;
}

struct FromUnicode {
    uint8_t block[256] = {};
    uint8_t code[glyph_block_count() + 1][256] = {};
    constexpr FromUnicode() {
        int next = 1;
        for (int c = 1; c <= 255; ++c) {
            uint8_t& index = block[glyphs[c].unicode >> 8];
            if (index == 0) index = static_cast<uint8_t>(next++);
        }
        for (int c = 255; c >= 1; --c)
            code[block[glyphs[c].unicode >> 8]][glyphs[c].unicode & 0xFF] = static_cast<uint8_t>(c);
    }
};
constexpr FromUnicode from_unicode{};

}  // namespace

const Glyph& cp437_glyph(uint8_t code) { return glyphs[code]; }

int cp437_from_unicode(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<int>(character);
    if (character >= 0x10000) return -1;
    const int code = from_unicode.code[from_unicode.block[character >> 8]][character & 0xFF];
    return code == 0 ? -1 : code;
}

int encode_utf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

}  // namespace rovat
