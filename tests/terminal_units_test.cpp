// The terminal platform's pure parts: the key decoder, the code page 437
// table and the attribute mapping.
#include <curses.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal_attributes.h"
#include "core/cp437.h"
#include "platform/terminal_keys.h"

using rovat::Key;
using rovat::term::TermInput;
namespace scan = rovat::scan;

namespace {

// One thing the terminal does: an input arriving `elapsed` ms after the one
// before, or (idle) nothing arriving for `elapsed` ms.
struct Step {
    bool idle;
    TermInput input;
    int elapsed;
};
Step ch(uint32_t c, int elapsed = 0) { return {false, {false, c}, elapsed}; }
Step fk(int code, int elapsed = 0) { return {false, {true, static_cast<uint32_t>(code)}, elapsed}; }
Step idle(int elapsed) { return {true, {}, elapsed}; }

constexpr Key esc{27, scan::escape};
constexpr Key ext(uint8_t s) { return Key{0, s}; }
constexpr Key chr(uint8_t c) { return Key{c, 0}; }

struct DecoderCase {
    const char* family;
    const char* what;
    std::vector<Step> steps;
    std::vector<Key> expected;
};

std::string describe(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& k : keys) text += "(" + std::to_string(k.character) + "," + std::to_string(k.scan) + ")";
    return text;
}

std::vector<Key> decode(const std::vector<Step>& steps, int delay = 50) {
    rovat::term::KeyDecoder decoder(delay);
    std::vector<Key> keys;
    Key key{};
    for (const Step& s : steps) {
        if (s.idle) {
            decoder.idle(s.elapsed);
        } else {
            decoder.feed(s.input, s.elapsed);
        }
        while (decoder.next(key)) keys.push_back(key);
    }
    return keys;
}

TEST(KeyDecoder, DecidesKeysByTerminalFamily) {
    const Key enter{13, scan::enter}, backspace{8, scan::backspace}, tab{9, scan::tab};
    const std::vector<DecoderCase> cases = {
        // Escape timing, the same on every terminal.
        {"any", "ESC with nothing after it for 49 ms is still undecided", {ch(27), idle(49)}, {}},
        {"any", "ESC with nothing after it for 50 ms is Escape", {ch(27), idle(50)}, {esc}},
        {"any", "ESC and 1 within 49 ms is Alt-1, F1", {ch(27), ch('1', 49)}, {ext(scan::f1)}},
        {"any", "ESC and 1 at 50 ms are Escape and 1", {ch(27), ch('1', 50)}, {esc, chr('1')}},
        {"any", "Alt-9 is F9, Alt-0 is F10", {ch(27), ch('9'), ch(27), ch('0')}, {ext(scan::f9), ext(scan::f10)}},
        {"any", "ESC Tab together is Shift-Tab", {ch(27), ch(9, 3)}, {ext(scan::tab)}},
        {"any", "ESC then Tab late are Escape and Tab", {ch(27), ch(9, 80)}, {esc, tab}},
        {"any", "ESC then a letter: Escape, then the letter", {ch(27), ch('f', 1)}, {esc, chr('f')}},
        {"any", "ESC ESC 2: Escape, then Alt-2", {ch(27), ch(27, 1), ch('2', 1)}, {esc, ext(scan::f2)}},
        {"any", "ESC then a cursor key: Escape, then the key", {ch(27), fk(KEY_UP, 1)}, {esc, ext(scan::up)}},
        {"any", "a digit without ESC is a digit", {ch('5', 10)}, {chr('5')}},
        {"any", "idle without ESC decides nothing", {idle(500)}, {}},
        // xterm and its descendants, terminfo matching.
        {"xterm", "F1 and F10", {fk(KEY_F(1)), fk(KEY_F(10))}, {ext(scan::f1), ext(scan::f10)}},
        {"xterm", "F11 and F12 have no use", {fk(KEY_F(11)), fk(KEY_F(12))}, {ext(scan::unused), ext(scan::unused)}},
        {"xterm", "Shift-Tab", {fk(KEY_BTAB)}, {ext(scan::tab)}},
        {"xterm", "arrows", {fk(KEY_UP), fk(KEY_DOWN), fk(KEY_LEFT), fk(KEY_RIGHT)},
         {ext(scan::up), ext(scan::down), ext(scan::left), ext(scan::right)}},
        {"xterm", "editing keys", {fk(KEY_HOME), fk(KEY_END), fk(KEY_PPAGE), fk(KEY_NPAGE), fk(KEY_IC), fk(KEY_DC)},
         {ext(scan::home), ext(scan::end), ext(scan::page_up), ext(scan::page_down), ext(scan::insert),
          ext(scan::del)}},
        {"xterm", "keypad corners", {fk(KEY_A1), fk(KEY_C1), fk(KEY_A3), fk(KEY_C3)},
         {ext(scan::home), ext(scan::end), ext(scan::page_up), ext(scan::page_down)}},
        {"xterm", "Enter as CR, LF and keypad Enter", {ch(13), ch(10), fk(KEY_ENTER)}, {enter, enter, enter}},
        {"xterm", "Backspace as DEL, BS and KEY_BACKSPACE", {ch(0x7F), ch(8), fk(KEY_BACKSPACE)},
         {backspace, backspace, backspace}},
        {"xterm", "Ctrl-C, Ctrl-S, Ctrl-Z, Ctrl-\\ are characters", {ch(3), ch(19), ch(26), ch(28)},
         {chr(3), chr(19), chr(26), chr(28)}},
        {"xterm", "resize and mouse are not keys", {fk(KEY_RESIZE), fk(KEY_MOUSE), ch('a')}, {chr('a')}},
        {"xterm", "an unknown function key has no use", {fk(KEY_SUSPEND)}, {ext(scan::unused)}},
        // vt220 and the Linux console: Find and Select stand where Home and End are.
        {"vt220", "Find and Select", {fk(KEY_FIND), fk(KEY_SELECT)}, {ext(scan::home), ext(scan::end)}},
        // UTF-8 input.
        {"utf-8", "a letter code page 437 holds", {ch(0xE9), ch(0xC7)}, {chr(0x82), chr(0x80)}},
        {"utf-8", "a box and a shade character", {ch(0x2554), ch(0x2591)}, {chr(0xC9), chr(0xB0)}},
        {"utf-8", "a character code page 437 cannot hold", {ch(0x20AC), ch(0x4E2D)},
         {ext(scan::unused), ext(scan::unused)}},
        {"utf-8", "NUL (Ctrl-Space) has no use", {ch(0)}, {ext(scan::unused)}},
    };
    for (const DecoderCase& c : cases) {
        const std::vector<Key> got = decode(c.steps);
        EXPECT_EQ(describe(got), describe(c.expected)) << c.family << ": " << c.what;
    }
}

