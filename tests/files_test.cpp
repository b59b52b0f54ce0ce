// The Files menu through its keys: the report list, Open, Save and
// Directory, on real files in temporary directories.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "forms/pages.h"
#include "menus/file_commands.h"
#include "report/totals.h"
#include "support/file_names.h"
#include "support/form_pictures.h"
#include "support/headless_program.h"
#include "support/key_trace.h"
#include "support/sample_report.h"

namespace rovat {
namespace {

using test::HeadlessProgram;
using test::KeyTrace;
using test::names_in;
using test::sample_report;
using test::ScopedHome;

// The literal is split before "d" because a hex escape takes every hex digit that follows it, so
// "\x5Fd" would be read as one escape. The explicit length of 7 and the 18 zero bytes make 25
// bytes in all. The tests' expected attributes come from these bytes, so a change here must be
// repeated in the constants below.
const std::string color_config = std::string(
                                     "Y\x1E\x2F\x20\x4F\x5F"
                                     "d",
                                     7) +
                                 std::string(18, '\0');
constexpr uint8_t menu_attr = 0x20;  // menu_attribute of the colour scheme
// A test that compares a message's colour needs the constant that matches its set-up: message_attr
// when it wrote color_config itself, created_message_attr when it let the program create
// rovat.cfg.
constexpr uint8_t message_attr = 0x4F, created_message_attr = 0x70;  // the colour scheme's, a created rovat.cfg's

// The length is passed explicitly because a record may hold zero bytes, at which a plain C-string
// conversion would stop.
std::string record_of(const HeadlessProgram& h) {
    return std::string(reinterpret_cast<const char*>(h.program.record.bytes), report_record_size);
}

// Copies a fixed number of bytes, so image must hold at least report_record_size of them. Tests
// call it before h.run(), which makes the record the report in memory when the queued keys are
// played.
void set_record(HeadlessProgram& h, const std::string& image) {
    std::memcpy(h.program.record.bytes, image.data(), report_record_size);
}

// Cuts or fills to exactly width characters, as the screen and the record's text fields do:
// padded("keep", 25) is the four letters and 21 blanks, while a 30-character text loses its last
// five.
std::string padded(const std::string& text, size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Returns the whole fixed-width field, filler included. Tests set it with memcpy and no
// terminator, so it must be read by size and not as a C string.
std::string file_name_field(const HeadlessProgram& h) {
    return std::string(h.program.report_file_name, report_file_name_size);
}

// Resolves symbolic links and ".." so that a path can be compared with the one the program
// reports, even if the temporary directory is reached through a link. The path must exist,
// otherwise std::filesystem::canonical throws.
std::string canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// Queues Enter, which opens the Files menu, and then o for open-Old. The comma expression hands h
// back so that a caller can chain the keys meant for the list. Nothing is played until h.run().
HeadlessProgram& open_old(HeadlessProgram& h) { return h.platform.enter().key('o'), h; }

// --- the report list ---

TEST(ReportList, ShowsOnlyReportFilesSortedByName) {
    // The pattern used throughout: queue keys, take KeyTrace::next(h) to mark the point before the
    // next key, run, then look up the screen by that index. An index taken after the last key
    // stands for the program waiting once more.
    HeadlessProgram h;
    test::write_file(h.dir.file("rovat.cfg"), color_config);
    const std::string report(1681, 'r');
    // All of these have an accepted size, so the name alone decides: EXE, COM and BAT are left out
    // in upper, lower and mixed case, and so is the name with a leading dot, while week.exp stays.
    for (const char* name :
         {"week.exp", "REPORT", "long_name_of_a_report", "A.EXE", "b.com", "C.BAT", "d.Bat", ".hidden"})
        test::write_file(h.dir.file(name), report);
    // One byte below and one byte above 1681, to show that the size must match exactly.
    test::write_file(h.dir.file("a1680"), std::string(1680, 'r'));
    test::write_file(h.dir.file("a1682"), std::string(1682, 'r'));
    ASSERT_EQ(::mkdir(h.dir.file("sub.dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("REPORT", h.dir.file("link").c_str()), 0);  // followed: a 1681-byte file
    ASSERT_EQ(::symlink("sub.dir", h.dir.file("dirlink").c_str()), 0);
    std::memcpy(h.program.report_file_name, "keep", 4);
    KeyTrace trace(h);
    open_old(h);
    const size_t list = KeyTrace::next(h);
    h.platform.escape();
    const size_t after = KeyTrace::next(h);
    h.run();

    ASSERT_TRUE(trace.has(list));
    // Each cell is 13 columns wide with a blank column between, so cells start at columns 20, 34
    // and 48. The 21-character name is cut to 12 characters and a tilde. Upper case sorts before
    // lower case because the order is by byte.
    EXPECT_EQ(trace.text(list, 7, 20, 41), "REPORT        link          long_name_of~");
    EXPECT_EQ(trace.text(list, 8, 20, 41), "week.exp                                 ");
    for (int r = 9; r <= 17; ++r) EXPECT_EQ(trace.text(list, r, 20, 41), std::string(41, ' ')) << r;
    // In code page 437 these two bytes are the top left and bottom right corners of a double-line
    // box. The frame covers rows 6 to 18 and columns 19 to 61, which leaves 11 rows of 41 columns
    // for names.
    EXPECT_EQ(trace.text(list, 6, 19, 1), "\xC9");
    EXPECT_EQ(trace.text(list, 18, 61, 1), "\xBC");
    EXPECT_TRUE(trace.attributes_are(list, 6, 19, 43, menu_attr));
    EXPECT_TRUE(trace.attributes_are(list, 7, 20, 13, 0x70));
    // The highlight covers columns 20 to 32; the gap at column 33 and the other two cells keep the
    // menu's colour.
    EXPECT_TRUE(trace.attributes_are(list, 7, 33, 28, menu_attr));
    EXPECT_TRUE(trace.attributes_are(list, 19, 20, 43, 0x00));  // shadow
    EXPECT_EQ(trace.attribute(list, 7, 62), 0x00);
    // The shadow starts one row below the top of the frame, so the cell beside the top edge still
    // has the colour of what lies underneath.
    EXPECT_EQ(trace.attribute(list, 6, 62), 0x1E);

    // Esc: nothing loaded, the default name kept, the menu closed onto the page.
    ASSERT_TRUE(trace.has(after));
    EXPECT_EQ(record_of(h), std::string(report_record_size, '\0'));
    EXPECT_EQ(file_name_field(h), padded("keep", 25));
    const std::string page1 = test::page_image_bytes(1);
    // The page image begins at screen row 2, so screen row 7 is its row 5. Equal text here shows
    // that the list window was taken away and the page restored.
    EXPECT_EQ(trace.text(after, 7, 0, 80), page1.substr(5 * 80, 80));
    EXPECT_TRUE(trace.attributes_are(after, 1, 15, 5, 0x70));  // the menu again, on its Files title
}

TEST(ReportList, EscapeFromAPageReturnsToTheSameField) {
    HeadlessProgram h;
    test::write_file(h.dir.file("rovat.cfg"), color_config);
    test::write_file(h.dir.file("other"), sample_report('E'));
    KeyTrace trace(h);
    // The name is confirmed with Enter so that it is stored and the next field becomes current.
    // The test can then tell a return to that field from a restart at the first one.
    h.platform.enter().key('n').text("Ann").enter();  // open-New; a name stored; the next field
    const size_t editing = KeyTrace::next(h);
    h.platform.escape();
    // The Escape before this line leaves the page for the menu; the one queued here leaves the
    // list, and that single key must lead straight back to the page.
    open_old(h).platform.escape();
    const size_t back = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(back));
    // Every cell is compared in both character and attribute, so a highlight on another field or a
    // leftover of the menu or the list fails the test.
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_columns; ++c) {
            ASSERT_EQ(trace.text(back, r, c, 1), trace.text(editing, r, c, 1)) << r << "," << c;
            ASSERT_EQ(trace.attribute(back, r, c), trace.attribute(editing, r, c)) << r << "," << c;
        }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.program.record.bytes), 4), "Ann ");
    // After open-New the name field is all blanks, and looking at the list without choosing a file
    // must not change it.
    EXPECT_EQ(file_name_field(h), std::string(25, ' '));
}

TEST(ReportList, NoReportFiles) {
    HeadlessProgram h;
    // These have the right size but an excluded extension; the two entries below fail by size and
    // by being a directory. Together they leave nothing to list, though the directory is not
    // empty.
    for (const char* name : {"A.EXE", "B.COM", "c.bat"}) test::write_file(h.dir.file(name), std::string(1681, 'x'));
    test::write_file(h.dir.file("short"), std::string(1680, 'x'));
    ASSERT_EQ(::mkdir(h.dir.file("REPORTS").c_str(), 0755), 0);
    KeyTrace trace(h);
    open_old(h);
    const size_t message = KeyTrace::next(h);
    // The message asks for ENTER, but another key must dismiss it as well.
    h.platform.key('x');
    const size_t after = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after));
    EXPECT_EQ(trace.text(message, 10, 23, 34), "No ROVAT files found - press ENTER");
    EXPECT_EQ(trace.bells(message), 1);
    EXPECT_TRUE(trace.attributes_are(after, 1, 15, 5, 0x70));
    EXPECT_EQ(trace.text(after, 10, 23, 34), test::page_image_bytes(1).substr(8 * 80 + 23, 34));
    EXPECT_EQ(record_of(h), std::string(report_record_size, '\0'));
}

