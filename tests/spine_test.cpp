// The whole program headless: start-up, the start-up menu, the menu bar's
// keys, the page cycle's entries and the exit sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "support/form_pictures.h"
#include "support/headless_program.h"

namespace rovat {
namespace {

using test::HeadlessProgram;

constexpr uint8_t up = scan::up, down = scan::down, left = scan::left, right = scan::right;

// The 78 characters fill columns 1 to 78; columns 0 and 79 keep character 0. The titles start at
// columns 15, 22, 31, 38 and 66, positions the menu tests below rely on.
std::string menu_row() {
    std::string row(80, '\0');
    std::memcpy(&row[1], " ROVAT 1.2    Files  Options  Print  Quit                        Help         ", 78);
    return row;
}

TEST(StartUp, ShowsTheMenuOverAnEmptyPageOne) {
    HeadlessProgram h;
    // No keys are scripted, so the run ends when the program first asks for one, with the
    // script-end status instead of an exit status.
    EXPECT_EQ(h.run(), HeadlessPlatform::script_end_status);
    EXPECT_EQ(h.row(0), std::string(80, '\0'));
    EXPECT_EQ(h.row(1), menu_row());
    const std::string page1 = test::page_image_bytes(1);
    ASSERT_EQ(page1.size(), 1840u);
    // The page image has no menu rows: its first 80 bytes belong to screen row 2, so 1840 bytes
    // fill rows 2 to 24.
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(h.row(r), page1.substr((r - 2) * 80, 80)) << "row " << r;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            bool files = r == 1 && c >= 15 && c < 20;
            ASSERT_EQ(h.attribute(r, c), files ? 0x70 : 0x07) << r << "," << c;
        }
    EXPECT_EQ(h.platform.last_cursor_row, 1);
    EXPECT_EQ(h.platform.last_cursor_col, 15);
    // Page 1 is on the screen as a backdrop only; no page has been entered yet.
    EXPECT_EQ(h.program.state.current_page, Page::none);
    EXPECT_EQ(h.program.state.day_window, DayWindow::middle);
    // Until the first New or Open the record is 1681 bytes of value 0.
    for (uint8_t b : h.program.record.bytes) ASSERT_EQ(b, 0);
}

TEST(StartUp, EscapeRedrawsThePageAndReopensTheMenu) {
    HeadlessProgram h;
    h.platform.extended(right).extended(down);  // Options pull-down open
    h.platform.escape();
    int presents_before_escape = 0;
    // n is the index of the key about to be taken; key 2 is the Escape after Right and Down, so
    // this count covers the drawing done before it.
    h.platform.before_key = [&](size_t n) {
        if (n == 2) presents_before_escape = h.platform.presents;
    };
    h.run();
    EXPECT_GT(h.platform.presents, presents_before_escape);
    EXPECT_EQ(h.row(1), menu_row());
    EXPECT_TRUE(h.attributes_are(1, 15, 5, 0x70));
    EXPECT_TRUE(h.attributes_are(1, 22, 7, 0x07));
    const std::string page1 = test::page_image_bytes(1);
    EXPECT_EQ(h.row(3), page1.substr(80, 80));  // the pull-down is gone
}

TEST(Exit, QuitShowsTheFarewellOnAClearedScreen) {
    HeadlessProgram h;
    h.platform.key('q').key('Q');
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.platform.finished);
    const VideoBuffer& v = h.platform.final_screen;
    for (int i = 0; i < screen_cells; ++i) {
        int r = i / 80, c = i % 80;
        bool farewell = r == 3 && c >= 22 && c < 58;
        if (!farewell) {
            ASSERT_EQ(v.cells[i].character, 0) << r << "," << c;
        }
        ASSERT_EQ(v.cells[i].attribute, 0x07);
    }
    const test::Frame farewell{v, h.platform.final_cursor_row, h.platform.final_cursor_col};
    EXPECT_TRUE(test::screen_shows(farewell, 3, 22, {.base = 0x07}, "|     Thank you for using ROVAT.     |"));
    // The cursor rests at row 15 column 1, among cells of character 0, which the picture draws as
    // ¤.
    EXPECT_TRUE(test::screen_shows(farewell, 15, 0, "|¤^¤|"));
}

