// What the real program sends to its terminal for a keystroke: a typed
// digit costs the digit alone, and keys typed ahead cost the final screen,
// not every screen on the way to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_program.h"
#include "support/page_screens.h"
#include "support/pty_session.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

constexpr char tab[] = "\t";
const std::string down = "\x1bOB";  // Down, in the cursor-key mode the program sets

std::string repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
}

// A new report with the cursor in Monday's hotel amount. The bytes measured
// next must start after the Tabs' screen, so that one is waited out.
void open_new_report_at_an_amount(PtySession& p) {
    ASSERT_TRUE(p.wait_for("F10-Next Page")) << p.output();
    ASSERT_TRUE(p.press("FN", "MON/00")) << p.since_mark();
    p.send(repeated(tab, 25));
    p.settle();
}

// The bytes the program writes for keys sent in one write.
std::string output_for(PtySession& p, const std::string& keys) {
    p.mark();
    p.send(keys);
    p.settle();
    return p.since_mark();
}

TEST(TerminalOutput, ATypedDigitCostsOneByte) {
    // Scheme 'Y' types yellow on blue: pair 0 follows the form's colours.
    const std::string scheme_y = std::string("Y\x1E\x2F\x20\x4F\x5F") + 'd' + std::string(18, '\0');
    const struct {
        const char* term;
        bool scheme_y;
    } cases[] = {{"xterm-256color", false}, {"xterm", false}, {"xterm-256color", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.scheme_y ? ", scheme Y" : ", scheme N"));
        TempDir dir;
        if (c.scheme_y) write_file(dir.file("rovat.cfg"), scheme_y);
        PtySession p({dir.path(), {std::string("TERM=") + c.term}, {}, {}});
        ASSERT_TRUE(p.started());
        open_new_report_at_an_amount(p);
        EXPECT_EQ(output_for(p, "7"), "7");
        EXPECT_EQ(output_for(p, "5"), "5");
    }
}

TEST(TerminalOutput, KeysTypedAheadCostOnlyTheFinalScreen) {
    TempDir dir;
    PtySession p({dir.path(), {}, {}, {}});
    ASSERT_TRUE(p.started());
    open_new_report_at_an_amount(p);
    // One Down: the old field back to normal, the new one highlighted, the cursor moved.
    const size_t one = output_for(p, down).size();
    ASSERT_GT(one, 0u);
    // Ten at once end the same way from another field: about the same,
    // where ten updates would cost ten times as much.
    const size_t ten = output_for(p, repeated(down, 10)).size();
    EXPECT_LT(ten, 2 * one) << "one Down " << one << " bytes, ten typed ahead " << ten
                            << testing::PrintToString(p.since_mark());
}

// Typed ahead or typed one by one, the same keys leave the same screen.
TEST(TerminalOutput, KeysTypedAheadLeaveTheScreenOfKeysTypedOneByOne) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to compare screens in";
    TempDir ahead_dir, slow_dir;
    Tmux ahead, slow;
    ASSERT_TRUE(ahead.start({ROVAT_BINARY}, ahead_dir.path()));
    ASSERT_TRUE(slow.start({ROVAT_BINARY}, slow_dir.path()));
    // Each key's screen is recognised by where it leaves the cursor (column, row).
    const auto cursor_at = [](Tmux& t, int x, int y) {
        return [&t, x, y](const TermScreen&) {
            const PaneState s = t.state();
            return s.cursor_x == x && s.cursor_y == y;
        };
    };
    const struct {
        const char* key;
        int x, y;
    } steps[] = {{"Tab", 49, 3},   {"Tab", 70, 3},    {"Tab", 19, 4},   {"Down", 20, 6},
                 {"Down", 15, 8},  {"Down", 15, 9},   {"Down", 18, 11}, {"Down", 16, 14},
                 {"Down", 16, 15}, {"Right", 17, 15}, {"F10", 16, 5}};
    for (Tmux* t : {&ahead, &slow}) {
        ASSERT_TRUE(t->wait_for_text("ROVAT 1.2"));
        t->send_text("FN");
        ASSERT_TRUE(t->wait_for(editing_page));
        ASSERT_TRUE(t->wait_for(cursor_at(*t, 8, 3)));  // the name field
    }
    std::vector<std::string> keys;
    for (const auto& step : steps) keys.emplace_back(step.key);
    ahead.send(keys);
    for (const auto& step : steps) {
        slow.send({step.key});
        ASSERT_TRUE(slow.wait_for(cursor_at(slow, step.x, step.y))) << step.key;
    }
    ASSERT_TRUE(ahead.wait_for(cursor_at(ahead, 16, 5)));  // page 2's first field
    const TermScreen a = ahead.screen(), s = slow.screen();
    EXPECT_EQ(a.dump(), s.dump());
    EXPECT_EQ(ahead.state().cursor_x, slow.state().cursor_x);
    EXPECT_EQ(ahead.state().cursor_y, slow.state().cursor_y);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
            ASSERT_EQ(a.cell(row, col).reverse(), s.cell(row, col).reverse()) << row << "," << col;
}

}  // namespace
}  // namespace rovat::test
