// The screen services, save slots, line input and message box.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screen/prompts.h"
#include "support/headless_program.h"

namespace rovat {
namespace {

// The members are built in declaration order: the platform first, since the program is constructed
// on it, then screen as a reference into the program. The tests call the screen services directly
// instead of running the program, so SetUp assigns the configuration they read.
struct ScreenTest : ::testing::Test {
    HeadlessPlatform platform;
    Program program{platform, platform};
    Screen& screen = program.screen;
    void SetUp() override { program.config = creation_config; }
    uint8_t ch(int r, int c) const { return screen.cell(r, c).character; }
};

TEST_F(ScreenTest, RunsContinueOnTheNextRow) {
    screen.clear_screen();
    uint8_t text[1840];
    std::memset(text, 'x', sizeof text);
    // Column 80 lies one past the end of row 1, so the run starts at cell 1 * 80 + 80 = 160, which
    // is row 2 column 0. Its 1840 cells are 23 rows of 80 and stop at cell 2000, exactly the end
    // of the screen.
    screen.put_text(text, 1, 80, 1840);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) EXPECT_EQ(ch(r, c), (r >= 2 ? 'x' : 0)) << r << "," << c;

    // The same addressing for attributes: row 22 column 80 is row 23 column 0, so row 23 alone may
    // change colour while its neighbours keep 0x07.
    screen.set_attributes(22, 80, 80, 0x1E);
    for (int r = 21; r <= 24; ++r)
        for (int c = 0; c < 80; ++c) EXPECT_EQ(screen.cell(r, c).attribute, r == 23 ? 0x1E : 0x07);

    screen.put_text("abc", 5, 5, 0);  // a count of 0 writes nothing
    EXPECT_EQ(ch(5, 5), 'x');
}

TEST_F(ScreenTest, ClearScreenGivesCharacterZeroInTheNormalAttribute) {
    // 200 cells from row 3 reach into row 5. Leaving blanks there first shows that clearing writes
    // character 0, not a space.
    screen.fill_characters(3, 0, 200, ' ');
    // Changed after the program was set up, so the clear must look the attribute up when it is
    // called.
    program.config.normal_attribute = 0x1E;
    screen.clear_screen();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(screen.cell(r, c).character, 0);
            ASSERT_EQ(screen.cell(r, c).attribute, 0x1E);
        }
}

TEST_F(ScreenTest, FrameDrawsOnlyItsBorder) {
    screen.clear_screen();
    // Columns 26 to 54 of the three inner rows, the 29 cells between the side lines; they must
    // keep both character and attribute.
    for (int r = 11; r <= 13; ++r) screen.fill_characters(r, 26, 29, 'i');
    screen.draw_frame(10, 25, 14, 55, 0x4F);
    std::string top;
    for (int c = 25; c <= 55; ++c) top += static_cast<char>(ch(10, c));
    EXPECT_EQ(top, test::cp437("╔═════════════════════════════╗"));
    EXPECT_EQ(ch(14, 25), 0xC8);
    EXPECT_EQ(ch(14, 55), 0xBC);
    EXPECT_EQ(ch(14, 40), 0xCD);
    for (int r = 11; r <= 13; ++r) {
        EXPECT_EQ(ch(r, 25), 0xBA);
        EXPECT_EQ(ch(r, 55), 0xBA);
        EXPECT_EQ(screen.cell(r, 25).attribute, 0x4F);
        for (int c = 26; c <= 54; ++c) {
            EXPECT_EQ(ch(r, c), 'i');
            EXPECT_EQ(screen.cell(r, c).attribute, 0x07);
        }
    }
    screen.draw_frame(1, 1, 3, 3);  // the configured form
    EXPECT_EQ(screen.cell(1, 1).attribute, program.config.frame_attribute);
}