TEST(KeyDecoder, HonoursTheUsersEscapeDelay) {
    EXPECT_EQ(describe(decode({ch(27), ch('3', 150)}, 200)), describe({ext(scan::f3)}));
    EXPECT_EQ(describe(decode({ch(27), idle(199)}, 200)), "");
    EXPECT_EQ(describe(decode({ch(27), idle(200)}, 200)), describe({esc}));
}

// What each sequence that a mismatched TERM lets through must become, once
// registered: the decoder sees the key code it was registered with.
TEST(KeyDecoder, RegisteredSequencesBecomeTheirKeys) {
    struct Expected {
        const char* bytes;
        Key key;
    };
    const Expected expected[] = {
        {"\033OP", ext(scan::f1)},   {"\033OQ", ext(scan::f2)},   {"\033OR", ext(scan::f3)},
        {"\033OS", ext(scan::f4)},   {"\033[11~", ext(scan::f1)}, {"\033[12~", ext(scan::f2)},
        {"\033[13~", ext(scan::f3)}, {"\033[14~", ext(scan::f4)}, {"\033[15~", ext(scan::f5)},
        {"\033[[A", ext(scan::f1)},  {"\033[[B", ext(scan::f2)},  {"\033[[C", ext(scan::f3)},
        {"\033[[D", ext(scan::f4)},  {"\033[[E", ext(scan::f5)},  {"\033[Z", ext(scan::tab)},
        {"\033OM", {13, scan::enter}},
    };
    ASSERT_EQ(rovat::term::extra_sequence_count, static_cast<int>(std::size(expected)));
    for (const Expected& e : expected) {
        const rovat::term::ExtraSequence* found = nullptr;
        for (int i = 0; i < rovat::term::extra_sequence_count; ++i) {
            if (std::strcmp(rovat::term::extra_sequences[i].bytes, e.bytes) == 0) found = &rovat::term::extra_sequences[i];
        }
        ASSERT_NE(found, nullptr) << "not registered: ESC" << (e.bytes + 1);
        EXPECT_EQ(describe(decode({fk(found->key_code)})), describe({e.key})) << "ESC" << (e.bytes + 1);
    }
    // Left unregistered, the same bytes fall apart into Escape and characters.
    EXPECT_EQ(describe(decode({ch(27), ch('O', 1), ch('P', 0)})), describe({esc, chr('O'), chr('P')}));
}

TEST(Cp437, EveryCodeHasAGlyphAndAPlainFallback) {
    for (int code = 0; code < 256; ++code) {
        const rovat::Glyph& g = rovat::cp437_glyph(static_cast<uint8_t>(code));
        EXPECT_GE(g.fallback, 0x20) << code;
        EXPECT_LT(g.fallback, 0x7F) << code;
        if (g.line_drawing) {
            EXPECT_NE(std::strchr("lkmjqxtuvwna0", g.fallback), nullptr) << code;
        }
        if (code == 0 || code == 0x20) {
            EXPECT_EQ(g.unicode, U' ') << code;
        } else {
            // Distinct glyphs: a typed glyph comes back as its own code.
            EXPECT_EQ(rovat::cp437_from_unicode(g.unicode), code) << code;
        }
    }
}

