// The real program in a terminal: what only a terminal shows (glyphs,
// colours, decoded keys, sizes, the farewell left behind, signals) and the
// command line.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "support/headless_program.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

const std::string menu_bar = "  ROVAT 1.2    Files  Options  Print  Quit                        Help";

// The bar's titles by their first column and width.
struct TitleCells {
    int column, cells;
};
constexpr TitleCells files{15, 5}, options{22, 7};

// The menu bar with one title highlighted, as a picture of its row.
const char* const files_bar = R"(
    |  ROVAT 1.2    {r:Files}  Options  Print  Quit                        Help          |
)";
const char* const options_bar = R"(
    |  ROVAT 1.2    Files  {r:Options}  Print  Quit                        Help          |
)";
const char* const print_bar = R"(
    |  ROVAT 1.2    Files  Options  {r:Print}  Quit                        Help          |
)";

bool highlighted(const TermScreen& s, int row, TitleCells title) {
    for (int c = title.column; c < title.column + title.cells; ++c) {
        if (!s.cell(row, c).reverse()) return false;
    }
    return true;
}

class Terminal : public testing::Test {
protected:
    void SetUp() override {
        if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    }
    TempDir dir;
};

TEST_F(Terminal, MenuBarAndBoxesAsSeenOnEachTerminalKind) {
    struct Kind {
        const char* term;
        bool colours;
    };
    for (const Kind kind : {Kind{"xterm-256color", true}, Kind{"xterm", true}, Kind{"vt100", false}}) {
        SCOPED_TRACE(kind.term);
        Tmux tmux;
        Tmux::Options o;
        o.term = kind.term;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
        // The page frame in Unicode box characters, not the line-drawing set.
        ASSERT_TRUE(tmux.wait_for(1, 0, term_legend, R"(
            |  ROVAT 1.2    {r:Files}  Options  Print  Quit                        Help          |
            |╔══════════════════════════════════════════════════════════════════════════════╗|
            |║|
        )"));
        const TermScreen s = tmux.screen();
        if (kind.colours) {
            // Asked for explicitly, not left to the terminal's default colours.
            EXPECT_EQ(s.cell(1, files.column).foreground, 0);
            EXPECT_EQ(s.cell(1, files.column).background, 7);
            EXPECT_EQ(s.cell(1, options.column).foreground, 7);
            EXPECT_EQ(s.cell(1, options.column).background, 0);
        } else {
            EXPECT_TRUE(s.cell(1, files.column).inverse);
            EXPECT_EQ(s.cell(1, files.column).background, -1);
        }
    }
}

TEST_F(Terminal, KeysAreDecodedAsThePcKeyboardsKeys) {
    Tmux tmux;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
    ASSERT_TRUE(tmux.wait_for(1, 0, term_legend, files_bar));
    struct Step {
        std::vector<std::string> keys;
        const char* bar;
    };
    const Step steps[] = {
        {{"Right"}, options_bar},
        {{"Right"}, print_bar},
        {{"Left"}, options_bar},
        // A lone Escape: the start-up menu draws page 1 afresh and opens on Files.
        {{"Escape"}, files_bar},
        {{"End"}, files_bar},  // no use in the bar
        {{"Right"}, options_bar},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys[0]);
        tmux.send(step.keys);
        ASSERT_TRUE(tmux.wait_for(1, 0, term_legend, step.bar));
    }
    // Escape and a letter together: Escape (the menu again on Files), then
    // F opens the Files pull-down on its first item; not an Alt-letter.
    tmux.send({"Escape", "f"});
    ASSERT_TRUE(tmux.wait_for(1, 0, term_legend, R"(
        |  ROVAT 1.2    Files  Options  Print  Quit                        Help          |
        |╔══════════════╤═══════════╤═══════════════════════════════════════════════════╗|
        |║ Name:        │{r:open-New   }│      Location/Dept:            Week End:   /  /   ║|
    )"));
}

TEST_F(Terminal, QuitLeavesTheFarewellOnTheNormalScreen) {
    for (const int lines : {25, 24}) {
        SCOPED_TRACE(lines);
        Tmux tmux;
        Tmux::Options o;
        o.lines = lines;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
        ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
        EXPECT_TRUE(tmux.state().alternate_screen);
        tmux.send({"q"});
        ASSERT_TRUE(tmux.wait_for_text("Quit       "));
        tmux.send({"Enter"});
        EXPECT_EQ(tmux.wait_for_exit(), 0);
        const PaneState state = tmux.state();
        EXPECT_FALSE(state.alternate_screen);
        const int shift = lines == 24 ? 1 : 0;  // row 0 is not shown on 24 lines
        EXPECT_EQ(state.cursor_x, 1);
        EXPECT_EQ(state.cursor_y, 15 - shift);
        const TermScreen s = tmux.screen();
        for (int line = 0; line < lines; ++line) {
            EXPECT_EQ(s.line(line), line == 3 - shift ? std::string(27, ' ') + "Thank you for using ROVAT." : "")
                << "line " << line;
        }
    }
}

TEST_F(Terminal, TwentyFourLinesShowRowsOneToTwentyFour) {
    Tmux tall, short_one;
    Tmux::Options o;
    o.lines = 24;
    ASSERT_TRUE(tall.start({ROVAT_BINARY}, dir.path()));
    ASSERT_TRUE(short_one.start({ROVAT_BINARY}, dir.path(), o));
    ASSERT_TRUE(tall.wait_for(1, 0, term_legend, files_bar));
    ASSERT_TRUE(short_one.wait_for(0, 0, term_legend, files_bar));
    const TermScreen full = tall.screen(), shown = short_one.screen();
    EXPECT_EQ(full.line(0), "");
    EXPECT_EQ(shown.line(0), menu_bar);
    for (int row = 1; row < 25; ++row) EXPECT_EQ(shown.line(row - 1), full.line(row)) << "row " << row;
    EXPECT_EQ(short_one.state().cursor_y, tall.state().cursor_y - 1);
}

// Where the form stands in a terminal of a size: its row 0 on line top,
// its column 0 at column left.
struct Centred {
    int columns, lines, top, left;
};

// The form in the middle, the rest blank in the terminal's own colours.
testing::AssertionResult shows_centred(const TermScreen& s, const Centred& c) {
    const std::string margin(static_cast<size_t>(c.left), ' ');
    if (s.line(c.top + 1) != margin + menu_bar)
        return testing::AssertionFailure() << "no menu bar at line " << c.top + 1 << "\n" << s.dump();
    if (!highlighted(s, c.top + 1, TitleCells{files.column + c.left, files.cells}))
        return testing::AssertionFailure() << "Files not highlighted";
    if (s.cell(c.top + 2, c.left).text != "╔") return testing::AssertionFailure() << "no box at its corner";
    for (int line = 0; line < c.lines; ++line) {
        const bool form_line = line >= c.top && line < c.top + 25;
        for (int column = 0; column < c.columns; ++column) {
            if (form_line && column >= c.left && column < c.left + 80) continue;
            const TermCell& cell = s.cell(line, column);
            if (cell.text != " " || cell.background != -1 || cell.foreground != -1 || cell.inverse)
                return testing::AssertionFailure() << "line " << line << ", column " << column << " is not blank";
        }
    }
    // The form's own cells are drawn in its colours, the blank ones too.
    if (s.cell(c.top + 3, c.left + 40).background == -1) return testing::AssertionFailure() << "no form colours";
    return testing::AssertionSuccess();
}

TEST_F(Terminal, ALargerTerminalShowsTheFormInTheMiddle) {
    // The spare lines and columns are split evenly, the odd one below and to the right.
    for (const Centred c : {Centred{120, 40, 7, 20}, Centred{81, 26, 0, 0}, Centred{132, 43, 9, 26}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.lines));
        Tmux tmux;
        Tmux::Options o;
        o.columns = c.columns;
        o.lines = c.lines;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
        ASSERT_TRUE(tmux.wait_for([&](const TermScreen& s) { return shows_centred(s, c); }));
        // The cursor stands where the form puts it.
        tmux.send_text("FN");
        ASSERT_TRUE(tmux.wait_for([&](const TermScreen& s) { return s.contains("ESC-Menu"); }));
        ASSERT_TRUE(tmux.wait_for([&](const TermScreen&) {
            const PaneState p = tmux.state();
            return p.cursor_y == c.top + 3 && p.cursor_x == c.left + 8;
        }));
    }
}