TEST(Exit, QuitFromAPageEndsAtOnce) {
    HeadlessProgram h;
    h.platform.key('F').key('N');  // open-New: page 1
    h.platform.extended(scan::f10);  // page 2
    h.platform.escape().key('Q').enter();  // Quit
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.platform.finished);
    EXPECT_EQ(h.program.state.current_page, Page::two);
}

// Where the menu stands after a key sequence: the highlighted title or item.
struct MenuCase {
    const char* name;
    std::vector<Key> keys;
    int row, column;  // cursor: first cell of the highlighted title or item
    bool pull_down;
};

// A letter key has a character and scan code 0, an extended key the reverse; Enter carries both.
Key k(uint8_t c) { return Key{c, 0}; }
Key x(uint8_t s) { return Key{0, s}; }
const Key enter{13, scan::enter};

class MenuKeys : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuKeys, HighlightLandsWhereExpected) {
    const MenuCase& c = GetParam();
    HeadlessProgram h;
    for (Key key : c.keys) h.platform.key(key.character, key.scan);
    // The script ends after the case's keys, so the last cursor position is where the menu stood
    // waiting for the next one.
    h.run();
    EXPECT_EQ(h.platform.last_cursor_row, c.row);
    EXPECT_EQ(h.platform.last_cursor_col, c.column);
    if (c.pull_down) {
        EXPECT_TRUE(h.attributes_are(c.row, c.column, 11, 0x70));
        // An item starts one column inside the box, so the column before it on row 2 is the top
        // left corner, ╤ in code page 437.
        EXPECT_EQ(h.text(2, c.column - 1, 1), "\xD1");
    } else {
        // A bar state: no pull-down, only the title highlighted.
        EXPECT_EQ(h.attribute(c.row, c.column), 0x70);
        EXPECT_EQ(h.row(3), test::page_image_bytes(1).substr(80, 80));
    }
}

// Items begin one column right of their title and on row 3, so Files is 1,15 as a title and 3,16
// as its first item. Files has four items: the first Down opens it, three more reach Directory on
// row 6 and the fifth wraps to row 3. In these cases moving sideways from a pull-down opens the
// neighbour's pull-down, except Left from open-Old, which ends on the Help title.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuKeys,
    ::testing::Values(
        MenuCase{"OpensOnFiles", {}, 1, 15, false},
        MenuCase{"RightFromHelpWrapsToFiles", {x(right), x(right), x(right), x(right), x(right)}, 1, 15, false},
        MenuCase{"LeftFromFilesWrapsToHelp", {x(left)}, 1, 66, false},
        MenuCase{"UpInABarStateIsIgnored", {x(up), x(scan::f5), k('z')}, 1, 15, false},
        MenuCase{"EnterOpensThePullDown", {x(right), enter}, 3, 23, true},
        MenuCase{"DownOpensThePullDown", {x(down)}, 3, 16, true},
        MenuCase{"TitleLetterOpensPullDown", {k('p')}, 3, 32, true},
        MenuCase{"UpOnFirstItemDoesNothing", {x(down), x(up)}, 3, 16, true},
        MenuCase{"DownFromDirectoryWraps", {x(down), x(down), x(down), x(down), x(down)}, 3, 16, true},
        MenuCase{"UpFromPrintNameToColor", {k('O'), x(down), x(up)}, 3, 23, true},
        MenuCase{"DownFromSetupWraps", {k('P'), x(down), x(down)}, 3, 32, true},
        MenuCase{"QuitPullDownIgnoresUpDown", {k('Q'), x(up), x(down)}, 3, 39, true},
        MenuCase{"RightFromHelpPullDownToFiles", {k('H'), x(right)}, 3, 16, true},
        MenuCase{"LeftFromFilesPullDownToHelp", {x(down), x(left)}, 3, 67, true},
        MenuCase{"LeftFromOpenOldToHelpTitle", {x(down), x(down), x(left)}, 1, 66, false},
        MenuCase{"LeftFromSaveToHelpPullDown", {x(down), x(down), x(down), x(left)}, 3, 67, true},
        MenuCase{"OtherPullDownLettersIgnored", {x(down), k('P'), k('h')}, 3, 16, true},
        MenuCase{"BarIgnoresItemLetters", {k('n'), k('s')}, 1, 15, false},
        MenuCase{"RightFromPrintPullDownToQuit", {k('p'), x(down), x(right)}, 3, 39, true}),
    test::case_name);