TEST(Cp437, ShowsTheIbmGlyphs) {
    struct Row {
        uint8_t code;
        char32_t unicode;
        char fallback;
        bool line_drawing;
    };
    const Row rows[] = {
        {0x01, U'☺', 'o', false}, {0x0F, U'☼', '*', false}, {0x10, U'►', '>', false}, {0x1F, U'▼', 'v', false},
        {0x7F, U'⌂', '^', false}, {0x41, U'A', 'A', false}, {0x80, U'Ç', 'C', false}, {0x9B, U'¢', 'c', false},
        {0xB0, U'░', 'a', true},  {0xB2, U'▓', 'a', true},  {0xB3, U'│', 'x', true},  {0xBA, U'║', 'x', true},
        {0xBB, U'╗', 'k', true},  {0xBC, U'╝', 'j', true},  {0xC4, U'─', 'q', true},  {0xC5, U'┼', 'n', true},
        {0xC8, U'╚', 'm', true},  {0xC9, U'╔', 'l', true},  {0xCD, U'═', 'q', true},  {0xCB, U'╦', 'w', true},
        {0xCA, U'╩', 'v', true},  {0xCC, U'╠', 't', true},  {0xB9, U'╣', 'u', true},  {0xDB, U'█', '0', true},
        {0xDF, U'▀', '0', true},  {0xE0, U'α', 'a', false}, {0xE1, U'ß', 'B', false}, {0xEA, U'Ω', 'O', false},
        {0xF8, U'°', 'o', false}, {0xFE, U'■', '#', false}, {0xFF, U'\u00A0', ' ', false},
    };
    for (const Row& r : rows) {
        const rovat::Glyph& g = rovat::cp437_glyph(r.code);
        EXPECT_EQ(static_cast<uint32_t>(g.unicode), static_cast<uint32_t>(r.unicode)) << std::hex << int{r.code};
        EXPECT_EQ(g.fallback, r.fallback) << std::hex << int{r.code};
        EXPECT_EQ(g.line_drawing, r.line_drawing) << std::hex << int{r.code};
    }
    EXPECT_EQ(rovat::cp437_from_unicode(U'€'), -1);
    EXPECT_EQ(rovat::cp437_from_unicode(U' '), 0x20);
}

TEST(Attributes, MapForSixteenEightAndNoColours) {
    struct Row {
        uint8_t attribute;
        int colours;
        int foreground, background;
        bool bold, underline, reverse, blank;
    };
    // Curses colours: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
    const Row rows[] = {
        {0x07, 256, 7, 0, false, false, false, false},   {0x70, 256, 0, 7, false, false, false, false},
        {0x1E, 256, 11, 4, false, false, false, false},  {0x4F, 256, 15, 1, false, false, false, false},
        {0x5F, 16, 15, 5, false, false, false, false},   {0x2F, 16, 15, 2, false, false, false, false},
        {0x03, 16, 6, 0, false, false, false, false},    {0x06, 16, 3, 0, false, false, false, false},
        {0x8E, 16, 11, 0, false, false, false, false},   {0x1E, 8, 3, 4, true, false, false, false},
        {0x0C, 8, 1, 0, true, false, false, false},      {0x07, 8, 7, 0, false, false, false, false},
        {0x07, 0, -1, -1, false, false, false, false},   {0x70, 0, -1, -1, false, false, true, false},
        {0x78, 0, -1, -1, true, false, true, false},     {0x0F, 0, -1, -1, true, false, false, false},
        {0x01, 0, -1, -1, false, true, false, false},    {0x09, 2, -1, -1, true, true, false, false},
        {0x81, 0, -1, -1, false, true, false, false},    {0x00, 0, -1, -1, false, false, false, true},
        {0x77, 0, -1, -1, false, false, false, true},    {0x1E, 0, -1, -1, true, false, false, false},
        {0x20, 0, -1, -1, false, false, false, false},
    };
    for (const Row& r : rows) {
        const rovat::term::CellStyle s = rovat::term::map_attribute(r.attribute, r.colours);
        const std::string where = "attribute " + std::to_string(r.attribute) + ", " + std::to_string(r.colours) + " colours";
        EXPECT_EQ(s.foreground, r.foreground) << where;
        EXPECT_EQ(s.background, r.background) << where;
        EXPECT_EQ(s.bold, r.bold) << where;
        EXPECT_EQ(s.underline, r.underline) << where;
        EXPECT_EQ(s.reverse, r.reverse) << where;
        EXPECT_EQ(s.blank, r.blank) << where;
    }
}

}  // namespace
