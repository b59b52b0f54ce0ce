// The hardware cursor stands in what has the focus, so that a screen reader
// or a braille display, which read at the cursor, read the focused thing:
// the highlighted title or item of the menu, the field being edited, the
// highlighted file of open-Old's list, the answer of a prompt, the
// highlighted line of the printer dialog, a help or message box; and back in
// the field once a box is gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/form_screen.h"
#include "support/headless_program.h"
#include "support/print_server.h"

namespace rovat {
namespace {

using test::HeadlessProgram;

// The colour scheme tells a highlight (0x70) from a help box (0x5F), a
// message box (0x4F) and everything else.
const std::string colour_cfg = std::string("Y\x1E\x2F\x20\x4F\x5F", 6) + "d" + std::string(18, '\0');
constexpr uint8_t highlight = 0x70;
bool in_box(uint8_t attribute) { return attribute == color_scheme_y[4] || attribute == color_scheme_y[5]; }

struct Step {
    const char* what;
    std::string keys;
};

TEST(Cursor, StandsInTheFocusedThingInEveryState) {
    HeadlessProgram h;
    test::ScopedEnv home("HOME", h.dir.path().c_str());
    test::ScopedEnv state("XDG_STATE_HOME", h.dir.path().c_str());
    test::write_file(h.dir.file("rovat.cfg"), colour_cfg);
    for (const char* name : {"week50", "week51", "week52", "week53"})
        test::write_file(h.dir.file(name), std::string(1681, ' '));
    const Step steps[] = {
        {"the menu bar's titles", "{R}{R}{R}{R}{L}{L}{L}{L}"},
        {"a pull-down's items", "{D}{D}{D}{U}{ESC}"},
        {"the Options and Print pull-downs", "{R}{D}{D}{ESC}{R}{D}{ESC}{L}{L}"},
        {"open-New", "fn"},
        {"every field of page 1", "{T60}"},
        // Typed text takes the normal attribute: once it fills the Name field
        // (3,8 to 3,32) the cursor stays on its last cell.
        {"an entry as wide as its field", "{F9}{F9}" + std::string(40, 'w') + "{E}"},
        {"every field of page 2", "{F10}{T40}"},
        {"every field of page 3", "{F10}{T70}{F9}{F9}"},
        {"a field's help and back", "12{F1}x{BS}{E}"},
        {"Save's prompt", "{ESC}fsweek{BS}{BS}{ESC}"},
        {"open-Old's list", "{ESC}fo{R}{R}{D}{L}{ESC}"},
        {"Directory's prompt", "{ESC}fd{E}"},
        {"print Name's dialog", "{ESC}onBo{E}"},
        {"the printer dialog", "{ESC}ps{D}{D}{U}{E}"},
        {"Print's alignment note", "{ESC}ppx"},
        {"the menu's help", "{ESC}hhx"},
        {"open-Old's choice", "{ESC}fo{E}"},
        {"the end", "{ESC}q"},
    };
    std::vector<size_t> starts;
    for (const Step& step : steps) {
        starts.push_back(h.platform.script.size());
        test::script(h.platform, step.keys);
    }

    const size_t full_entry = 5;
    int boxes = 0, highlights = 0;
    h.platform.before_key = [&](size_t key) {
        size_t step = 0;
        while (step + 1 < starts.size() && starts[step + 1] <= key) ++step;
        const VideoBuffer& shown = h.platform.last_presented;
        const int row = h.platform.last_cursor_row, column = h.platform.last_cursor_col;
        ASSERT_TRUE(row >= 0 && row < screen_rows && column >= 0 && column < screen_columns) << key;
        bool box_shown = false;
        for (const auto& cell : shown.cells) box_shown = box_shown || in_box(cell.attribute);
        const uint8_t under_cursor = shown.cells[row * screen_columns + column].attribute;
        char where[96];
        std::snprintf(where, sizeof where, "%s, key %zu: cursor at %d,%d on attribute %02X", steps[step].what, key, row,
                      column, under_cursor);
        if (box_shown) {
            ++boxes;
            EXPECT_TRUE(in_box(under_cursor)) << where << "\n" << test::picture(shown);
        } else if (step == full_entry && key >= starts[step] + 2 + 25 && key < starts[step + 1]) {
            EXPECT_EQ(row, 3) << where;
            EXPECT_EQ(column, 32) << where;
        } else {
            ++highlights;
            EXPECT_EQ(under_cursor, highlight) << where << "\n" << test::picture(shown);
        }
    };
    h.run();
    EXPECT_EQ(h.platform.next_key, h.platform.script.size());
    EXPECT_EQ(h.platform.print_jobs, 1);
    EXPECT_GE(boxes, 3);  // a field's help, the alignment note, the menu's help
    EXPECT_GT(highlights, 200);
}

// A box over a field puts the cursor back in the field.
TEST(Cursor, ComesBackToTheFieldWhenHelpCloses) {
    HeadlessProgram h;
    test::ScopedEnv home("HOME", h.dir.path().c_str());
    test::ScopedEnv state("XDG_STATE_HOME", h.dir.path().c_str());
    test::script(h.platform, "fnAbc{F1}");
    std::vector<int> rows, columns;
    h.platform.before_key = [&](size_t) {
        rows.push_back(h.platform.last_cursor_row);
        columns.push_back(h.platform.last_cursor_col);
    };
    test::script(h.platform, "x");
    h.run();
    // One screen before each key and one when the script has run out.
    ASSERT_EQ(rows.size(), 8u);
    // Before F1: in the Name field (3,8 to 3,32) after "Abc"; in the help
    // box; back in the Name field, not where the box was.
    EXPECT_EQ(rows[5], 3);
    EXPECT_EQ(columns[5], 11);
    EXPECT_NE(rows[6], 3);
    EXPECT_EQ(columns[6], 24);
    EXPECT_EQ(rows[7], 3);
    EXPECT_GE(columns[7], 8);
    EXPECT_LE(columns[7], 32);
}

}  // namespace
}  // namespace rovat