TEST(Menu, PullDownRowsAndColours) {
    HeadlessProgram h;
    h.program.config = creation_config;
    // The literal is split before d because d is a hex digit and would otherwise be read as part
    // of \x5F. The run takes its colours from this file: 0x1E for the page and 0x20 for the
    // pull-down's items.
    test::write_file(h.dir.file("rovat.cfg"), std::string("Y\x1E\x2F\x20\x4F\x5F"
                                                          "d",
                                                          7) +
                                                  std::string(18, '\0'));
    h.platform.key('F').extended(down);
    h.run();
    EXPECT_EQ(h.text(2, 15, 13), test::cp437("╤═══════════╤"));
    EXPECT_EQ(h.text(3, 15, 13), test::cp437("│open-New   │"));
    EXPECT_EQ(h.text(4, 15, 13), test::cp437("│open-Old   │"));
    EXPECT_EQ(h.text(5, 15, 13), test::cp437("│Save       │"));
    EXPECT_EQ(h.text(6, 15, 13), test::cp437("│Directory  │"));
    EXPECT_EQ(h.text(7, 15, 13), test::cp437("└───────────┘"));
    EXPECT_TRUE(h.attributes_are(3, 16, 11, 0x20));
    // 0x70 appears nowhere in the file above, so the highlight does not come from it.
    EXPECT_TRUE(h.attributes_are(4, 16, 11, 0x70));
    EXPECT_TRUE(h.attributes_are(5, 16, 11, 0x20));
    EXPECT_EQ(h.attribute(3, 15), 0x1E);  // box lines keep the page's attribute
    EXPECT_TRUE(h.attributes_are(1, 15, 5, 0x1E));  // no title highlight while a pull-down is open
}

TEST(PageCycle, PagesFollowF9AndF10AndNewKeepsTheDayWindow) {
    HeadlessProgram h;
    h.platform.key('F').key('N');
    std::vector<int> pages;
    // Notes the current page when each key is asked for, so an entry reflects the keys before it.
    // The first two belong to F and N and are skipped below; the eighth comes from the request
    // after the last scripted key.
    h.platform.before_key = [&](size_t) { pages.push_back(static_cast<int>(h.program.state.current_page)); };
    h.platform.extended(scan::f9);  // page 1 again
    h.platform.extended(scan::f10);  // page 2
    h.platform.extended(scan::f10);  // page 3
    h.platform.extended(scan::f10);  // page 3 again
    h.platform.extended(scan::f9);  // page 2
    h.run();
    ASSERT_GE(pages.size(), 8u);
    // Read as: page 1 after New, still 1 after F9, then 2, 3, still 3 after F10 on the last page,
    // and 2 after F9. The cycle stops at both ends instead of wrapping.
    EXPECT_EQ(std::vector<int>(pages.begin() + 2, pages.begin() + 8), (std::vector<int>{1, 1, 2, 3, 3, 2}));
    // open-New cleared the report
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h.program.record.bytes + 35), 6), "000000");
    EXPECT_EQ(h.text(24, 1, 8), "ESC-Menu");
}

TEST(Config, FirstRunCreatesTheFile) {
    HeadlessProgram h;
    h.run();
    // 25 bytes, 7 set and 18 zero. The created file begins with N (0x4E), unlike the built-in
    // values used for an empty file, which begin with Y.
    EXPECT_EQ(test::read_file(h.dir.file("rovat.cfg")),
              std::string("\x4E\x07\x07\x07\x70\x07\x64", 7) + std::string(18, '\0'));
}

struct ConfigCase {
    const char* name;
    std::string file;
    std::string expected;  // the 25 bytes in memory afterwards
};

class ConfigFiles : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFiles, AreUsedAsTheyStand) {
    HeadlessProgram h;
    test::write_file(h.dir.file("rovat.cfg"), GetParam().file);
    h.run();
    // Compares the structure's raw memory, which works only while its fields lie in file order and
    // fill the 25 bytes without padding.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h.program.config), 25), GetParam().expected);
    EXPECT_EQ(test::read_file(h.dir.file("rovat.cfg")), GetParam().file);  // read, never rewritten
}

// What stays in memory where the file gives no bytes: an empty file leaves all of it, while a file
// of five bytes replaces the five set here and the other 20 remain 0.
const std::string builtin = std::string("Y\x07\x07\x07\x70", 5) + std::string(20, '\0');

