// The help popup: a boxed text in the lower middle of the screen, over
// whatever is there, put back exactly when a key is pressed or the mouse clicked.
#include "forms/help.h"

#include "core/config_record.h"
#include "forms/help_table.h"
#include "screen/prompts.h"

namespace rovat {

namespace {
constexpr char help_footer[] = "Press ENTER to return";
constexpr int box_left = 22, box_right = 60, box_bottom = 21, text_column = 24;

void draw_popup(Screen& screen, const HelpText& help) {
    const uint8_t attribute = screen.config().help_attribute;
    const int top = 20 - help.line_count;
    screen.draw_frame(top, box_left, box_bottom, box_right, attribute);
    for (int row = top + 1; row < box_bottom; ++row) screen.fill_characters(row, box_left + 1, 37, ' ');
    screen.put_text(help_footer, box_bottom, 30, sizeof help_footer - 1);
    for (int row = top; row <= box_bottom; ++row) screen.set_attributes(row, box_left + 1, 37, attribute);
    screen.set_attributes(box_bottom + 1, box_left + 1, 39, shadow_attribute);
    for (int row = top + 1; row <= box_bottom; ++row) screen.set_attributes(row, box_right + 1, 1, shadow_attribute);
    for (int k = 1; k <= help.line_count; ++k)
        screen.put_text(help.lines + help_line_length * (k - 1), top + k, text_column, help_line_length);
    // At the start of the text, where a screen reader begins to read it.
    screen.set_cursor(top + 1, text_column);
}
}  // namespace

const HelpText* find_help(uint8_t id) {
    for (const HelpEntry* entry = help_table;; ++entry) {
        if (entry->id == help_end) return nullptr;
        if (entry->id == id) return entry->text;
    }
}

void show_help(Screen& screen, uint8_t id) {
    // The dialog slot, so that the screen under an open menu survives.
    const SavedScreen under_popup(screen, Slot::dialog);
    if (const HelpText* help = find_help(id)) {
        draw_popup(screen, *help);
        wait_dismissal(screen);
    }
}

}  // namespace rovat
