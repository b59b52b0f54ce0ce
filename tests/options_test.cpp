// The Options menu: Color and print Name, through the menu keys, with
// rovat.cfg and rovat.nam in the start-up directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "support/file_names.h"
#include "support/headless_program.h"
#include "support/key_trace.h"
#include "support/print_server.h"

namespace rovat {
namespace {

using test::HeadlessProgram;
using test::KeyTrace;
using test::names_in;

// The length is given as 6 so that a zero byte inside a scheme does not end the string; the array
// reference refuses a table of another size.
std::string scheme(const uint8_t (&bytes)[6]) { return std::string(reinterpret_cast<const char*>(bytes), 6); }
// Built while the program loads, like the case tables below that copy them. Within one source file
// that runs from top to bottom, so these must stay above the tables.
const std::string scheme_y = scheme(color_scheme_y), scheme_n = scheme(color_scheme_n);
// Printer type and reserved bytes that Color must leave alone.
const std::string config_tail = std::string("l", 1) + "reserved-bytes-18!";

// Copies the raw record, zero bytes included, so that one comparison covers the scheme, the
// printer type and the reserved bytes. The expected strings are 6 scheme bytes plus the 19 of
// config_tail, 25 in all, in the order of the record's fields.
std::string config_bytes(const HeadlessProgram& h) {
    return std::string(reinterpret_cast<const char*>(&h.program.config), sizeof(ConfigRecord));
}

// One rovat.cfg and what it becomes. Each scheme string is the full six bytes, since Color
// replaces all of them and not just the letter in front.
struct ColorCase {
    const char* name;
    std::string first_six;  // bytes 0 to 5 of rovat.cfg before
    std::string once, twice;  // after one and two Color commands
};

// Carries only the parameter. The plain TEST(Color, ...) further down shares the name but not this
// class; GoogleTest lists the parameterized runs apart, under Table/Color.
class Color : public ::testing::TestWithParam<ColorCase> {};

// All keys are queued first and then played by a single run(). What the second Color overwrites,
// the file and the record, has to be caught by a callback between the two commands; the screens
// are kept by the trace and compared afterwards.
TEST_P(Color, SwitchesTheSchemeInTheFileInMemoryAndOnScreen) {
    const ColorCase& c = GetParam();
    HeadlessProgram h;
    const std::string cfg = h.dir.file("rovat.cfg");
    test::write_file(cfg, c.first_six + config_tail);
    KeyTrace trace(h);
    std::string file_once, memory_once;
    h.platform.key('o').key('c');
    // Taken after both keys are queued, so it marks the moment the program asks for the key that
    // follows Color, with the command complete.
    const size_t once = KeyTrace::next(h);
    trace.at(once, [&] {
        file_once = test::read_file(cfg);
        memory_once = config_bytes(h);
    });
    h.platform.key('o').key('c');
    const size_t twice = KeyTrace::next(h);
    h.run();
    // The checks below read the screen recorded at this point, so a run that ended earlier has to
    // stop the test here.
    ASSERT_TRUE(trace.has(twice));

    EXPECT_EQ(file_once, c.once + config_tail);
    EXPECT_EQ(memory_once, c.once + config_tail);
    EXPECT_EQ(test::read_file(cfg), c.twice + config_tail);
    EXPECT_EQ(config_bytes(h), c.twice + config_tail);
    // The start-up menu comes back over an empty page 1 in the new colours.
    for (int r = 2; r <= 24; ++r) {
        // Byte 1 of a scheme is the normal attribute. With no page open row 24 has it too, unlike
        // the status line under an open page in the next test. Row 1 is left out because the open
        // menu highlights part of it.
        ASSERT_TRUE(trace.attributes_are(once, r, 0, 80, static_cast<uint8_t>(c.once[1]))) << r;
        ASSERT_TRUE(trace.attributes_are(twice, r, 0, 80, static_cast<uint8_t>(c.twice[1]))) << r;
    }
    EXPECT_TRUE(trace.attributes_are(once, 1, 15, 5, 0x70));
    EXPECT_EQ(h.program.state.current_page, Page::none);
}

// Only N leads to the Y scheme; other first bytes lead to N. The X case therefore goes X, N, Y,
// and its bytes 01 to 05 are gone after the first switch. The explicit length 6 is what keeps the
// case that begins with a zero byte from becoming an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, Color,
    ::testing::Values(ColorCase{"FromMonochrome", scheme_n, scheme_y, scheme_n},
                      ColorCase{"FromColour", scheme_y, scheme_n, scheme_y},
                      ColorCase{"OddFirstByte", std::string("X\x01\x02\x03\x04\x05", 6), scheme_n, scheme_y},
                      ColorCase{"ZeroFirstByte", std::string("\0\x1E\x2F\x20\x4F\x5F", 6), scheme_n, scheme_y}),
    test::case_name);

TEST(Color, RedrawsTheCurrentPageAndEditingGoesOn) {
    HeadlessProgram h;
    test::write_file(h.dir.file("rovat.cfg"), scheme_n + config_tail);
    KeyTrace trace(h);
    h.platform.enter().key('n').extended(scan::f10);  // open-New, then page 2
    const size_t page2 = KeyTrace::next(h);
    h.platform.escape().key('o').key('c');
    const size_t after = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after));
    EXPECT_EQ(test::read_file(h.dir.file("rovat.cfg")), scheme_y + config_tail);
    EXPECT_EQ(h.program.state.current_page, Page::two);
    int highlighted = 0;
    for (int r = 2; r <= 24; ++r) {
        // Color may change attributes only: the characters of the page must be the same before and
        // after.
        EXPECT_EQ(trace.text(after, r, 0, 80), trace.text(page2, r, 0, 80)) << r;
        for (int c = 0; c < screen_columns; ++c) {
            // The edited field stays highlighted; the status line takes
            // menu_attribute, everything else the normal one.
            const bool field = trace.attribute(page2, r, c) == 0x70;
            // Counts the field's cells, true adding 1. Without the check after the loops, a page
            // with no highlighted field would pass unnoticed.
            highlighted += field;
            // The field is tested first, so it would keep 0x70 even on row 24. Otherwise a cell on
            // row 24 wants byte 3 of the scheme and one on row 10 wants byte 1.
            const uint8_t want = field ? 0x70 : r == 24 ? color_scheme_y[3] : color_scheme_y[1];
            ASSERT_EQ(trace.attribute(after, r, c), want) << r << "," << c;
        }
    }
    EXPECT_GT(highlighted, 0);
    EXPECT_TRUE(trace.attributes_are(after, 1, 15, 5, color_scheme_y[1]));  // the menu has closed
}

