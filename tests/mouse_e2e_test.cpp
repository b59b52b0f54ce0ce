// The mouse in a real terminal: the program asks for SGR reports, the
// reports a terminal sends (SGR, and the older X10 format) reach the fields,
// the bottom line, the menu, the file list and the printer Setup, and the
// terminal is left without mouse reporting however the program ends.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "report/record.h"
#include "report/totals.h"
#include "support/headless_program.h"
#include "support/pty_session.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

// An SGR report at a terminal line and column (from 0).
std::string sgr(int code, int line, int column, char final) {
    return "\033[<" + std::to_string(code) + ";" + std::to_string(column + 1) + ";" + std::to_string(line + 1) + final;
}
std::string click(int line, int column) { return sgr(0, line, column, 'M') + sgr(0, line, column, 'm'); }
std::string wheel_down(int line, int column) { return sgr(65, line, column, 'M'); }
// The X10 report: the button (3 for a release), column and line, each plus 32 and 1-based.
std::string x10_click(int line, int column) {
    const std::string cell = {char(33 + column), char(33 + line)};
    return "\033[M " + cell + "\033[M#" + cell;
}

// A cleared report whose name field holds its file name.
void write_report(const TempDir& dir, const std::string& name) {
    ReportRecord record{};
    ReportTotals totals{};
    clear_report(record, totals);
    std::memcpy(record.at(field::employee_name, 0), name.data(), name.size());
    write_file(dir.file(name), std::string(reinterpret_cast<const char*>(record.bytes), report_record_size));
}

std::string slice_of(const std::string& report, Slice s, int index) { return report.substr(s.at(index), s.length); }

class MouseTerminal : public testing::Test {
protected:
    void SetUp() override {
        if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    }
    // Polls the pane's mouse mode (it is set with the first screen).
    testing::AssertionResult wait_for_mouse(Tmux& tmux, bool on) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            const PaneState state = tmux.state();
            if (state.mouse_reporting == on && state.mouse_sgr == on) return testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return testing::AssertionFailure() << "mouse reporting is not " << (on ? "on" : "off") << "\n"
                                           << tmux.screen().dump();
    }
    // Polls the cursor (the field being edited has it at its first cell).
    testing::AssertionResult wait_for_cursor(Tmux& tmux, int line, int column) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        PaneState state;
        while (std::chrono::steady_clock::now() < end) {
            state = tmux.state();
            if (state.cursor_y == line && state.cursor_x == column) return testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return testing::AssertionFailure()
               << "the cursor is at line " << state.cursor_y << ", column " << state.cursor_x << "\n"
               << tmux.screen().dump();
    }
    TempDir dir;
};