// Short files fill from the front, bytes past the 25th are ignored, and odd values are kept
// unchanged. The string with \x00 inside needs its explicit length, or it would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigFiles,
    ::testing::Values(ConfigCase{"Empty", "", builtin},
                      ConfigCase{"FiveBytes", std::string("N\x1E\x2F\x20\x4F", 5),
                                 std::string("N\x1E\x2F\x20\x4F", 5) + std::string(20, '\0')},
                      ConfigCase{"Long", std::string(25, 'A') + "tail", std::string(25, 'A')},
                      ConfigCase{"Odd", std::string("Q\x00\xFF\x12\x34\x56l", 7) + std::string(18, '\x99'),
                                 std::string("Q\x00\xFF\x12\x34\x56l", 7) + std::string(18, '\x99')}),
    test::case_name);

TEST(Config, UnreadableFileIsRecreated) {
    HeadlessProgram h;
    // A directory named rovat.cfg cannot be opened read-write, nor replaced.
    std::string dir = h.dir.file("rovat.cfg");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    h.run();
    // The creation values, beginning with N, not the built-in ones beginning with Y: the failed
    // open is treated like a missing file, even though the new one cannot be written either.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h.program.config), 7), std::string("N\x07\x07\x07\x70\x07"
                                                                                            "d",
                                                                                            7));
    EXPECT_EQ(h.program.screen.cell(3, 0).attribute, 0x07);
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

// A start-up directory where nothing can be created: rovat runs on with the
// creation values in memory and writes nowhere else.
TEST(Config, UnwritableStartupDirectoryRunsOnInMemory) {
    test::TempDir parent;
    const std::string gone = parent.file("gone");
    ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
    HeadlessPlatform platform;
    Program program(platform, platform);
    platform.key('Q').enter();
    {
        test::ScopedChdir in(gone);
        // The directory is removed after it was entered: the process stays in a directory without
        // a name, where no file can be created, root or not.
        ASSERT_EQ(::rmdir(gone.c_str()), 0);
        EXPECT_EQ(run_program(program), 0);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&program.config), 7), std::string("N\x07\x07\x07\x70\x07"
                                                                                          "d",
                                                                                          7));
    EXPECT_TRUE(platform.finished);
    EXPECT_FALSE(test::file_exists(parent.file("rovat.cfg")));
    EXPECT_FALSE(test::file_exists(gone));
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

// The working directory is kept by a handle: renamed while rovat runs, it
// is still where rovat comes back to after Color, and where Save writes.
TEST(WorkingDirectory, RenamedWhileRunningIsStillComeBackTo) {
    HeadlessProgram h;
    const std::string sub = h.dir.file("sub"), moved = h.dir.file("moved");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    h.platform.key('F').key('N').escape();
    h.platform.key('F').key('D').text("sub").enter().escape();
    // Index of the next key to be added. The subdirectory has been entered by then, and the rename
    // happens before Color leaves it and comes back.
    const size_t rename_at = h.platform.script.size();
    h.platform.escape().key('O').key('C');
    h.platform.escape().key('F').key('S').text("AFTER").enter().escape();
    h.platform.before_key = [&](size_t n) {
        if (n == rename_at) {
            ASSERT_EQ(::rename(sub.c_str(), moved.c_str()), 0);
        }
    };
    h.run();
    // 1681 bytes is the whole record. The file lies in the renamed directory, so the return was
    // not made by the old path, which no longer exists.
    EXPECT_EQ(test::read_file(moved + "/AFTER").size(), 1681u);
    EXPECT_FALSE(test::file_exists(h.dir.file("AFTER")));
    EXPECT_EQ(h.program.config.color_scheme, 'Y');  // Color did run
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

// Commands that keep the start-up menu loop going work from it: Save before
// any New or Open writes the record as it is, 1681 bytes of value 0, and the
// Files menu stays open with Save current.
TEST(StartUp, SaveFromTheStartUpMenuWritesZeroBytes) {
    HeadlessProgram h;
    h.platform.key('F').key('S').text("FIRST").enter();
    h.run();
    EXPECT_EQ(test::read_file(h.dir.file("FIRST")), std::string(1681, '\0'));
    EXPECT_EQ(h.platform.last_cursor_row, 5);  // the Save item
    EXPECT_EQ(h.platform.last_cursor_col, 16);
    EXPECT_EQ(h.program.state.current_page, Page::none);
}

}  // namespace
}  // namespace rovat