// NO_COLOR, set and not empty, shows the monochrome scheme whatever
// rovat.cfg holds and leaves the file as it is; Color still switches the
// scheme in the file, and so does Setup leave it, while the screen stays
// monochrome. Empty, it is as unset.
TEST(NoColor, ShowsTheMonochromeSchemeAndColorStillSwitchesTheFile) {
    struct Case {
        const char* no_color;
        std::string first_six;  // rovat.cfg before
        std::string once, twice;  // rovat.cfg after one and two Color commands
        std::string shown, shown_once, shown_twice;  // the scheme in memory at start and after each Color
    };
    // In the first row the file goes Y, N, Y while memory stays at N throughout. In the last, with
    // NO_COLOR empty, memory follows the file at each step.
    const Case cases[] = {
        {"1", scheme_y, scheme_n, scheme_y, scheme_n, scheme_n, scheme_n},
        {"yes", scheme_n, scheme_y, scheme_n, scheme_n, scheme_n, scheme_n},
        {"", scheme_y, scheme_n, scheme_y, scheme_y, scheme_n, scheme_y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("NO_COLOR=") + c.no_color + " from " + (c.first_six == scheme_y ? "Y" : "N"));
        // Declared before the program so that it is set when the program is built and, locals
        // being destroyed in reverse order, still set when it goes.
        test::ScopedEnv no_color("NO_COLOR", c.no_color);
        HeadlessProgram h;
        // These need the program's temporary directory, so they can only follow it. They keep
        // paths taken from the environment inside that directory.
        test::ScopedEnv home("HOME", h.dir.path().c_str());
        test::ScopedEnv state("XDG_STATE_HOME", h.dir.path().c_str());
        const std::string cfg = h.dir.file("rovat.cfg");
        test::write_file(cfg, c.first_six + config_tail);
        KeyTrace trace(h);
        std::string file_at_start, memory_at_start, file_once, memory_once;
        // No key is queued yet, so this is the first time the program asks for one: rovat.cfg has
        // been read and nothing has been changed by a command.
        const size_t start = KeyTrace::next(h);
        trace.at(start, [&] {
            file_at_start = test::read_file(cfg);
            memory_at_start = config_bytes(h);
        });
        h.platform.key('o').key('c');
        const size_t once = KeyTrace::next(h);
        trace.at(once, [&] {
            file_once = test::read_file(cfg);
            memory_once = config_bytes(h);
        });
        h.platform.key('o').key('c');
        // Setup, the LaserJet: the file's scheme stays as Color left it.
        h.platform.key('p').key('s').extended(scan::down).enter();
        const size_t after_setup = KeyTrace::next(h);
        h.run();
        ASSERT_TRUE(trace.has(after_setup));

        EXPECT_EQ(file_at_start, c.first_six + config_tail);
        EXPECT_EQ(memory_at_start.substr(0, 6), c.shown);
        EXPECT_EQ(file_once, c.once + config_tail);
        EXPECT_EQ(memory_once.substr(0, 6), c.shown_once);
        const std::string laserjet_tail = "l" + config_tail.substr(1);
        // In the first case memory holds the N scheme here and the file the Y scheme. If Setup
        // wrote the record out as it stands in memory, the file would lose its colours.
        EXPECT_EQ(test::read_file(cfg), c.twice + laserjet_tail);
        EXPECT_EQ(config_bytes(h), c.shown_twice + laserjet_tail);
        // The screen in the scheme shown, the menu's highlight in reverse video.
        const std::pair<size_t, uint8_t> screens[] = {{start, static_cast<uint8_t>(c.shown[1])},
                                                      {once, static_cast<uint8_t>(c.shown_once[1])},
                                                      {after_setup, static_cast<uint8_t>(c.shown_twice[1])}};
        for (const auto& [at, normal] : screens) {
            for (int r = 2; r <= 24; ++r) ASSERT_TRUE(trace.attributes_are(at, r, 0, 80, normal)) << at << " row " << r;
            int highlighted = 0;
            for (int column = 0; column < screen_columns; ++column)
                highlighted += trace.attribute(at, 1, column) == 0x70;
            // A lower limit, because the highlighted title need not be the same one, or equally
            // wide, at all three points.
            EXPECT_GE(highlighted, 4) << at;
        }
    }
}