TEST(ReportList, MovesScrollsOverBlankCellsAndABlankCellIsNotFound) {
    // Four names fill one row and the first cell of the next, so nearly all cells the highlight
    // visits here are blank.
    HeadlessProgram h;
    test::write_file(h.dir.file("rovat.cfg"), color_config);
    for (const char* name : {"r1", "r2", "r3", "r4"}) test::write_file(h.dir.file(name), std::string(1681, 'x'));
    KeyTrace trace(h);
    open_old(h);
    const size_t first = KeyTrace::next(h);
    // The highlight starts in the top left cell, where Up and Left have to do nothing instead of
    // wrapping round.
    h.platform.extended(scan::up).extended(scan::left);
    const size_t unmoved = KeyTrace::next(h);
    // Two presses reach the third column; the extra one checks that the highlight stops there and
    // does not move on to the next row.
    h.platform.extended(scan::right).extended(scan::right).extended(scan::right);
    const size_t right = KeyTrace::next(h);
    h.platform.extended(scan::left).extended(scan::left);
    // Ten steps take the highlight from row 7 to row 17, the last row of the window. The 21
    // presses after that can move only the contents.
    for (int i = 0; i < 10; ++i) h.platform.extended(scan::down);
    const size_t bottom = KeyTrace::next(h);
    for (int i = 0; i < 21; ++i) h.platform.extended(scan::down);
    const size_t scrolled = KeyTrace::next(h);
    h.platform.extended(scan::down);
    const size_t bounded = KeyTrace::next(h);
    // The highlight now stands on a blank cell, so Enter has no file to open and must report that,
    // leaving the record and the current page alone.
    h.platform.enter();
    const size_t not_found = KeyTrace::next(h);
    h.platform.key(' ');
    const size_t after = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after));

    EXPECT_EQ(trace.text(first, 7, 20, 41), "r1            r2            r3           ");
    EXPECT_EQ(trace.text(first, 8, 20, 41), "r4                                       ");
    // Checks all 33 cells, 11 rows by 3 columns, so it fails if the expected cell is not
    // highlighted and also if an old highlight was left behind.
    auto highlighted_only = [&](size_t key, int row, int column) {
        for (int r = 7; r <= 17; ++r)
            for (int c : {20, 34, 48}) {
                uint8_t want = r == row && c == column ? 0x70 : menu_attr;
                if (!trace.attributes_are(key, r, c, 13, want)) return false;
            }
        return true;
    };
    EXPECT_TRUE(highlighted_only(first, 7, 20));
    EXPECT_TRUE(highlighted_only(unmoved, 7, 20));
    EXPECT_TRUE(highlighted_only(right, 7, 48));
    EXPECT_TRUE(highlighted_only(bottom, 17, 20));
    EXPECT_EQ(trace.text(bottom, 7, 20, 2), "r1");  // no scroll until the highlight is on row 17
    EXPECT_TRUE(highlighted_only(scrolled, 17, 20));
    EXPECT_TRUE(highlighted_only(bounded, 17, 20));
    for (int r = 7; r <= 17; ++r) {
        EXPECT_EQ(trace.text(scrolled, r, 20, 41), std::string(41, ' ')) << r;
        EXPECT_EQ(trace.text(bounded, r, 20, 41), std::string(41, ' ')) << r;
    }
    EXPECT_TRUE(test::message_shown(trace.frame(not_found), "File Not Found--Press ENTER   ", message_attr));
    EXPECT_EQ(trace.bells(not_found), 1);
    EXPECT_TRUE(trace.attributes_are(after, 1, 15, 5, 0x70));
    EXPECT_EQ(record_of(h), std::string(report_record_size, '\0'));
    EXPECT_EQ(h.program.state.current_page, Page::none);
}

