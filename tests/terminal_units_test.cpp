// The terminal platform's pure parts: the key decoder, the code page 437
// table and the attribute mapping.
#include <curses.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "platform/terminal_attributes.h"
#include "platform/terminal_keys.h"
#include "support/terminal_description.h"

using rovat::Key;
using rovat::term::KeyDecoder;
namespace scan = rovat::scan;

namespace {

// One thing the terminal does: bytes arriving together, the first `elapsed`
// ms after the byte before it, or (idle) nothing arriving for `elapsed` ms.
struct Step {
    // Selects which of the other fields count: an idle step has no bytes.
    bool idle;
    std::string bytes;
    int elapsed;
};
Step in(std::string bytes, int elapsed = 0) { return {false, std::move(bytes), elapsed}; }
Step idle(int elapsed) { return {true, {}, elapsed}; }

// A key is a character and a scan code. Escape has both, an extended key has character 0, and
// chr() leaves the scan code 0 for keys that are told by their character alone.
constexpr Key esc{27, scan::escape};
constexpr Key ext(uint8_t s) { return Key{0, s}; }
constexpr Key chr(uint8_t c) { return Key{c, 0}; }
// Stands for input that was recognised as one key but does nothing. It differs from no key at all,
// which is what dropped bytes and mouse reports give.
const Key unused = ext(scan::unused);

// Keys are compared as text, so that a failure shows both lists in full: chr('1') reads "(49,0)",
// and no keys read as an empty string.
std::string describe(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& k : keys) text += "(" + std::to_string(k.character) + "," + std::to_string(k.scan) + ")";
    return text;
}

struct Decoded {
    std::vector<Key> keys;
    bool dropped = false;
};

// Feeds the steps in order and gathers what is decided. The decoder is the caller's and keeps what
// it still holds, so a later run can carry on from an Escape left waiting by an earlier one.
Decoded run(KeyDecoder& decoder, const std::vector<Step>& steps) {
    Decoded out;
    Key key{};
    for (const Step& s : steps) {
        if (s.idle) {
            decoder.idle(s.elapsed);
        } else {
            for (size_t i = 0; i < s.bytes.size(); ++i) {
                // Only a step's first byte carries its delay; the others count as arriving in the
                // same read. This form of next() hands out keys alone, so a mouse report leaves
                // nothing in the list.
                decoder.feed(static_cast<uint8_t>(s.bytes[i]), i == 0 ? s.elapsed : 0);
                while (decoder.next(key)) out.keys.push_back(key);
            }
        }
        while (decoder.next(key)) out.keys.push_back(key);
        // take_dropped() stands first so that it is called after each step; the other way round,
        // || would skip it once something had been dropped.
        out.dropped = decoder.take_dropped() || out.dropped;
    }
    return out;
}

// A decoder that knows a terminal type's key strings, as the terminal
// platform sets it up.
class TerminalKeys {
public:
    // The description has to be loaded before its key strings can be added. When it cannot be,
    // known stays false and the decoder has no strings of that terminal, so tests check known
    // before they trust a result.
    explicit TerminalKeys(const char* type, int delay = 50) : decoder(delay) {
        if (rovat::test::load_terminal_description(type)) {
            rovat::term::add_terminal_sequences(decoder);
            known = true;
        }
    }
    KeyDecoder decoder;
    bool known = false;
};

// The two flags at the end are compared in each row, so leaving them out claims that nothing was
// dropped and that no Escape is left waiting.
struct DecoderCase {
    const char* family;  // a terminal type
    const char* what;
    std::vector<Step> steps;
    std::vector<Key> expected;
    bool dropped = false;  // bytes that were no character were dropped
    bool undecided = false;  // an ESC still waits for what follows
};