struct NameCase {
    const char* name;
    std::optional<std::string> file;  // rovat.nam before, if any
    std::string typed;
    std::string shown;  // the 30 cells of the name in the dialog
    std::string expected;  // rovat.nam afterwards
    int bells;
};

// Fills bytes 30 to 99 of rovat.nam, the part after the name. The running digits show up a shifted
// or blanked byte, which spaces would hide.
const std::string tail70 = [] {
    std::string t;
    for (int i = 0; i < 7; ++i) t += "0123456789";
    return t;
}();
// Pads to the 30 cells of the name: "Tiny" gets 26 blanks. The text must not exceed 30 characters,
// as the unsigned subtraction would wrap round to a huge count.
std::string name30(const std::string& s) { return s + std::string(30 - s.size(), ' '); }

class PrintName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PrintName, EditsTheNameInRovatNam) {
    const NameCase& c = GetParam();
    HeadlessProgram h;
    const std::string nam = h.dir.file("rovat.nam");
    if (c.file) test::write_file(nam, *c.file);
    KeyTrace trace(h);
    h.platform.key('o').key('n');
    // Taken before the typed text is queued, so this screen still shows the name as it came from
    // the file.
    const size_t dialog = KeyTrace::next(h);
    h.platform.text(c.typed).enter();
    const size_t after = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after));

    // The dialog in a created rovat.cfg's colours over the page, the name highlighted, the shadow.
    EXPECT_TRUE(
        test::screen_shows(trace.frame(dialog), 6, 19, {.base = 0x07, .letters = {{'h', 0x70}, {'s', 0x00}}}, R"(
        |╔═════════════════════════════════════════╗ |
        |║ Enter name to print at top of           ║{s:─}|
        |║ report.  Press ENTER when done.         ║{s: }|
        |║                                         ║{s: }|
        |║ ..............................          ║{s:─}|
        |║ {h:^)" + c.shown + R"(}          ║{s: }|
        |║                                         ║{s: }|
        |╚═════════════════════════════════════════╝{s:─}|
        | {s:    │          │          │          │     }|
    )"));

    // The file ends at exactly 100 bytes in each case, 30 of name and 70 after it, and the copy in
    // memory must agree.
    EXPECT_EQ(test::read_file(nam), c.expected);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.program.report_name), 100), c.expected);
    EXPECT_EQ(trace.bells(after), c.bells);
    EXPECT_TRUE(trace.attributes_are(after, 1, 15, 5, 0x70));  // the menu closed and opened again
}