TEST_F(Terminal, AResizeMovesTheForm) {
    Tmux tmux;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return shows_centred(s, Centred{80, 25, 0, 0}); }));
    tmux.resize(132, 43);
    ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return shows_centred(s, Centred{132, 43, 9, 26}); }));
    tmux.send({"Right"});
    ASSERT_TRUE(tmux.wait_for(10, 26, term_legend, options_bar));
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for(0, 0, term_legend, R"(
        |                                                                                |
        |  ROVAT 1.2    Files  {r:Options}  Print  Quit                        Help          |
        |╔|
    )"));
}

TEST_F(Terminal, TooSmallATerminalHoldsTheProgramUntilItGrows) {
    Tmux tmux;
    Tmux::Options o;
    o.columns = 70;
    o.lines = 20;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
    ASSERT_TRUE(tmux.wait_for_text("rovat needs a terminal of 80 x 24 or more; this one is 70 x 20"));
    tmux.send({"Right"});  // kept until the terminal is large enough, not acted on while held
    tmux.resize(80, 23);
    ASSERT_TRUE(tmux.wait_for_text("this one is 80 x 23"));
    EXPECT_EQ(tmux.screen().line(1), "");
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for(1, 0, term_legend, R"(
        |  ROVAT 1.2    Files  {r:Options}  Print  Quit                        Help          |
        |╔|
    )"));
    EXPECT_FALSE(tmux.screen().contains("rovat needs"));
    // The program goes on.
    tmux.send({"Right"});
    ASSERT_TRUE(tmux.wait_for(1, 0, term_legend, print_bar));
}