// Over a slow link a report may come in two pieces further apart than an
// Escape's delay: it is still one click, not Escape and typed keys.
TEST_F(MouseTerminal, AReportInTwoSlowPiecesIsOneClick) {
    Tmux tmux;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
    ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
    ASSERT_TRUE(wait_for_mouse(tmux, true));
    tmux.send_text("FN");
    ASSERT_TRUE(wait_for_cursor(tmux, 3, 8));
    tmux.send_text("Ann");
    const std::string report = click(3, 50);
    const size_t cut = report.find(';', 4);  // within the press, after ESC [ < 0 ;
    tmux.send_bytes(report.substr(0, cut));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.send_bytes(report.substr(cut));
    ASSERT_TRUE(tmux.wait_for(3, 0, R"(
        |║ Name: Ann |
    )"));
    ASSERT_TRUE(wait_for_cursor(tmux, 3, 49));  // the field clicked (Location) has the cursor
    const TermScreen s = tmux.screen();
    EXPECT_FALSE(s.contains("open-New")) << "the menu opened";
    EXPECT_FALSE(s.contains("51;4")) << s.dump();
}

// In a larger terminal the form stands in the middle: a click is at the
// form's cell under the pointer, not at the terminal's line and column.
TEST_F(MouseTerminal, AClickInTheCentredFormIsAtTheFormsCell) {
    Tmux tmux;
    Tmux::Options o;
    o.columns = 120;
    o.lines = 40;  // the form at line 7, column 20
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
    ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
    ASSERT_TRUE(wait_for_mouse(tmux, true));
    tmux.send_bytes(click(1, 16));  // beside the form: nothing
    tmux.send_bytes(click(8, 36));  // Files
    ASSERT_TRUE(tmux.wait_for_text("open-New"));
    tmux.send_bytes(click(10, 37));  // open-New
    ASSERT_TRUE(wait_for_cursor(tmux, 10, 28));  // the name field
    tmux.send_text("Ann");
    tmux.send_bytes(click(10, 70));  // the location field stores the name
    ASSERT_TRUE(tmux.wait_for(10, 20, R"(
        |║ Name: Ann |
    )"));
    ASSERT_TRUE(wait_for_cursor(tmux, 10, 69));
}

TEST_F(MouseTerminal, FieldsBottomLineMenuAndSaveBySgrReports) {
    Tmux tmux;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
    ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
    ASSERT_TRUE(wait_for_mouse(tmux, true));

    // Files, open-New: page 1 with the name field entered.
    tmux.send_bytes(click(1, 16));
    ASSERT_TRUE(tmux.wait_for_text("open-New"));
    tmux.send_bytes(click(3, 17));
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return !s.contains("open-New"); }));
    ASSERT_TRUE(wait_for_cursor(tmux, 3, 8));

    // A click on another field stores what was typed, as Enter.
    tmux.send_text("Ann");
    tmux.send_bytes(click(3, 50));
    ASSERT_TRUE(tmux.wait_for(3, 0, R"(
        |║ Name: Ann |
    )"));
    ASSERT_TRUE(wait_for_cursor(tmux, 3, 49));
    // In the field being edited a click moves the cursor back; typing goes on there.
    tmux.send_text("Romexx");
    tmux.send_bytes(click(3, 53));
    tmux.send_text("!");
    tmux.send_bytes(click(14, 27));
    ASSERT_TRUE(tmux.wait_for(3, 34, R"(
        |Location/Dept: Rome!     |
    )"));
    tmux.send_text("89.5");
    tmux.send_bytes(click(15, 27));
    ASSERT_TRUE(tmux.wait_for(14, 0, R"(
        |║ Hotel/Motel│      .00 │    89.50|
    )"));

    // The bottom line's keys: F10-Next Page, then page 2's F9-Prev Page, F1-Help.
    tmux.send_bytes(click(24, 52));
    ASSERT_TRUE(tmux.wait_for_text("Gasoline"));
    tmux.send_bytes(click(24, 50));
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return !s.contains("Gasoline") && s.contains("Rome!"); }));
    tmux.send_bytes(click(24, 12));
    ASSERT_TRUE(tmux.wait_for_text("Press ENTER to return"));
    tmux.send_bytes(click(10, 10));
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return !s.contains("Press ENTER to return"); }));

    // Files, Save under a typed name; a click beside the menu closes it.
    tmux.send_bytes(click(1, 16) + click(5, 18));
    ASSERT_TRUE(tmux.wait_for_text("Enter Filename to save:"));
    tmux.send_text("saved");
    tmux.send({"Enter"});
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return !s.contains("Enter Filename") && s.contains("Save"); }));
    tmux.send_bytes(click(12, 40));
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return !s.contains("open-New"); }));
    const std::string saved = read_file(dir.file("saved"));
    ASSERT_EQ(saved.size(), report_record_size);
    EXPECT_EQ(slice_of(saved, field::employee_name, 0), "Ann" + std::string(22, ' '));
    EXPECT_EQ(slice_of(saved, field::location, 0), "Rome!     ");
    EXPECT_EQ(slice_of(saved, field::hotel, 2), "008950");

    // Back on the name field, where page 1 began again; the wheel is Down,
    // to the trip purpose.
    ASSERT_TRUE(wait_for_cursor(tmux, 3, 8));
    tmux.send_bytes(wheel_down(10, 40));
    ASSERT_TRUE(wait_for_cursor(tmux, 4, 19));
}

TEST_F(MouseTerminal, ListPrinterSetupAndQuitByX10Reports) {
    write_report(dir, "alpha");
    write_report(dir, "bravo");
    Tmux tmux;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
    ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
    ASSERT_TRUE(wait_for_mouse(tmux, true));

    tmux.send_bytes(x10_click(1, 16));
    ASSERT_TRUE(tmux.wait_for_text("open-Old"));
    tmux.send_bytes(x10_click(4, 17));
    ASSERT_TRUE(tmux.wait_for_text("bravo"));
    // One click highlights bravo; two open it.
    tmux.send_bytes(x10_click(7, 36));
    ASSERT_TRUE(tmux.wait_for(7, 20, term_legend, R"(
        |alpha         {r:bravo   }|
    )"));
    tmux.send_bytes(x10_click(7, 36) + x10_click(7, 36));
    ASSERT_TRUE(tmux.wait_for(3, 0, R"(
        |║ Name: bravo |
    )"));
    ASSERT_TRUE(wait_for_cursor(tmux, 3, 8));

    // Print, Setup: a click moves the highlight, a double click chooses the LaserJet.
    tmux.send_bytes(x10_click(1, 32) + x10_click(4, 33));
    ASSERT_TRUE(tmux.wait_for_text("HP LaserJet Printer"));
    tmux.send_bytes(x10_click(12, 30));
    ASSERT_TRUE(tmux.wait_for(11, 21, term_legend, R"(
        |Epson-Compatible Dot Matrix|
        |{r:HP LaserJet Printer}        |
    )"));
    EXPECT_EQ(read_file(dir.file("rovat.cfg")).at(6), 'd');
    tmux.send_bytes(x10_click(12, 30) + x10_click(12, 30));
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return !s.contains("HP LaserJet Printer"); }));
    EXPECT_EQ(read_file(dir.file("rovat.cfg")).at(6), 'l');

    // Quit: the farewell, and the terminal without mouse reporting.
    tmux.send_bytes(x10_click(1, 39));
    ASSERT_TRUE(tmux.wait_for_text("Quit       "));
    tmux.send_bytes(x10_click(3, 40));
    EXPECT_EQ(tmux.wait_for_exit(), 0);
    EXPECT_TRUE(tmux.screen().contains("Thank you for using ROVAT."));
    EXPECT_FALSE(tmux.state().mouse_reporting);
    EXPECT_FALSE(tmux.state().mouse_sgr);
}