TEST(KeyDecoder, DecidesKeysByTerminalFamily) {
    // These three have a character and a scan code, so neither chr() nor ext() can build them.
    const Key enter{13, scan::enter}, backspace{8, scan::backspace}, tab{9, scan::tab};
    const std::string bad_paste(600, '\xFF');
    // Some strings are split after a \x escape because it takes in every hex digit that follows:
    // "\x1b" "9" is ESC and 9, where "\x1b9" would be a single number too large for a char. The
    // same goes for a following letter from a to f. Delays are exact at the edge: with a limit of
    // 50, a byte after 49 ms still belongs to the ESC and one after 50 does not.
    const std::vector<DecoderCase> cases = {
        // Escape timing, the same on every terminal.
        {"xterm", "ESC with nothing after it for 49 ms is still undecided", {in("\x1b"), idle(49)}, {}, false, true},
        {"xterm", "ESC with nothing after it for 50 ms is Escape", {in("\x1b"), idle(50)}, {esc}},
        {"xterm", "ESC and 1 within 49 ms is Alt-1, F1", {in("\x1b"), in("1", 49)}, {ext(scan::f1)}},
        {"xterm", "ESC and 1 at 50 ms are Escape and 1", {in("\x1b"), in("1", 50)}, {esc, chr('1')}},
        {"xterm",
         "Alt-9 is F9, Alt-0 is F10",
         {in("\x1b"
             "9\x1b"
             "0")},
         {ext(scan::f9), ext(scan::f10)}},
        {"xterm", "ESC Tab together is Shift-Tab", {in("\x1b"), in("\t", 3)}, {ext(scan::tab)}},
        {"xterm", "ESC then Tab late are Escape and Tab", {in("\x1b"), in("\t", 80)}, {esc, tab}},
        {"xterm",
         "ESC then a letter: Escape, then the letter",
         {in("\x1b"
             "f")},
         {esc, chr('f')}},
        {"xterm",
         "ESC ESC 2: Escape, then Alt-2",
         {in("\x1b\x1b"
             "2")},
         {esc, ext(scan::f2)}},
        {"xterm", "ESC then a cursor key: Escape, then the key", {in("\x1b\x1bOA")}, {esc, ext(scan::up)}},
        {"xterm", "ESC ESC alone for the delay: two Escapes", {in("\x1b\x1b"), idle(50)}, {esc, esc}},
        {"xterm", "a digit without ESC is a digit", {in("5", 10)}, {chr('5')}},
        {"xterm", "idle without ESC decides nothing", {idle(500)}, {}},
        // Sequences split between reads.
        {"xterm", "F1 in two reads within the delay", {in("\x1bO"), in("P", 10)}, {ext(scan::f1)}},
        {"xterm", "F10 in two reads within the delay", {in("\x1b[2"), in("1~", 10)}, {ext(scan::f10)}},
        {"xterm", "a sequence cut by the delay falls apart", {in("\x1b["), in("A", 60)}, {esc, chr('['), chr('A')}},
        {"xterm", "ESC [ and nothing more: Escape and [", {in("\x1b["), idle(50)}, {esc, chr('[')}},
        // xterm and its descendants: the description's strings (keypad mode) and the other cursor mode's.
        {"xterm", "F1 and F10", {in("\x1bOP\x1b[21~")}, {ext(scan::f1), ext(scan::f10)}},
        {"xterm", "F11 and F12 have no use", {in("\x1b[23~\x1b[24~")}, {unused, unused}},
        {"xterm", "Shift-Tab", {in("\x1b[Z")}, {ext(scan::tab)}},
        {"xterm",
         "arrows in keypad mode",
         {in("\x1bOA\x1bOB\x1bOD\x1bOC")},
         {ext(scan::up), ext(scan::down), ext(scan::left), ext(scan::right)}},
        {"xterm",
         "arrows in normal mode",
         {in("\x1b[A\x1b[B\x1b[D\x1b[C")},
         {ext(scan::up), ext(scan::down), ext(scan::left), ext(scan::right)}},
        {"xterm",
         "editing keys",
         {in("\x1bOH\x1bOF\x1b[5~\x1b[6~\x1b[2~\x1b[3~")},
         {ext(scan::home), ext(scan::end), ext(scan::page_up), ext(scan::page_down), ext(scan::insert),
          ext(scan::del)}},
        {"xterm", "Enter as CR, LF and keypad Enter", {in("\r\n\x1bOM")}, {enter, enter, enter}},
        {"xterm", "Backspace as DEL and BS", {in("\x7f\b")}, {backspace, backspace}},
        {"xterm",
         "Ctrl-C, Ctrl-S, Ctrl-Z, Ctrl-\\ are characters",
         {in("\x03\x13\x1a\x1c")},
         {chr(3), chr(19), chr(26), chr(28)}},
        {"xterm",
         "a modified cursor key has no use",
         {in("\x1b[1;5A"
             "a")},
         {unused, chr('a')}},
        {"xterm",
         "a mouse report is no key",
         {in("\x1b[<0;10;5M"
             "b")},
         {chr('b')}},
        {"xterm",
         "a control sequence too long to hold is still one key",
         {in("\x1b[" + std::string(30, '1') + "9m")},
         {unused}},
        // vt220 and the Linux console: Find and Select stand where Home and End are.
        {"vt220", "Find and Select", {in("\x1b[1~\x1b[4~")}, {ext(scan::home), ext(scan::end)}},
        {"linux", "F1 and F5", {in("\x1b[[A\x1b[[E")}, {ext(scan::f1), ext(scan::f5)}},
        {"linux", "Home and End", {in("\x1b[1~\x1b[4~")}, {ext(scan::home), ext(scan::end)}},
        // UTF-8 input.
        {"xterm", "a letter code page 437 holds", {in("\xc3\xa9\xc3\x87")}, {chr(0x82), chr(0x80)}},
        {"xterm", "a letter split between reads", {in("\xc3"), in("\xa9", 500)}, {chr(0x82)}},
        {"xterm", "a box and a shade character", {in("\xe2\x95\x94\xe2\x96\x91")}, {chr(0xC9), chr(0xB0)}},
        {"xterm",
         "characters code page 437 cannot hold",
         {in("\xe2\x82\xac\xe4\xb8\xad\xf0\x9f\x98\x80")},
         {unused, unused, unused}},
        {"xterm", "NUL (Ctrl-Space) has no use", {in(std::string(1, '\0'))}, {unused}},
        // Bytes that are no UTF-8 are dropped; what follows them still arrives.
        {"xterm", "a paste of 600 bytes 0xFF, then text", {in(bad_paste + "Mx")}, {chr('M'), chr('x')}, true},
        {"xterm", "Latin-1 text", {in("M\xfcller")}, {chr('M'), chr('l'), chr('l'), chr('e'), chr('r')}, true},
        {"xterm",
         "a lead byte cut short by a letter",
         {in("\xc3"
             "a")},
         {chr('a')},
         true},
        {"xterm",
         "a lead byte cut short by Alt-1",
         {in("\xe2\x82\x1b"
             "1")},
         {ext(scan::f1)},
         true},
        {"xterm",
         "a continuation byte alone",
         {in("\x80"
             "b")},
         {chr('b')},
         true},
        {"xterm",
         "an overlong slash",
         {in("\xc0\xaf"
             "c")},
         {chr('c')},
         true},
        {"xterm",
         "an overlong three-byte form",
         {in("\xe0\x80\xaf"
             "c")},
         {chr('c')},
         true},
        {"xterm",
         "a surrogate",
         {in("\xed\xa0\x80"
             "d")},
         {chr('d')},
         true},
        {"xterm",
         "beyond U+10FFFF",
         {in("\xf4\x90\x80\x80"
             "e")},
         {chr('e')},
         true},
        {"xterm", "ESC before a bad byte is Escape", {in("\x1b\xff"), idle(50)}, {esc}, true},
    };
    for (const DecoderCase& c : cases) {
        // A new decoder for each row, so that an ESC left waiting in one cannot join the bytes of
        // the next.
        TerminalKeys keys(c.family);
        // Stops here, since without the description the rows would fail one after another for a
        // reason that has nothing to do with decoding.
        ASSERT_TRUE(keys.known) << "no terminal description for " << c.family;
        const Decoded got = run(keys.decoder, c.steps);
        EXPECT_EQ(describe(got.keys), describe(c.expected)) << c.family << ": " << c.what;
        EXPECT_EQ(got.dropped, c.dropped) << c.family << ": " << c.what;
        // Tells an Escape still being waited for from one that was lost: in the 49 ms row the key
        // list is empty either way.
        EXPECT_EQ(keys.decoder.escape_pending(), c.undecided) << c.family << ": " << c.what;
    }
}