// The window scrolls until the last name is on its bottom row, and no further.
TEST(ReportList, ScrollingReachesTheLastName) {
    HeadlessProgram h;
    char name[8];
    // The zero-padded numbers make byte order the same as numeric order. 101 names give 33 full
    // rows and a last one holding f099 and f100.
    for (int i = 0; i < 101; ++i) {
        std::snprintf(name, sizeof name, "f%03d", i);
        test::write_file(h.dir.file(name), std::string(1681, 'x'));
    }
    KeyTrace trace(h);
    open_old(h);
    // Ten presses bring the highlight to the bottom row and 21 scroll. The top row is then row 21
    // of the list, which starts with name 21 * 3 = 63, and the bottom row is row 31, which starts
    // with name 93.
    for (int i = 0; i < 10 + 21; ++i) h.platform.extended(scan::down);
    const size_t at_21 = KeyTrace::next(h);
    // Two more make 23 scrolled rows: 34 rows of names less the 11 that the window shows. The last
    // names are now on the bottom row.
    for (int i = 0; i < 2; ++i) h.platform.extended(scan::down);
    const size_t at_end = KeyTrace::next(h);
    // Down must change nothing here, while Right still moves to f100. The later text check on row
    // 7 would show a further scroll as f072 instead of f069.
    h.platform.extended(scan::down).extended(scan::right);
    const size_t bounded = KeyTrace::next(h);
    // As many presses as it took to come down: 10 to the top of the window and 23 to scroll back.
    // The column chosen at the bottom is kept, so the highlight ends on f001.
    for (int i = 0; i < 10 + 23; ++i) h.platform.extended(scan::up);
    const size_t back = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(back));
    EXPECT_EQ(trace.text(at_21, 7, 20, 41), "f063          f064          f065         ");
    EXPECT_EQ(trace.text(at_21, 17, 20, 41), "f093          f094          f095         ");
    EXPECT_EQ(trace.text(at_end, 17, 20, 41), "f099          f100                       ");
    EXPECT_EQ(trace.text(bounded, 7, 20, 41), "f069          f070          f071         ");
    EXPECT_EQ(trace.text(bounded, 17, 20, 41), "f099          f100                       ");
    EXPECT_TRUE(trace.attributes_are(bounded, 17, 34, 13, 0x70));
    EXPECT_EQ(trace.text(back, 7, 20, 41), "f000          f001          f002         ");
    EXPECT_TRUE(trace.attributes_are(back, 7, 34, 13, 0x70));
}

// Calls the search directly, without the menu. Files of three bytes are found, so the size rule of
// the report list is not applied with these arguments; dot names and directories are still left
// out. The result comes back sorted without a call to sort().
TEST(ReportList, SearchFindsEveryNameInOrder) {
    test::TempDir dir;
    test::ScopedChdir in(dir.path());
    for (const char* name : {"e", "b", "d", "a", "c"}) test::write_file(name, std::string(3, 'x'));
    test::write_file(".hidden", "x");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    os::NameList entries;
    ASSERT_TRUE(os::search_directory(os::current_directory_handle, nullptr, entries));
    std::string names;
    for (size_t i = 0; i < entries.size(); ++i) names += entries.name(i);
    EXPECT_EQ(names, "abcde");
    ASSERT_EQ(entries.size(), 5u);
    // Index 2 is "c" after sorting; its size has to be the one found on disk.
    EXPECT_EQ(entries.file_size(2), 3u);
}

