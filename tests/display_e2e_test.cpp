// What the real program shows in a terminal whatever the form: NO_COLOR's
// monochrome screen, and the terminal's cursor where the focus is.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/headless_program.h"
#include "support/print_server.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

const std::string monochrome_cfg(
    "N\x07\x07\x07\x70\x07"
    "d" +
    std::string(18, '\0'));

// Under NO_COLOR no cell has a colour of its own: the same text, the
// highlight in reverse video and bold where the other screen has them.
bool same_without_colour(const TermScreen& plain, const TermScreen& b, int first_row, std::string& where) {
    for (int r = first_row; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const TermCell &x = plain.cell(r, c), &y = b.cell(r, c);
            if (x.text != y.text || x.foreground != -1 || x.background != -1 || x.reverse() != y.reverse() ||
                x.bold != y.bold) {
                where = "cell " + std::to_string(r) + "," + std::to_string(c) + "\n" + plain.dump() + b.dump();
                return false;
            }
        }
    return true;
}

bool same_look(const TermScreen& a, const TermScreen& b, int first_row, std::string& where) {
    for (int r = first_row; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const TermCell &x = a.cell(r, c), &y = b.cell(r, c);
            if (x.text != y.text || x.foreground != y.foreground || x.background != y.background ||
                x.inverse != y.inverse || x.bold != y.bold) {
                where = "cell " + std::to_string(r) + "," + std::to_string(c) + "\n" + a.dump() + b.dump();
                return false;
            }
        }
    return true;
}

// The start-up screen of rovat in dir, with extra environment; "oc" runs
// Color before the screen is taken when color is true.
TermScreen start_up_screen(const TempDir& dir, const std::vector<std::string>& environment, bool color) {
    Tmux tmux;
    Tmux::Options o;
    o.environment = environment;
    o.environment.push_back("HOME=" + dir.path());
    o.environment.push_back("XDG_STATE_HOME=" + dir.path());
    EXPECT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
    // The whole screen: its last line is drawn last.
    const auto shown_whole = [](const TermScreen& s) { return s.cell(1, 15).reverse() && !s.line(24).empty(); };
    EXPECT_TRUE(tmux.wait_for(shown_whole));
    if (color) {
        // Under NO_COLOR nothing on the screen tells that Color has run: the file does.
        const std::string before = read_file(dir.file("rovat.cfg"));
        tmux.send_text("oc");
        EXPECT_TRUE(eventually([&] { return read_file(dir.file("rovat.cfg")) != before; }, std::chrono::seconds(5)));
        EXPECT_TRUE(tmux.wait_for(shown_whole));
    }
    TermScreen shown = tmux.screen();
    tmux.send_text("qq");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
    return shown;
}

TEST(NoColorTerminal, ShowsTheMonochromeSchemeAndColorSwitchesOnlyTheFile) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    TempDir dir;
    const std::string cfg = dir.file("rovat.cfg");
    write_file(cfg, monochrome_cfg);
    const TermScreen monochrome = start_up_screen(dir, {}, false);
    ASSERT_EQ(read_file(cfg), monochrome_cfg);

    // Color under NO_COLOR: the file takes the colour scheme, the screen
    // stays as the monochrome one, its highlight in reverse video.
    const TermScreen switched = start_up_screen(dir, {"NO_COLOR=1"}, true);
    EXPECT_EQ(read_file(cfg)[0], 'Y');
    std::string where;
    EXPECT_TRUE(same_without_colour(switched, monochrome, 2, where)) << where;
    EXPECT_TRUE(switched.cell(1, 15).inverse);
    EXPECT_FALSE(switched.cell(1, 22).reverse());

    // The colour scheme in the file: monochrome under NO_COLOR, unchanged on
    // disk, and in colour without it (or with it empty).
    const std::string colour_cfg = read_file(cfg);
    EXPECT_TRUE(same_without_colour(start_up_screen(dir, {"NO_COLOR=yes"}, false), monochrome, 1, where)) << where;
    EXPECT_EQ(read_file(cfg), colour_cfg);
    for (const std::vector<std::string>& environment : {std::vector<std::string>{}, {"NO_COLOR="}}) {
        const TermScreen colour = start_up_screen(dir, environment, false);
        EXPECT_FALSE(same_look(colour, monochrome, 2, where));
        EXPECT_EQ(colour.cell(3, 10).background, 4) << colour.dump();  // blue, the colour scheme's page
    }
}

// The terminal's own cursor, which screen readers follow: on the highlighted
// title, in the field being edited, in a help box, back in the field.
TEST(CursorTerminal, FollowsTheFocus) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    TempDir dir;
    Tmux tmux;
    Tmux::Options o;
    o.environment = {"HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.path()};
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
    struct Step {
        const char* keys;  // sent as text; empty for none
        const char* key;  // a tmux key name; empty for none
        int row, column;
    };
    const Step steps[] = {
        {"", "", 1, 15},  // Files
        {"", "Right", 1, 22},  // Options
        {"", "Left", 1, 15},  {"fn", "", 3, 8},  // the Name field
        {"Ab", "", 3, 10},    {"", "F1", 20, 24},  // the field's help, at its text
        {"x", "", 3, 8},  // back in the field
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.keys) + step.key);
        if (step.keys[0] != '\0') tmux.send_text(step.keys);
        if (step.key[0] != '\0') tmux.send({step.key});
        EXPECT_TRUE(eventually(
            [&] {
                const PaneState pane = tmux.state();
                return pane.cursor_y == step.row && pane.cursor_x == step.column;
            },
            std::chrono::seconds(5)))
            << "cursor at " << tmux.state().cursor_y << "," << tmux.state().cursor_x << "\n"
            << tmux.screen().dump();
    }
    tmux.send({"Escape"});
    tmux.send_text("qq");
    EXPECT_EQ(tmux.wait_for_exit(), 0);
}

}  // namespace
}  // namespace rovat::test