// A control sequence is one unused key however long it is: nothing of it
// reaches a field, and what follows it is decoded as usual.
TEST(KeyDecoder, SequencesOfAnyLengthAreOneUnusedKey) {
    const auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    // The first row is 2 + 80 + 1 = 83 bytes up to its M, and still one key. An ESC or Enter
    // inside an overlong sequence ends it and then counts as itself, so two keys come out. Silence
    // also ends it as one unused key, unlike a short ESC [, which falls apart into Escape and '['.
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<Key> expected;
    } cases[] = {
        {"forty parameters", {in("\x1b[" + repeated("1;", 40) + "Mx")}, {unused, chr('x')}},
        {"one byte more than is held", {in("\x1b[" + repeated("1", 31) + "~x")}, {unused, chr('x')}},
        {"a thousand digits", {in("\x1b[" + repeated("9", 1000) + "hx")}, {unused, chr('x')}},
        {"in pieces", {in("\x1b[" + repeated("1;", 20)), in(repeated("1;", 20), 10), in("Mx", 10)}, {unused, chr('x')}},
        {"cut short by an Escape", {in("\x1b[" + repeated("1", 40) + "\x1b[Ax")}, {unused, ext(scan::up), chr('x')}},
        {"cut short by Enter", {in("\x1b[" + repeated("1", 40) + "\r")}, {unused, Key{13, scan::enter}}},
        {"nothing more", {in("\x1b[" + repeated("1", 40)), idle(1000)}, {unused}},
        {"mouse parameters beyond any report", {in("\x1b[<" + repeated("1;", 30) + "Mx")}, {unused, chr('x')}},
    };
    for (const auto& c : cases) {
        TerminalKeys keys("xterm-256color");
        ASSERT_TRUE(keys.known);
        EXPECT_EQ(describe(run(keys.decoder, c.steps).keys), describe(c.expected)) << c.what;
        // The end of an overlong sequence must also end the waiting, or the next key typed would
        // be taken as part of it.
        EXPECT_FALSE(keys.decoder.escape_pending()) << c.what;
    }
}