// A listing's order is strcmp's over bytes of every value: for names that
// share eight bytes or more, that are the start of another, that are
// shorter than eight bytes, the last two at the very end of the list.
TEST(ReportList, NamesSortAsStrcmpOrdersThem) {
    std::vector<std::string> names = {"abcdefgh", "abcdefghi",    "abcdefgi",     "abcdefh", "b",     "\x80",    "\x7F",
                                      "\xFF!",    "abcdefgh\x80", "abcdefgh\x7F", "week10",  "week1", "abcdefg", "ab"};
    const char alphabet[] = {'a', 'b', '0', '\x7F', '\x80', '\xC3', '\xFF'};
    uint32_t state = 12345;
    // A linear congruential generator with a fixed seed: each run builds the same names, so a
    // failure can be repeated. The unsigned arithmetic wraps round at 32 bits, and the division
    // takes the upper 16 bits before the remainder limits the result to 0 to n - 1.
    auto next = [&state](uint32_t n) { return (state = state * 1103515245u + 12345u) / 65536u % n; };
    while (names.size() < 2000) {
        std::string name(1 + next(20), 'a');
        for (char& c : name) c = alphabet[next(sizeof alphabet)];
        // Duplicates are dropped because equal names have no defined order between them, which
        // would make the size check below ambiguous. New names go in at the front so that the
        // hand-picked ones stay at the end of the list.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.insert(names.begin(), name);
    }
    os::NameList list;
    // The index is stored in place of a file size. After sorting it leads back to the original
    // name, which shows whether name and size were moved together.
    for (size_t i = 0; i < names.size(); ++i) list.add(names[i].c_str(), i);
    list.sort();
    std::vector<std::string> sorted = names;
    // The expected order is computed with strcmp itself, which compares bytes as unsigned values,
    // so 0x80 comes after every ASCII character.
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    ASSERT_EQ(list.size(), sorted.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list.name(i), sorted[i]) << i;
        // Each name keeps its own size.
        EXPECT_EQ(names[list.file_size(i)], list.name(i));
    }
}

// An empty directory: nothing found, and the sort of nothing touches no name.
TEST(ReportList, SearchOfAnEmptyDirectoryFindsNothing) {
    test::TempDir dir;
    test::ScopedChdir in(dir.path());
    test::ScopedHome home(dir.path());
    os::NameList entries;
    // An empty directory counts as a successful search with no entries, not as a failure.
    ASSERT_TRUE(os::search_directory(os::current_directory_handle, nullptr, entries));
    EXPECT_EQ(entries.size(), 0u);
}

// --- Open ---

TEST(Open, LongNameOpensByItsFullName) {
    HeadlessProgram h;
    const std::string name = "a_very_long_report_name.exp";  // 27 characters
    test::write_file(h.dir.file(name), sample_report('L'));
    // This name is the other one without its last letter, so it sorts first and both are cut to
    // the same text in the list. Only the record's contents can show which of the two was opened.
    test::write_file(h.dir.file("a_very_long_report_name.ex"), sample_report('S'));
    KeyTrace trace(h);
    open_old(h);
    const size_t list = KeyTrace::next(h);
    h.platform.extended(scan::right).enter();
    h.run();
    ASSERT_TRUE(trace.has(list));
    EXPECT_EQ(trace.text(list, 7, 20, 27), "a_very_long_~ a_very_long_~");
    EXPECT_EQ(record_of(h), sample_report('L'));
    EXPECT_EQ(h.program.state.current_page, Page::one);  // the Loaded entry: page 1
    // The field takes 25 of the 27 characters, so it cannot be what the file was opened by.
    EXPECT_EQ(file_name_field(h), name.substr(0, 25));
}

// The default of Save shows 25 characters, but an opened name longer than
// that is saved again under its full name, not under its first 25.
TEST(Open, LongOpenedNameIsSavedAgainUnderItsFullName) {
    HeadlessProgram h;
    // The full name has 26 characters and prefix is its first 25. With a file of each name
    // present, a save under the shortened name would overwrite the wrong report and be noticed.
    const std::string name = "travel-report-2024-week-12", prefix = "travel-report-2024-week-1";
    test::write_file(h.dir.file(name), sample_report('L'));
    test::write_file(h.dir.file(prefix), sample_report('P'));
    // The program creates rovat.cfg if there is none. Writing it first puts it into the listing
    // taken below, so that the two listings can be compared as they are.
    test::write_file(h.dir.file("rovat.cfg"), color_config);
    const auto before = names_in(h.dir.path());
    KeyTrace trace(h);
    open_old(h).platform.extended(scan::right).enter();  // the second name
    h.platform.text("Zed").enter();  // a change on page 1
    h.platform.escape().enter().key('s');
    const size_t box = KeyTrace::next(h);
    // Enter alone is enough: the file that was opened is replaced without a question, unlike an
    // existing file that was not opened, where tests must answer y.
    h.platform.enter();  // Save with the default
    const size_t after = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after));
    EXPECT_EQ(trace.text(box, 13, 27, 25), prefix);
    std::string changed = sample_report('L');
    // The first field on page 1 is the first 25 bytes of the record, stored with trailing blanks;
    // everything else must be saved unchanged.
    changed.replace(0, 25, padded("Zed", 25));
    EXPECT_EQ(test::read_file(h.dir.file(name)), changed);
    EXPECT_EQ(test::read_file(h.dir.file(prefix)), sample_report('P'));
    EXPECT_EQ(names_in(h.dir.path()), before);

    // A name typed afterwards is the default from then on.
    HeadlessProgram g;
    test::write_file(g.dir.file(name), sample_report('L'));
    open_old(g).platform.enter();
    g.platform.escape().enter().key('s').text("short").enter();
    // The first Enter chooses Save, which is still current in the menu, and the second accepts the
    // name in the box.
    g.platform.enter().enter();  // Save again with the default
    g.run();
    EXPECT_EQ(test::read_file(g.dir.file("short")), sample_report('L'));
    EXPECT_EQ(file_name_field(g), padded("short", 25));
    // The long name must still be there beside the new one, since saving under another name is not
    // a rename. rovat.cfg is the one the program created.
    EXPECT_EQ(names_in(g.dir.path()), (std::vector<std::string>{"rovat.cfg", "short", name}));
}