TEST_F(ScreenTest, SaveSlotsAreIndependent) {
    auto mark = [&](uint8_t c) { screen.fill_characters(0, 0, 1, c); };
    mark('1');
    screen.save(Slot::menu);
    mark('2');
    screen.save(Slot::dialog);
    mark('3');
    screen.restore(Slot::dialog);
    EXPECT_EQ(ch(0, 0), '2');
    screen.restore(Slot::menu);
    EXPECT_EQ(ch(0, 0), '1');
    mark('4');
    screen.restore(Slot::dialog);  // a slot can be restored again
    EXPECT_EQ(ch(0, 0), '2');

    mark('5');
    screen.save(Slot::dialog);  // a second save overwrites the slot, the other is kept
    mark('x');
    screen.restore(Slot::dialog);
    EXPECT_EQ(ch(0, 0), '5');
    screen.restore(Slot::menu);
    EXPECT_EQ(ch(0, 0), '1');
    // Puts '5' on the screen again before the guard saves it; the menu slot still holds '1' until
    // then.
    screen.restore(Slot::dialog);
    {
        const SavedScreen guard(screen, Slot::menu);
        mark('6');
    }
    EXPECT_EQ(ch(0, 0), '5');  // the guard put the screen back when it ended
    mark('7');
    screen.restore(Slot::menu);
    EXPECT_EQ(ch(0, 0), '5');  // from the menu slot, which the guard saved into
}

TEST_F(ScreenTest, MessageBoxCoversTheLowerLeftOnly) {
    screen.clear_screen();
    for (int r = 0; r < 25; ++r) screen.fill_characters(r, 0, 80, '.');
    VideoBuffer before = screen.video();
    message_box(screen, "File Not Found--Press ENTER   ");
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            // The box is 34 columns wide: the 30-character message with its trailing blanks, one
            // blank on either side and the two border lines. In height it is one text row between
            // two border rows.
            bool inside = r >= 22 && r <= 24 && c >= 1 && c <= 34;
            if (!inside) {
                ASSERT_EQ(ch(r, c), before.cells[r * 80 + c].character) << r << "," << c;
                ASSERT_EQ(screen.cell(r, c).attribute, before.cells[r * 80 + c].attribute);
            }
        }
    EXPECT_TRUE(test::screen_shows(test::frame_of(screen), 22, 0, {.letters = {{'m', 0x70}}}, R"(
        |.{m:╔════════════════════════════════╗}.|
        |.{m:║ File Not Found--Press ENTER    ║}.|
        |.{m:╚════════════════════════════════╝}.|
    )"));
}

struct LineCase {
    const char* name;
    std::string keys;  // '\b' Backspace, '\x1b' Escape, '\r' Enter
    // Includes the place for the Enter: with 25 the line holds at most 24 characters.
    int maximum;
    std::string expected;
    int bells;
};