TEST(KeyDecoder, HonoursTheUsersEscapeDelay) {
    // 150 ms lies between the usual 50 and the 200 set here, so Alt-3 is recognised only if the
    // decoder uses the delay it was given.
    TerminalKeys keys("xterm", 200);
    EXPECT_EQ(describe(run(keys.decoder, {in("\x1b"), in("3", 150)}).keys), describe({ext(scan::f3)}));
    // One ms short of the delay. The ESC stays in the decoder, and the next line, which sends no
    // bytes, gets its Escape from there.
    EXPECT_EQ(describe(run(keys.decoder, {in("\x1b"), idle(199)}).keys), "");
    EXPECT_EQ(describe(run(keys.decoder, {idle(200)}).keys), describe({esc}));
}

// A single-byte locale: every byte is the locale's character, and one it
// cannot name is a key of no use rather than dropped.
TEST(KeyDecoder, SingleByteLocaleTakesEveryByteAsACharacter) {
    char32_t latin1[256];
    // Latin-1 codes are the first 256 of Unicode, except that 0x80 to 0x9F are marked here as
    // having no character, with U+FFFD.
    for (int b = 0; b < 256; ++b) latin1[b] = b < 0x80 || b >= 0xA0 ? static_cast<char32_t>(b) : U'\uFFFD';
    // The table replaces UTF-8 decoding. 0xFC becomes U+00FC, which is 0x81 in code page 437,
    // while 0x85 has no character and becomes an unused key. Without a table the same 0xFC is
    // dropped, as the Latin-1 row of the first test shows.
    KeyDecoder decoder(50, latin1);
    const Decoded got = run(decoder, {in("M\xfc\x85x")});
    EXPECT_EQ(describe(got.keys), describe({chr('M'), chr(0x81), unused, chr('x')}));
    EXPECT_FALSE(got.dropped);
}