// A paste that a resize to too small a terminal cuts in two arrives whole,
// in order, once the terminal is large enough again.
TEST_F(Terminal, KeysTypedWhileTooSmallAreActedOnInOrderOnceItGrows) {
    Tmux tmux;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
    ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
    tmux.send_text("FN");
    ASSERT_TRUE(tmux.wait_for_text("ESC-Menu"));
    tmux.send_text("Pas");
    tmux.resize(70, 25);
    ASSERT_TRUE(tmux.wait_for_text("this one is 70 x 25"));
    tmux.send_text("te of");
    tmux.send({"Enter"});
    tmux.send_text("Oslo");
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for(3, 0, R"(
        |║ Name: Paste of                  Location/Dept: Oslo|
    )"));
}

TEST_F(Terminal, TooNarrowATerminalStillShowsItsWholeSize) {
    Tmux tmux;
    Tmux::Options o;
    o.columns = 50;
    o.lines = 20;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
    ASSERT_TRUE(tmux.wait_for_text("rovat needs a terminal of 80 x 24 or more;"));
    ASSERT_TRUE(tmux.wait_for_text("this one is 50 x 20"));
    tmux.resize(45, 20);
    ASSERT_TRUE(tmux.wait_for_text("this one is 45 x 20"));
}

TEST_F(Terminal, SignalsEndTheProgramWithTheTerminalRestored) {
    // A crash is re-raised after the reset written at start-up: killed by
    // it. A hang-up with the terminal still there restores it like the rest.
    for (const int signal_number : {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGSEGV}) {
        SCOPED_TRACE(signal_number);
        Tmux tmux;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
        ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
        tmux.signal(signal_number);
        EXPECT_EQ(tmux.wait_for_exit(3000), 128 + signal_number);
        EXPECT_FALSE(tmux.state().alternate_screen);
    }
}