TEST(Open, VanishedFileIsNotFoundAndItsNameBecomesTheDefault) {
    HeadlessProgram h;
    test::write_file(h.dir.file("gone"), sample_report('G'));
    KeyTrace trace(h);
    open_old(h);
    // The callback runs when the program comes to this key, with the list already read and drawn.
    // The file therefore disappears between being listed and being chosen.
    trace.at(KeyTrace::next(h), [&] { std::filesystem::remove(h.dir.file("gone")); });
    h.platform.enter();
    const size_t not_found = KeyTrace::next(h);
    h.platform.key('x');
    h.platform.enter().key('s');  // Save with the default name
    const size_t save_box = KeyTrace::next(h);
    h.platform.enter();
    h.run();
    // save_box is the index of the Enter that saves; the key after it is asked for only when that
    // save has finished.
    ASSERT_TRUE(trace.has(save_box + 1));
    EXPECT_TRUE(test::message_shown(trace.frame(not_found), "File Not Found--Press ENTER   ", created_message_attr));
    EXPECT_EQ(record_of(h), std::string(report_record_size, '\0'));
    EXPECT_EQ(trace.text(save_box, 11, 27, 25), "Enter Filename to save:  ");
    EXPECT_EQ(trace.text(save_box, 13, 27, 25), padded("gone", 25));
    // The failed open left the record all zeros, and saving it creates the file again under the
    // name that could not be opened.
    EXPECT_EQ(test::read_file(h.dir.file("gone")), std::string(report_record_size, '\0'));
}

TEST(Open, OpenedNameIsSavesDefault) {
    HeadlessProgram h;
    test::write_file(h.dir.file("WEEK12.EXP"), sample_report('W'));
    KeyTrace trace(h);
    open_old(h).platform.enter();
    h.platform.escape().enter().key('s');  // the menu from page 1, then Save
    const size_t box = KeyTrace::next(h);
    // The file is removed while the Save box waits, so its presence afterwards can come only from
    // this save and not from the copy written at the start.
    trace.at(box, [&] { std::filesystem::remove(h.dir.file("WEEK12.EXP")); });
    h.platform.enter();
    const size_t after = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after));
    EXPECT_EQ(trace.text(box, 13, 27, 25), padded("WEEK12.EXP", 25));
    EXPECT_EQ(test::read_file(h.dir.file("WEEK12.EXP")), sample_report('W'));
    // No bell means that neither a question nor a failure message came up.
    EXPECT_EQ(trace.bells(after), 0);
}

TEST(Open, SaveAndOpenRoundTrip) {
    const std::string image = sample_report('R');
    std::string saved;
    {
        HeadlessProgram h;
        set_record(h, image);
        h.platform.enter().key('s').text("WEEK12.EXP").enter();
        h.run();
        saved = test::read_file(h.dir.file("WEEK12.EXP"));
        EXPECT_EQ(file_name_field(h), padded("WEEK12.EXP", 25));
    }
    // The bytes are carried to a second program through saved, so the open below depends on what
    // was really written to disk and not on a record left in memory.
    ASSERT_EQ(saved, image);

    HeadlessProgram h;
    test::write_file(h.dir.file("WEEK12.EXP"), saved);
    test::write_file(h.dir.file("other"), sample_report('O'));
    open_old(h).platform.enter();  // "WEEK12.EXP" sorts first
    h.run();
    EXPECT_EQ(record_of(h), image);
    EXPECT_EQ(file_name_field(h), padded("WEEK12.EXP", 25));

    // The loaded page shows what the same report drawn directly shows.
    HeadlessPlatform platform;
    // A second program that reads no file: the same record and configuration are set by hand and
    // page 1 is drawn directly, as the reference for the loaded page.
    Program direct{platform, platform};
    direct.config = h.program.config;
    std::memcpy(direct.record.bytes, image.data(), report_record_size);
    draw_page_frame(direct.screen, Page::one);
    show_page_data(direct, Page::one);
    // Starts at row 2, where the page image begins. Only characters are compared, not attributes.
    for (int r = 2; r <= 24; ++r)
        for (int c = 0; c < screen_columns; ++c)
            ASSERT_EQ(h.program.screen.cell(r, c).character, direct.screen.cell(r, c).character) << r << "," << c;
    // Zeroed first so that bytes which compute_totals may leave alone are still defined for the
    // memcmp.
    ReportTotals expected{};
    compute_totals(direct.record, expected);
    EXPECT_EQ(0, std::memcmp(h.program.totals.bytes, expected.bytes, report_totals_size));
}