// Where one sequence begins another, the longer wins when it arrives and
// the shorter when the next byte or the delay says it is complete.
TEST(KeyDecoder, ASequenceThatBeginsALongerOne) {
    // ESC O x is F1 and ESC O x y is F2, so after the x the decoder has to wait. A z proves the
    // shorter one complete and is then a key itself; an ESC does the same and begins the next
    // sequence.
    const struct {
        std::vector<Step> steps;
        std::vector<Key> expected;
    } cases[] = {
        {{in("\x1bOx"), idle(50)}, {ext(scan::f1)}},
        {{in("\x1bOxy")}, {ext(scan::f2)}},
        {{in("\x1bOxz")}, {ext(scan::f1), chr('z')}},
        {{in("\x1bOx\x1bOxy")}, {ext(scan::f1), ext(scan::f2)}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder(50);
        ASSERT_TRUE(decoder.add_sequence("\x1bOx", KEY_F(1)));
        ASSERT_TRUE(decoder.add_sequence("\x1bOxy", KEY_F(2)));
        // Tried after both were accepted: the equal string is refused and changes nothing, so the
        // rows still expect F1 and not F3.
        EXPECT_FALSE(decoder.add_sequence("\x1bOx", KEY_F(3))) << "the first of two equal ones holds";
        EXPECT_EQ(describe(run(decoder, c.steps).keys), describe(c.expected)) << describe(c.expected);
    }
}

TEST(KeyDecoder, TerminalEventsAreNoKeys) {
    Key key{};
    // Curses reports a resize and the mouse through the same codes as keys. False means there is
    // no key to hand on, while the suspend key is a real key and comes out as unused.
    EXPECT_FALSE(rovat::term::to_bios_key({true, static_cast<uint32_t>(KEY_RESIZE)}, key));
    EXPECT_FALSE(rovat::term::to_bios_key({true, static_cast<uint32_t>(KEY_MOUSE)}, key));
    ASSERT_TRUE(rovat::term::to_bios_key({true, static_cast<uint32_t>(KEY_SUSPEND)}, key));
    EXPECT_EQ(describe({key}), describe({unused}));
}

// What each sequence that a mismatched TERM lets through becomes, with no
// terminal description behind it.
TEST(KeyDecoder, ExtraSequencesBecomeTheirKeys) {
    // The expected keys are written out here and not taken from extra_sequences, so a wrong key
    // code there shows as a difference.
    struct Expected {
        const char* bytes;
        Key key;
    };
    const Expected expected[] = {
        {"\033OP", ext(scan::f1)},       {"\033OQ", ext(scan::f2)},         {"\033OR", ext(scan::f3)},
        {"\033OS", ext(scan::f4)},       {"\033[11~", ext(scan::f1)},       {"\033[12~", ext(scan::f2)},
        {"\033[13~", ext(scan::f3)},     {"\033[14~", ext(scan::f4)},       {"\033[15~", ext(scan::f5)},
        {"\033[17~", ext(scan::f6)},     {"\033[18~", ext(scan::f7)},       {"\033[19~", ext(scan::f8)},
        {"\033[20~", ext(scan::f9)},     {"\033[21~", ext(scan::f10)},      {"\033[[A", ext(scan::f1)},
        {"\033[[B", ext(scan::f2)},      {"\033[[C", ext(scan::f3)},        {"\033[[D", ext(scan::f4)},
        {"\033[[E", ext(scan::f5)},      {"\033[Z", ext(scan::tab)},        {"\033OM", {13, scan::enter}},
        {"\033[A", ext(scan::up)},       {"\033[B", ext(scan::down)},       {"\033[C", ext(scan::right)},
        {"\033[D", ext(scan::left)},     {"\033OA", ext(scan::up)},         {"\033OB", ext(scan::down)},
        {"\033OC", ext(scan::right)},    {"\033OD", ext(scan::left)},       {"\033[H", ext(scan::home)},
        {"\033[F", ext(scan::end)},      {"\033OH", ext(scan::home)},       {"\033OF", ext(scan::end)},
        {"\033[1~", ext(scan::home)},    {"\033[4~", ext(scan::end)},       {"\033[7~", ext(scan::home)},
        {"\033[8~", ext(scan::end)},     {"\033[2~", ext(scan::insert)},    {"\033[3~", ext(scan::del)},
        {"\033[5~", ext(scan::page_up)}, {"\033[6~", ext(scan::page_down)},
    };
    // A sequence added to extra_sequences without a row here stops the test; one removed from it
    // does too.
    ASSERT_EQ(rovat::term::extra_sequence_count, static_cast<int>(std::size(expected)));
    KeyDecoder decoder(50);
    for (int i = 0; i < rovat::term::extra_sequence_count; ++i)
        decoder.add_sequence(rovat::term::extra_sequences[i].bytes, rovat::term::extra_sequences[i].key_code);
    for (const Expected& e : expected) {
        // No idle step follows, so each sequence must be decided by its last byte. The message
        // leaves out the ESC itself, which would act on the terminal that shows it.
        EXPECT_EQ(describe(run(decoder, {in(e.bytes)}).keys), describe({e.key})) << "ESC" << (e.bytes + 1);
    }
    // Unknown, the same bytes would be one key of no use.
    EXPECT_EQ(describe(run(decoder, {in("\033OT")}).keys), describe({unused}));
}

TEST(Cp437, EveryCodeHasAGlyphAndAPlainFallback) {
    for (int code = 0; code < 256; ++code) {
        const rovat::Glyph& g = rovat::cp437_glyph(static_cast<uint8_t>(code));
        // The fallback has to be printable ASCII, 0x20 to 0x7E, as it is what a terminal without
        // the glyph is given.
        EXPECT_GE(g.fallback, 0x20) << code;
        EXPECT_LT(g.fallback, 0x7F) << code;
        if (g.line_drawing) {
            // For line drawing the fallback is a letter of the terminal's alternate character set:
            // l, k, m and j are corners, q and x lines, a the shade and 0 the block. strchr would
            // also find a NUL at the end of the list, but the range check above already fails for
            // that.
            EXPECT_NE(std::strchr("lkmjqxtuvwna0", g.fallback), nullptr) << code;
        }
        // Codes 0 and 0x20 both show a blank, so a blank cannot lead back to both; they are left
        // out of the way back.
        if (code == 0 || code == 0x20) {
            EXPECT_EQ(g.unicode, U' ') << code;
        } else {
            // Distinct glyphs: a typed glyph comes back as its own code.
            EXPECT_EQ(rovat::cp437_from_unicode(g.unicode), code) << code;
        }
    }
}

// Every code point, against the table read the slow way: a printable ASCII
// character is itself, any other the lowest code showing it (code 0's blank
// is typed as 0x20), and -1 when no code does.
TEST(Cp437, EveryCodePointMapsAsTheTableSays) {
    std::map<char32_t, int> lowest;
    // emplace keeps the entry that is already there, so going upwards leaves the lowest code for
    // each glyph. Starting at 1 keeps code 0 from claiming the blank.
    for (int code = 1; code < 256; ++code) lowest.emplace(rovat::cp437_glyph(static_cast<uint8_t>(code)).unicode, code);
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        int expected = -1;
        // Stops before 0x7F: that code shows a house, so U+007F itself is in no table entry and is
        // expected to give -1.
        if (c >= 0x20 && c < 0x7F) {
            expected = static_cast<int>(c);
        } else if (const auto it = lowest.find(c); it != lowest.end()) {
            expected = it->second;
        }
        // More than a million code points are tried, so only the first ten differences are
        // printed; the count goes on for the rest because it is raised before it is compared.
        if (rovat::cp437_from_unicode(c) != expected && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(c) << " gives " << rovat::cp437_from_unicode(c)
                          << ", the table " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Cp437, ShowsTheIbmGlyphs) {
    struct Row {
        uint8_t code;
        char32_t unicode;
        char fallback;
        bool line_drawing;
    };
    // Single and double lines share a letter, as the alternate character set has only one kind:
    // 0xB3 and 0xBA both fall back to x. Glyphs that are not line drawing fall back to a plain
    // character that looks similar, such as O for the omega.
    const Row rows[] = {
        {0x01, U'☺', 'o', false}, {0x0F, U'☼', '*', false}, {0x10, U'►', '>', false},      {0x1F, U'▼', 'v', false},
        {0x7F, U'⌂', '^', false}, {0x41, U'A', 'A', false}, {0x80, U'Ç', 'C', false},      {0x9B, U'¢', 'c', false},
        {0xB0, U'░', 'a', true},  {0xB2, U'▓', 'a', true},  {0xB3, U'│', 'x', true},       {0xBA, U'║', 'x', true},
        {0xBB, U'╗', 'k', true},  {0xBC, U'╝', 'j', true},  {0xC4, U'─', 'q', true},       {0xC5, U'┼', 'n', true},
        {0xC8, U'╚', 'm', true},  {0xC9, U'╔', 'l', true},  {0xCD, U'═', 'q', true},       {0xCB, U'╦', 'w', true},
        {0xCA, U'╩', 'v', true},  {0xCC, U'╠', 't', true},  {0xB9, U'╣', 'u', true},       {0xDB, U'█', '0', true},
        {0xDF, U'▀', '0', true},  {0xE0, U'α', 'a', false}, {0xE1, U'ß', 'B', false},      {0xEA, U'Ω', 'O', false},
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
    // The attribute holds the foreground in its low four bits and the background in the next
    // three; the top bit changes nothing here, as 0x8E and 0x81 show. IBM numbers blue 1 and red
    // 4, curses the reverse, so 0x1E is background 4 and foreground 14, which is 6 + 8 and becomes
    // 3 + 8 = 11. With 8 colours the 8 turns into bold.
    struct Row {
        uint8_t attribute;
        int colours;
        // -1 means that no colour is set, as on terminals with 0 or 2 colours. There 0x70 becomes
        // reverse, a foreground of blue becomes an underline, and equal foreground and background,
        // as in 0x77, become blank so that hidden text stays hidden.
        int foreground, background;
        bool bold, underline, reverse, blank;
    };
    // Curses colours: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
    const Row rows[] = {
        {0x07, 256, 7, 0, false, false, false, false},  {0x70, 256, 0, 7, false, false, false, false},
        {0x1E, 256, 11, 4, false, false, false, false}, {0x4F, 256, 15, 1, false, false, false, false},
        {0x5F, 16, 15, 5, false, false, false, false},  {0x2F, 16, 15, 2, false, false, false, false},
        {0x03, 16, 6, 0, false, false, false, false},   {0x06, 16, 3, 0, false, false, false, false},
        {0x8E, 16, 11, 0, false, false, false, false},  {0x1E, 8, 3, 4, true, false, false, false},
        {0x0C, 8, 1, 0, true, false, false, false},     {0x07, 8, 7, 0, false, false, false, false},
        {0x07, 0, -1, -1, false, false, false, false},  {0x70, 0, -1, -1, false, false, true, false},
        {0x78, 0, -1, -1, true, false, true, false},    {0x0F, 0, -1, -1, true, false, false, false},
        {0x01, 0, -1, -1, false, true, false, false},   {0x09, 2, -1, -1, true, true, false, false},
        {0x81, 0, -1, -1, false, true, false, false},   {0x00, 0, -1, -1, false, false, false, true},
        {0x77, 0, -1, -1, false, false, false, true},   {0x1E, 0, -1, -1, true, false, false, false},
        {0x20, 0, -1, -1, false, false, false, false},
    };
    for (const Row& r : rows) {
        const rovat::term::CellStyle s = rovat::term::map_attribute(r.attribute, r.colours);
        // The attribute is printed in decimal, so a failure in the 0x1E rows reads "attribute 30";
        // the colour count tells rows with the same attribute apart.
        const std::string where =
            "attribute " + std::to_string(r.attribute) + ", " + std::to_string(r.colours) + " colours";
        EXPECT_EQ(s.foreground, r.foreground) << where;
        EXPECT_EQ(s.background, r.background) << where;
        EXPECT_EQ(s.bold, r.bold) << where;
        EXPECT_EQ(s.underline, r.underline) << where;
        EXPECT_EQ(s.reverse, r.reverse) << where;
        EXPECT_EQ(s.blank, r.blank) << where;
    }
}

}  // namespace