// On 24 lines the screen's row 1 is the terminal's line 0.
TEST_F(MouseTerminal, TwentyFourLinesMapToTheRowsTheyShow) {
    Tmux tmux;
    Tmux::Options o;
    o.lines = 24;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
    ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
    ASSERT_TRUE(wait_for_mouse(tmux, true));
    tmux.send_bytes(click(0, 16));
    ASSERT_TRUE(tmux.wait_for(2, 16, R"(
        |open-New|
    )"));
    tmux.send_bytes(click(2, 17));
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return !s.contains("open-New"); }));
    ASSERT_TRUE(wait_for_cursor(tmux, 2, 8));  // the name field, row 3
    tmux.send_bytes(click(23, 52));  // F10-Next Page on the last line
    ASSERT_TRUE(tmux.wait_for_text("Gasoline"));
}

TEST_F(MouseTerminal, EveryEndLeavesMouseReportingOff) {
    // A crash is re-raised after the reset written at start-up; after a
    // hang-up the terminal may still be there to read the reset.
    for (const int signal_number : {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGSEGV}) {
        SCOPED_TRACE(signal_number);
        Tmux tmux;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
        ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
        ASSERT_TRUE(wait_for_mouse(tmux, true));
        tmux.signal(signal_number);
        EXPECT_EQ(tmux.wait_for_exit(3000), 128 + signal_number);
        EXPECT_FALSE(tmux.state().mouse_reporting);
        EXPECT_FALSE(tmux.state().mouse_sgr);
    }
}

// --no-mouse and ROVAT_MOUSE=0 leave the terminal's mouse alone, with a
// report named on the command line too; any other value of ROVAT_MOUSE
// keeps the mouse. The mode is set before the first screen is sent.
TEST_F(MouseTerminal, NoMouseLeavesTheTerminalAlone) {
    write_report(dir, "week51");
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::vector<std::string> environment;
        bool mouse;
    };
    const Case cases[] = {
        {"--no-mouse", {ROVAT_BINARY, "--no-mouse"}, {}, false},
        {"--no-mouse FILE", {ROVAT_BINARY, "--no-mouse", "week51"}, {}, false},
        {"ROVAT_MOUSE=0 FILE", {ROVAT_BINARY, "week51"}, {"ROVAT_MOUSE=0"}, false},
        {"ROVAT_MOUSE=0", {ROVAT_BINARY}, {"ROVAT_MOUSE=0"}, false},
        {"ROVAT_MOUSE=1", {ROVAT_BINARY}, {"ROVAT_MOUSE=1"}, true},
        {"FILE", {ROVAT_BINARY, "week51"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tmux tmux;
        Tmux::Options o;
        o.environment = c.environment;
        ASSERT_TRUE(tmux.start(c.argv, dir.path(), o));
        ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
        EXPECT_EQ(tmux.state().mouse_reporting, c.mouse);
        EXPECT_EQ(tmux.state().mouse_sgr, c.mouse);
        tmux.signal(SIGTERM);
        EXPECT_EQ(tmux.wait_for_exit(), 128 + SIGTERM);
        EXPECT_FALSE(tmux.state().mouse_reporting);
    }
}

// The bytes themselves: mouse reporting is switched on once, at start-up,
// and off at the end; with --no-mouse neither is sent.
TEST(MouseBytes, OnOnceAtStartUpAndOffAtTheEnd) {
    for (const bool mouse : {true, false}) {
        SCOPED_TRACE(mouse);
        TempDir dir;
        PtySession pty(
            {dir.path(), {}, {}, mouse ? std::vector<std::string>{} : std::vector<std::string>{"--no-mouse"}});
        ASSERT_TRUE(pty.started());
        ASSERT_TRUE(pty.wait_for("Files"));
        pty.send("\033[C");
        ASSERT_TRUE(pty.wait_for("Options")) << pty.output();
        pty.send("q\r");
        EXPECT_EQ(pty.wait_exit(), 0);
        const std::string& out = pty.output();
        const std::string on = "\033[?1000h\033[?1006h", off = "\033[?1006l\033[?1000l";
        const size_t first_on = out.find(on);
        if (mouse) {
            ASSERT_NE(first_on, std::string::npos);
            EXPECT_EQ(out.find(on, first_on + 1), std::string::npos);
            EXPECT_NE(out.rfind(off), std::string::npos);
            EXPECT_GT(out.rfind(off), first_on);
        }
        EXPECT_EQ(out.find("\033[?1000") != std::string::npos, mouse);
        EXPECT_EQ(out.find("\033[?1006") != std::string::npos, mouse);
    }
}

}  // namespace
}  // namespace rovat::test