// "Short name" over 25 letters must leave blanks behind it, not the old name's end. Typing stops
// at 29 characters, the thirtieth x giving the one bell, yet a 30-character name from the file
// survives a bare ENTER whole.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintName,
    ::testing::Values(NameCase{"EmptyLineWritesTheSameBytes", name30("Jane Q. Public") + tail70, "",
                               name30("Jane Q. Public"), name30("Jane Q. Public") + tail70, 0},
                      NameCase{"ShorterOverLonger", name30("Abcdefghijklmnopqrstuvwxy") + tail70, "Short name",
                               name30("Abcdefghijklmnopqrstuvwxy"), name30("Short name") + tail70, 0},
                      NameCase{"ThirtiethCharacterFromTheFile", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234" + tail70, "",
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234" + tail70, 0},
                      NameCase{"ShortFileGrows", std::string("Tiny"), "", name30("Tiny"),
                               name30("Tiny") + std::string(70, ' '), 0},
                      NameCase{"MissingFileIsCreated", std::nullopt, "Ann", std::string(30, ' '),
                               name30("Ann") + std::string(70, ' '), 0},
                      NameCase{"AtMostTwentyNineTyped", std::nullopt, std::string(30, 'x'), std::string(30, ' '),
                               std::string(29, 'x') + std::string(71, ' '), 1}),
    test::case_name);

TEST(PrintName, UnopenableFileStillRunsTheDialogAndWritesNothing) {
    HeadlessProgram h;
    // A directory under this name cannot be opened for writing, not even by root, so the case does
    // not depend on who runs the test.
    ASSERT_EQ(::mkdir(h.dir.file("rovat.nam").c_str(), 0755), 0);
    KeyTrace trace(h);
    h.platform.key('o').key('n');
    const size_t dialog = KeyTrace::next(h);
    h.platform.text("Ann").enter();
    const size_t after = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after));
    EXPECT_EQ(trace.text(dialog, 7, 21, 29), "Enter name to print at top of");
    EXPECT_EQ(trace.text(dialog, 11, 21, 30), std::string(30, ' '));
    EXPECT_TRUE(trace.attributes_are(after, 1, 15, 5, 0x70));
    // Start-up itself created rovat.cfg. The two listings together show that the name was not
    // saved under another name or inside the directory.
    EXPECT_EQ(names_in(h.dir.path()), (std::vector<std::string>{"rovat.cfg", "rovat.nam"}));
    EXPECT_TRUE(names_in(h.dir.file("rovat.nam")).empty());
    // The typed name still counts for this run, although it could not be saved.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.program.report_name), 3), "Ann");
}

TEST(Options, UseTheStartUpDirectoryAndComeBackAfterDirectory) {
    HeadlessProgram h;
    ASSERT_EQ(::mkdir(h.dir.file("sub").c_str(), 0755), 0);
    test::write_file(h.dir.file("rovat.cfg"), scheme_n + config_tail);
    h.platform.enter().key('d').text("sub").enter().escape();  // Directory, then close the menu
    h.platform.key('o').key('c');  // Color
    h.platform.key('o').key('n').text("Ann").enter();  // print Name
    h.platform.enter().key('s').text("after").enter();  // Save lands in sub
    h.run();
    EXPECT_EQ(test::read_file(h.dir.file("rovat.cfg")), scheme_y + config_tail);
    EXPECT_EQ(test::read_file(h.dir.file("rovat.nam")), name30("Ann") + std::string(70, ' '));
    // Only the saved report may be here. A settings file in sub would mean that Options followed
    // the working directory instead of the start-up one.
    EXPECT_EQ(names_in(h.dir.file("sub")), (std::vector<std::string>{"after"}));
    EXPECT_EQ(names_in(h.dir.path()), (std::vector<std::string>{"rovat.cfg", "rovat.nam", "sub"}));
    // The program holds the resolved path, so the expected one is resolved as well; otherwise a
    // temporary directory reached through a symbolic link would not match.
    EXPECT_EQ(std::string(h.program.state.working_directory.path),
              std::filesystem::canonical(h.dir.file("sub")).string());
}

}  // namespace
}  // namespace rovat