class ReadLineTest : public ScreenTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineTest, TypedLine) {
    const LineCase& c = GetParam();
    for (unsigned char k : c.keys) platform.key(k, k == 13 ? scan::enter : 0);
    screen.clear_screen();
    // Coloured before the read, so the attribute check below shows that the echo leaves the box's
    // colour in place.
    screen.set_attributes(13, 27, 30, 0x70);
    screen.set_cursor(13, 27);
    LineBuffer line{};
    line.maximum = static_cast<uint8_t>(c.maximum);
    EXPECT_TRUE(read_line(screen, line));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line.text), line.count), c.expected);
    // The Enter is stored behind the text but is not part of count.
    EXPECT_EQ(line.text[line.count], 13);
    // One bell for each refused character: with a maximum of 30, 29 of the 31 typed are kept and
    // the last two ring.
    EXPECT_EQ(platform.bells, c.bells);
    // The echo shows the line as it stands, in the box's own colour.
    for (int i = 0; i < static_cast<int>(c.expected.size()); ++i) {
        EXPECT_EQ(ch(13, 27 + i), static_cast<uint8_t>(c.expected[i]));
        EXPECT_EQ(screen.cell(13, 27 + i).attribute, 0x70);
    }
    EXPECT_EQ(screen.cursor_column(), 27 + static_cast<int>(c.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    ::testing::Values(LineCase{"EnterAlone", "\r", 25, "", 0},
                      LineCase{"TwentyFifthRefused", std::string(25, 'a') + "\r", 25, std::string(24, 'a'), 1},
                      LineCase{"Backspace", "abc\b\bx\r", 25, "ax", 0},
                      LineCase{"ReportNameLimit", std::string(31, 'n') + "\r", 30, std::string(29, 'n'), 2}),
    test::case_name);

// Backspace to an empty line blanks the echo; Escape cancels the line,
// whatever was typed, and nothing after it is read.
TEST_F(ScreenTest, BackspaceBlanksTheEchoAndEscapeCancels) {
    // Leaves a, b, x on the line (the first Backspace takes the c), which the three Backspaces
    // below empty.
    platform.text("abc").key(8, scan::backspace).text("x");
    for (int i = 0; i < 3; ++i) platform.key(8, scan::backspace);
    platform.enter().text("abc").key(27, scan::escape).text("de").enter();
    screen.clear_screen();
    // The first pass uses up the keys through the first Enter and returns true; the second starts
    // at the abc after it and returns false at the Escape.
    for (const bool ends_with_enter : {true, false}) {
        screen.set_cursor(13, 6);
        LineBuffer line{};
        line.maximum = 25;
        EXPECT_EQ(read_line(screen, line), ends_with_enter);
        EXPECT_EQ(line.count, 0);
        if (ends_with_enter) {
            for (int c = 6; c < 10; ++c) EXPECT_TRUE(ch(13, c) == ' ' || ch(13, c) == 0) << c;
        }
    }
    // Nine keys through the first Enter, then a, b, c and Escape make 13.
    EXPECT_EQ(platform.next_key, 13u);  // nothing read after the Escape
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

// Typing over a shown value replaces it whole; an empty line shows it again.
TEST(ReadLineOverAValue, TypedTextReplacesTheShownValue) {
    HeadlessPlatform platform;
    Program program(platform, platform);
    program.config = creation_config;
    Screen& screen = program.screen;
    screen.clear_screen();
    const std::string value = "WEEK12.EXP               ";
    screen.put_text(value.data(), 13, 27, 25);
    screen.set_cursor(13, 27);
    std::vector<std::string> seen;
    // Runs before each key is taken, so seen[n] is the field after n keys: 4 typed, 4 Backspaces,
    // X, Backspace, A, B and Enter give 13 entries.
    platform.before_key = [&](size_t) {
        std::string cells;
        for (int c = 27; c < 52; ++c) cells += static_cast<char>(screen.cell(13, c).character);
        seen.push_back(cells);
    };
    platform.text("NEW1");
    for (int i = 0; i < 4; ++i) platform.key(8, scan::backspace);
    platform.text("X").key(8, scan::backspace).text("AB").enter();
    LineBuffer line{};
    line.maximum = 25;
    // Tells read_line that the 25 cells at the cursor already hold a value, which the first typed
    // character blanks and an emptied line brings back.
    line.shown = 25;
    read_line(screen, line);
    ASSERT_EQ(seen.size(), 13u);
    EXPECT_EQ(seen[9], "X" + std::string(24, ' '));
    EXPECT_EQ(seen[0], value);
    EXPECT_EQ(seen[4], "NEW1" + std::string(21, ' '));
    EXPECT_EQ(seen[8], value);  // backspaced to empty: the value again
    EXPECT_EQ(seen[10], value);  // backspaced to empty again: the value again
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line.text), line.count), "AB");
    std::string last;
    for (int c = 27; c < 52; ++c) last += static_cast<char>(screen.cell(13, c).character);
    EXPECT_EQ(last, "AB" + std::string(23, ' '));
}

}  // namespace
}  // namespace rovat