// --- Save ---

TEST(Save, TypedNameBecomesTheDefaultAndSavesAgain) {
    HeadlessProgram h;
    set_record(h, sample_report('N'));
    // Sets a default without creating a file of that name, so the check at the end can show that
    // the typed name replaced the default instead of being added to it.
    std::memcpy(h.program.report_file_name, "WEEK12.EXP", 10);
    KeyTrace trace(h);
    h.platform.enter().key('s');
    const size_t first_box = KeyTrace::next(h);
    h.platform.text("NEW1").enter();
    const size_t after_save = KeyTrace::next(h);
    // Removes the result of the first save before the second begins; the file found after the run
    // must then be the second save's work.
    trace.at(after_save, [&] { std::filesystem::remove(h.dir.file("NEW1")); });
    h.platform.enter();  // Save is still current
    const size_t second_box = KeyTrace::next(h);
    h.platform.enter();
    const size_t after_second = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after_second));
    EXPECT_EQ(trace.text(first_box, 13, 27, 25), padded("WEEK12.EXP", 25));
    EXPECT_TRUE(trace.attributes_are(first_box, 10, 25, 31, 0x70));
    EXPECT_TRUE(trace.attributes_are(first_box, 14, 25, 31, 0x70));
    EXPECT_TRUE(trace.attributes_are(after_save, 5, 16, 11, 0x70));  // Save highlighted
    // Screen row 11 is row 9 of the page image, so this compares the place where the box's prompt
    // stood.
    EXPECT_EQ(trace.text(after_save, 11, 27, 5), test::page_image_bytes(1).substr(9 * 80 + 27, 5));  // box gone
    EXPECT_EQ(trace.text(second_box, 13, 27, 25), padded("NEW1", 25));
    EXPECT_TRUE(trace.attributes_are(after_second, 5, 16, 11, 0x70));
    EXPECT_EQ(test::read_file(h.dir.file("NEW1")), sample_report('N'));
    EXPECT_FALSE(test::file_exists(h.dir.file("WEEK12.EXP")));
    EXPECT_EQ(file_name_field(h), padded("NEW1", 25));
}

TEST(Save, ReplacedFileKeepsItsPermissionBits) {
    HeadlessProgram h;
    const std::string path = h.dir.file("week");
    test::write_file(path, std::string(1681, 'x'));
    // chmod is not subject to the umask, so the file really has 0640 before the save.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    set_record(h, sample_report('P'));
    // The file exists but was not opened by this program, so Save asks before replacing it and y
    // confirms.
    h.platform.enter().key('s').text("week").enter().text("y");
    h.run();
    EXPECT_EQ(test::read_file(path), sample_report('P'));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing but the report and the created configuration may remain, so a helper file left by
    // the replacement would be noticed.
    EXPECT_EQ(names_in(h.dir.path()), (std::vector<std::string>{"rovat.cfg", "week"}));
}

// One way for a save to fail. typed goes into the box and default_name into the report name field
// beforehand; with nothing typed, the default is what gets saved. prepare may be null when the
// directory needs no further set-up.
struct SaveFailureCase {
    const char* name;
    const char* typed;
    const char* default_name;
    std::function<void(const test::TempDir&)> prepare;
};

class SaveFailure : public ::testing::TestWithParam<SaveFailureCase> {};

TEST_P(SaveFailure, BeepsShowsTheMessageAndKeepsTheOldFile) {
    const SaveFailureCase& c = GetParam();
    HeadlessProgram h;
    test::write_file(h.dir.file("rovat.cfg"), color_config);
    test::write_file(h.dir.file("keep"), std::string(1681, 'k'));
    if (c.prepare) c.prepare(h.dir);
    // Taken after prepare, so that the directory a case creates is part of the expected listing.
    const auto before = names_in(h.dir.path());
    set_record(h, sample_report('F'));
    // Copies without a terminator, since the field has a fixed width. An empty default copies
    // nothing and leaves the field as the program started with it.
    std::memcpy(h.program.report_file_name, c.default_name, std::strlen(c.default_name));
    const std::string default_field = file_name_field(h);
    KeyTrace trace(h);
    h.platform.enter().key('s').text(c.typed).enter();
    const size_t message = KeyTrace::next(h);
    h.platform.key('x');
    const size_t after = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(after));
    EXPECT_TRUE(test::message_shown(trace.frame(message), "File Not Saved--Press ENTER   ", message_attr));
    EXPECT_EQ(trace.bells(message), 1);
    EXPECT_TRUE(trace.attributes_are(after, 5, 16, 11, 0x70));  // the Files menu, Save current
    // A name that could not be saved must not become the new default.
    EXPECT_EQ(file_name_field(h), default_field);
    EXPECT_EQ(test::read_file(h.dir.file("keep")), std::string(1681, 'k'));
    EXPECT_EQ(names_in(h.dir.path()), before);  // no temporary file left behind
}

// The cases fail at different points: a parent directory that does not exist, a directory in the
// place of the file, both typed and as default, and no name at all.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveFailure,
    ::testing::Values(SaveFailureCase{"MissingDirectory", "nodir/keep", "keep", nullptr},
                      SaveFailureCase{"NameIsADirectory", "adir", "keep",
                                      [](const test::TempDir& d) { ::mkdir(d.file("adir").c_str(), 0755); }},
                      SaveFailureCase{"DefaultIsADirectory", "", "adir",
                                      [](const test::TempDir& d) { ::mkdir(d.file("adir").c_str(), 0755); }},
                      SaveFailureCase{"EmptyLineAndBlankDefault", "", "", nullptr}),
    test::case_name);