TEST_F(Terminal, RefusesWhatIsNoTerminal) {
    struct Case {
        const char* what;
        const char* term;
        const char* redirect;
        std::string message;
    };
    const Case cases[] = {
        {"stdin", "xterm-256color", "< /dev/null", "rovat: standard input and output must be a terminal"},
        {"stdout", "xterm-256color", "> /dev/null", "rovat: standard input and output must be a terminal"},
        {"TERM", "nosuchterm", "", "rovat: unknown terminal type 'nosuchterm'; try TERM=xterm-256color"},
        {"TERM without cursor addressing", "dumb", "",
         "rovat: terminal type 'dumb' cannot move the cursor; try TERM=xterm-256color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tmux tmux;
        Tmux::Options o;
        o.term = c.term;
        o.shell_suffix = c.redirect;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
        EXPECT_EQ(tmux.wait_for_exit(), 2);
        const TermScreen s = tmux.screen();
        EXPECT_EQ(s.line(0), c.message);
        // Nothing else was drawn and no mode was changed.
        for (int line = 1; line < 25; ++line) EXPECT_EQ(s.line(line), "") << "line " << line;
        EXPECT_FALSE(tmux.state().alternate_screen);
    }
}

TEST(CommandLine, VersionHelpAndUsageErrors) {
    const RunResult version = run_captured({ROVAT_BINARY, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "rovat 1.2\n");

    const RunResult help = run_captured({ROVAT_BINARY, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* topic : {"Usage: rovat", "rovat.cfg", "rovat.nam", "1681", "ROVAT_PRINTER", "lp:QUEUE",
                              "lp-raw:QUEUE", "Alt-", "F10", "open-Old", "NO_COLOR"}) {
        EXPECT_NE(help.out.find(topic), std::string::npos) << topic;
    }
    // The list is called by its menu item's name, never a bare "Open".
    EXPECT_EQ(help.out.find(" Open "), std::string::npos);
    const RunResult short_help = run_captured({ROVAT_BINARY, "-h"});
    EXPECT_EQ(short_help.status, 0);
    EXPECT_EQ(short_help.out, help.out);

    for (const std::vector<std::string>& argv : {std::vector<std::string>{ROVAT_BINARY, "--bogus"},
                                                 std::vector<std::string>{ROVAT_BINARY, "report.dat", "week52"},
                                                 std::vector<std::string>{ROVAT_BINARY, "--version", "x"}}) {
        const RunResult bad = run_captured(argv);
        EXPECT_EQ(bad.status, 2) << argv[1];
        EXPECT_EQ(bad.out, "") << argv[1];
        EXPECT_NE(bad.err.find("Usage: rovat"), std::string::npos) << argv[1];
    }
}

}  // namespace
}  // namespace rovat::test

namespace rovat::test {
namespace {

// UTF-8 typed into a terminal whose locale is C: the bytes the locale cannot
// name are refused, and the keys after them still arrive. The form is drawn
// with the terminal's line-drawing set there.
TEST_F(Terminal, UndecodableBytesDoNotSwallowTheKeysAfterThem) {
    Tmux tmux;
    Tmux::Options o;
    o.environment = {"LC_ALL=C"};
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
    ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
    tmux.send({"f"});
    tmux.send({"n"});
    ASSERT_TRUE(tmux.wait_for_text("ESC-Menu"));
    tmux.send_text("M\xC3\xBCx");
    tmux.send({"Enter"});
    ASSERT_TRUE(tmux.wait_for(3, 0, R"(
        |│ Name: Mx                        Location/Dept:|
    )"));
}

}  // namespace
}  // namespace rovat::test