TEST(Save, FileSizeLimitLeavesTheOldFileWhole) {
    HeadlessProgram h;
    test::write_file(h.dir.file("rovat.cfg"), color_config);
    test::write_file(h.dir.file("keep"), std::string(1681, 'k'));
    set_record(h, sample_report('Z'));
    std::memcpy(h.program.report_file_name, "keep", 4);
    KeyTrace trace(h);
    h.platform.enter().key('s').enter();
    const size_t question = KeyTrace::next(h);
    h.platform.text("y");
    const size_t message = KeyTrace::next(h);
    h.platform.key('x');
    // The file size limit holds for the whole process, so it is set in a child. The keys and the
    // trace are prepared before the fork, and the child inherits them.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes past 1000 bytes fail with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes is less than a report, so the write fails part of the way through and not at
        // the start.
        rlimit limit{1000, 1000};
        // Exit code 3 tells a limit that could not be set from a failed check, which gives 1.
        // _exit is used so that the child runs no destructors and does not go on with the parent's
        // tests.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        h.run();
        // The trace and the program's state change in the child's memory alone, so they are
        // checked here and reach the parent as an exit code. has() comes first so that frame() is
        // not asked for an index that was not reached.
        bool shown = trace.has(message) &&
                     test::message_shown(trace.frame(message), "File Not Saved--Press ENTER   ", message_attr);
        bool kept = file_name_field(h) == padded("keep", 25);
        // One bell for the question whether to replace it, one for the failure.
        ::_exit(shown && kept && trace.bells(question) == 1 && trace.bells(message) == 2 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see the failure reported";
    // The disk is shared, so the parent can check for itself that the old file is complete and
    // that no partial file is left.
    EXPECT_EQ(test::read_file(h.dir.file("keep")), std::string(1681, 'k'));
    EXPECT_EQ(names_in(h.dir.path()), (std::vector<std::string>{"keep", "rovat.cfg"}));
}

// --- Directory ---

struct Places {
    std::string start, sub, other;
};

// typed and expected are functions because the temporary directories do not exist yet when the
// table of cases is built; each test passes in its own Places.
struct DirectoryCase {
    const char* name;
    std::function<std::string(const Places&)> typed;
    std::function<std::string(const Places&)> expected;  // the directory afterwards
};

class Directory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(Directory, ChangesToTheTypedDirectory) {
    const DirectoryCase& c = GetParam();
    HeadlessProgram h;
    test::TempDir other;
    ASSERT_EQ(::mkdir(h.dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(h.dir.file("sub/deep").c_str(), 0755), 0);
    const Places places{canonical(h.dir.path()), canonical(h.dir.file("sub")), canonical(other.path())};
    // HOME points to sub, which differs from the start directory, so a "~" that was ignored or
    // taken as the current directory would give the wrong result.
    ScopedHome home(places.sub);
    const std::string typed = c.typed(places);
    // Guards the test itself: with a long temporary path the absolute case would not fit into the
    // dialog, and the failure would look like a fault in Directory.
    ASSERT_LE(typed.size(), 24u) << "longer than the dialog takes";
    const std::string expected = canonical(c.expected(places));

    KeyTrace trace(h);
    h.platform.enter().key('d');
    const size_t box = KeyTrace::next(h);
    h.platform.text(typed).enter();
    const size_t menu = KeyTrace::next(h);
    // No Enter is needed before d because the Files menu is still open after the change of
    // directory.
    h.platform.key('d');
    const size_t again = KeyTrace::next(h);
    h.platform.enter();
    h.run();
    ASSERT_TRUE(trace.has(again + 1));

    EXPECT_EQ(trace.text(box, 11, 6, 25), "Enter New Directory:     ");
    EXPECT_EQ(trace.text(box, 13, 6, 67), padded(places.start, 67));
    EXPECT_TRUE(trace.attributes_are(box, 10, 4, 72, 0x70));
    EXPECT_TRUE(trace.attributes_are(box, 14, 4, 72, 0x70));
    EXPECT_TRUE(trace.attributes_are(box, 15, 5, 72, 0x00));
    EXPECT_EQ(trace.attribute(box, 11, 76), 0x00);
    EXPECT_EQ(trace.bells(menu), 0);
    EXPECT_TRUE(trace.attributes_are(menu, 3, 16, 11, 0x70));  // Files drawn again on open-New
    EXPECT_TRUE(trace.attributes_are(menu, 6, 16, 11, 0x07));
    // The box offers the current directory, so opening it a second time shows where the first
    // change really led. The Enter queued above accepts it unchanged.
    EXPECT_EQ(trace.text(again, 13, 6, 67), padded(expected, 67));  // the new current directory
    // The drive is C in each case, even when none was typed, while the path is kept in the
    // system's own form with forward slashes.
    EXPECT_EQ(h.program.state.working_directory.drive, 'C');
    EXPECT_STREQ(h.program.state.working_directory.path, expected.c_str());
}

// Drive C stands for the root of the file system, so "c" and "C:" lead to "/" and "c:\tmp" to
// "/tmp". The expected paths may contain "..", since the test resolves them before comparing.
INSTANTIATE_TEST_SUITE_P(
    Table, Directory,
    ::testing::Values(
        DirectoryCase{"DriveLetter", [](const Places&) { return "c"; }, [](const Places&) { return "/"; }},
        DirectoryCase{"DriveColon", [](const Places&) { return "C:"; }, [](const Places&) { return "/"; }},
        DirectoryCase{"DrivePath", [](const Places&) { return "c:\\tmp"; }, [](const Places&) { return "/tmp"; }},
        DirectoryCase{"Relative", [](const Places&) { return "sub/deep"; },
                      [](const Places& p) { return p.sub + "/deep"; }},
        DirectoryCase{"Parent", [](const Places&) { return ".."; }, [](const Places& p) { return p.start + "/.."; }},
        DirectoryCase{"Absolute", [](const Places& p) { return p.other; }, [](const Places& p) { return p.other; }},
        DirectoryCase{"Home", [](const Places&) { return "~"; }, [](const Places& p) { return p.sub; }},
        DirectoryCase{"UnderHome", [](const Places&) { return "~/deep"; },
                      [](const Places& p) { return p.sub + "/deep"; }},
        DirectoryCase{"EmptyLine", [](const Places&) { return ""; }, [](const Places& p) { return p.start; }}),
    test::case_name);

// Names are typed and shown in code page 437 and are UTF-8 on disk.
TEST(FileNames, TypedAndListedNamesAreUtf8OnDisk) {
    // The same names in code page 437: ü is 0x81, ß 0xE1.
    const std::string grusse =
                          "Gr\x81\xE1"
                          "e",
                      muller = "M\x81ller", fur = "f\x81r";
    HeadlessProgram h;
    test::write_file(h.dir.file("rovat.cfg"), color_config);
    test::write_file(h.dir.file("Grüße"), sample_report('G'));
    // Neither character exists in code page 437, so the list has to show a question mark for each.
    // The three bytes each takes in UTF-8 must not appear as separate characters.
    test::write_file(h.dir.file("日本"), sample_report('J'));
    ASSERT_EQ(::mkdir(h.dir.file("für").c_str(), 0755), 0);
    set_record(h, sample_report('M'));
    KeyTrace trace(h);
    h.platform.enter().key('s').text(muller).enter();
    // The menu stays open after the save, so o alone brings up the list, which now includes the
    // file just written.
    h.platform.key('o');
    const size_t list = KeyTrace::next(h);
    h.platform.enter();  // Grüße, the first name
    h.platform.escape().enter().key('s');
    const size_t save_box = KeyTrace::next(h);
    // Saved with the name as shown in the box. If it were not turned back into UTF-8, a second
    // file with code page 437 bytes would appear in the listing below.
    h.platform.enter();  // saved again under its own name
    h.platform.key('d').text(fur).enter();
    h.platform.key('d');
    const size_t directory_box = KeyTrace::next(h);
    h.platform.enter();
    h.run();
    ASSERT_TRUE(trace.has(directory_box + 1));
    EXPECT_EQ(test::read_file(h.dir.file("Müller")), sample_report('M'));
    EXPECT_EQ(trace.text(list, 7, 20, 41), padded(grusse, 14) + padded(muller, 14) + padded("??", 13));
    EXPECT_EQ(trace.text(save_box, 13, 27, 25), padded(grusse, 25));
    EXPECT_EQ(test::read_file(h.dir.file("Grüße")), sample_report('G'));
    EXPECT_EQ(names_in(h.dir.path()), (std::vector<std::string>{"Grüße", "Müller", "für", "rovat.cfg", "日本"}));
    // The same directory in its two forms: on the screen its name has the code page 437 byte,
    // while the working directory compared next keeps the UTF-8 name.
    EXPECT_EQ(trace.text(directory_box, 13, 6, 67), padded(canonical(h.dir.path()) + "/" + fur, 67));
    EXPECT_STREQ(h.program.state.working_directory.path, canonical(h.dir.file("für")).c_str());
}

class DirectoryNotFound : public ::testing::TestWithParam<const char*> {};

TEST_P(DirectoryNotFound, AsksAgainBelowTheMessage) {
    HeadlessProgram h;
    KeyTrace trace(h);
    h.platform.enter().key('d').text(GetParam()).enter();
    // The dialog comes back by itself with the message still on the screen, so no key is spent on
    // dismissing it, and one Enter accepts the old directory.
    const size_t again = KeyTrace::next(h);
    h.platform.enter();
    const size_t menu = KeyTrace::next(h);
    h.run();
    ASSERT_TRUE(trace.has(menu));
    const std::string start = canonical(h.dir.path());
    EXPECT_TRUE(test::message_shown(trace.frame(again), "Path Not Found--Press ENTER   ", created_message_attr));
    EXPECT_EQ(trace.bells(again), 1);
    EXPECT_EQ(trace.text(again, 11, 6, 25), "Enter New Directory:     ");
    EXPECT_EQ(trace.text(again, 13, 6, 67), padded(start, 67));
    EXPECT_TRUE(trace.attributes_are(menu, 3, 16, 11, 0x70));
    // A failed change must leave the working directory where it was.
    EXPECT_STREQ(h.program.state.working_directory.path, start.c_str());
}

// Letters other than C have no directory behind them, so "D:" and "d:\tmp" fail although "c:\tmp"
// works. "~/nosuch" checks that a path under the home directory has to exist too.
INSTANTIATE_TEST_SUITE_P(Table, DirectoryNotFound, ::testing::Values("nosuch", "a", "D:", "d:\\tmp", "~/nosuch"));

}  // namespace
}  // namespace rovat
