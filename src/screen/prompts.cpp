/*
 * Waits for input and draws the boxes that ask for it. All waiting goes through next_action, which
 * presents the screen, then reads until a key or a finished mouse gesture arrives. Drawing here
 * changes only the cells, so a box becomes visible at the next wait or beep. Those who call
 * read_line must first put the cursor where the answer begins.
 */
#include "screen/prompts.h"

#include <cstring>

#include "core/config_record.h"

namespace rovat {

void beep(Screen& screen) {
    screen.platform().present(screen.video(), screen.cursor_row(), screen.cursor_column());
    screen.platform().bell();
}

namespace {
// timeout_ms < 0: no timeout.
bool next_action(Screen& screen, int timeout_ms, Action& action) {
    screen.platform().present(screen.video(), screen.cursor_row(), screen.cursor_column());
    for (;;) {
        Input input;
        if (timeout_ms < 0) {
            input = screen.platform().read_input();
        } else if (!screen.platform().read_input_within(timeout_ms, input)) {
            // On a timeout action is left as it was. A mouse event that completes no gesture
            // starts the full timeout_ms again.
            return false;
        }
        if (!input.is_mouse) {
            action = Action{true, input.key, Gesture::none, 0, 0};
            return true;
        }
        // Events that give no gesture must be fed too: the tracker needs the press to recognise
        // the release.
        const Gesture gesture = screen.clicks.feed(input.mouse);
        if (gesture != Gesture::none) {
            action = Action{false, {}, gesture, input.mouse.row, input.mouse.column};
            return true;
        }
    }
}
}  // namespace

Action wait_action(Screen& screen) {
    Action action{};
    next_action(screen, -1, action);
    return action;
}

bool wait_action_within(Screen& screen, int timeout_ms, Action& action) {
    return next_action(screen, timeout_ms, action);
}

namespace {
// The same for the places that take keys only: mouse events pass unused.
Key wait_key(Screen& screen) {
    for (;;) {
        const Action action = wait_action(screen);
        if (action.is_key) return action.key;
    }
}
}  // namespace

void wait_dismissal(Screen& screen) {
    for (;;) {
        const Action action = wait_action(screen);
        // The wheel does not dismiss the box.
        if (action.is_key || action.clicked()) return;
    }
}

// Echoes at the cursor (characters only), Backspace takes back the last
// character, Escape cancels, Enter ends it.
bool read_line(Screen& screen, LineBuffer& line) {
    const int start_row = screen.cursor_row(), start_column = screen.cursor_column();
    // One place is kept for the closing CR: a maximum of 26 takes 25 characters, while 0 or 1
    // takes none and every printable key beeps.
    const int limit = line.maximum > 0 ? line.maximum - 1 : 0;
    const int shown = line.shown;
    uint8_t value[256];
    // The shown value is copied from the cells because the first typed character blanks it there;
    // show_value_again needs the copy.
    for (int i = 0; i < shown; ++i) value[i] = screen.cell(start_row, start_column + i).character;
    int count = 0;
    // Puts the cursor n cells after the start, counted by cell index: from column 78, n = 3 lands
    // in column 1 of the next row. It stops at the last cell of the grid.
    auto place = [&](int n) {
        int index = start_row * screen_columns + start_column + n;
        if (index >= screen_cells) index = screen_cells - 1;
        screen.set_cursor(index / screen_columns, index % screen_columns);
    };
    auto show_value_again = [&] {
        if (shown > 0) screen.put_text(value, start_row, start_column, shown);
    };
    for (;;) {
        Key key = wait_key(screen);
        // Enter on an empty line returns true with count 0, which sets it apart from Escape.
        if (key.character == key_char::enter) break;
        if (key.character == key_char::backspace) {
            if (count > 0) {
                --count;
                // The cursor moves back first, since the blank is written where it stands.
                place(count);
                screen.fill_characters(screen.cursor_row(), screen.cursor_column(), 1, ' ');
                if (count == 0) show_value_again();
            }
            continue;
        }
        if (key.character == key_char::escape) {
            line.count = 0;
            line.text[0] = key_char::enter;
            return false;
        }
        if (key.character == 0 || key.character < 32) continue;  // non-printing keys
        if (count >= limit) {
            beep(screen);
            continue;
        }
        // Only the first accepted character clears the old value, so a rejected key leaves it
        // visible.
        if (count == 0 && shown > 0) screen.fill_characters(start_row, start_column, shown, ' ');
        screen.put_text(&key.character, screen.cursor_row(), screen.cursor_column(), 1);
        line.text[count++] = key.character;
        place(count);
    }
    line.count = static_cast<uint8_t>(count);
    // The CR is not counted. As maximum is a byte, count is at most 254 and the CR still fits in
    // text.
    line.text[count] = key_char::enter;  // the closing CR
    return true;
}

namespace {
// Text starts at column 3, with a blank on either side inside the frame. The right edge is at
// length + 4, so 75 characters put it at column 79, the last of the grid.
void draw_message_box(Screen& screen, const uint8_t* text, int length) {
    const int right = length + 4;
    for (int row = 22; row <= 24; ++row) screen.fill_characters(row, 1, right, ' ');
    screen.draw_frame(22, 1, 24, right, screen.config().message_attribute);
    screen.put_text(text, 23, 3, length);
    screen.set_attributes(23, 2, length + 2, screen.config().message_attribute);
}
}  // namespace

void message_box(Screen& screen, const char* text) {
    // Reads 30 bytes whatever the string's length, so a shorter text must be padded.
    draw_message_box(screen, reinterpret_cast<const uint8_t*>(text), 30);
}

bool ask_yes_no(Screen& screen, const uint8_t* text, int length) {
    beep(screen);
    draw_message_box(screen, text, length < question_max ? length : question_max);
    // The cursor stands right behind the text, at column 78 for the longest question, just inside
    // the frame.
    screen.set_cursor(23, 3 + (length < question_max ? length : question_max));
    for (;;) {
        const Key key = wait_key(screen);
        if (key.character == 'Y' || key.character == 'y') return true;
        if (key.character == 'N' || key.character == 'n' || key.character == key_char::escape) return false;
    }
}

void show_prompt_box(Screen& screen, PromptLayout layout, const char* prompt, const char* value) {
    const bool directory = layout == PromptLayout::directory;
    const int left = directory ? 4 : 25, right = directory ? 75 : 55;
    const int width = right - left + 1, inside = width - 2;
    const int text_column = left + 2, value_width = directory ? 67 : 25;
    screen.draw_frame(10, left, 14, right);
    for (int row = 11; row <= 13; ++row) screen.fill_characters(row, left + 1, inside, ' ');
    screen.put_text(prompt, 11, text_column, 25);
    screen.put_text(value, 13, text_column, value_width);
    // Recolours the frame as well, which was drawn in the configured frame attribute.
    for (int row = 10; row <= 14; ++row) screen.highlight_cells(row, left, width);
    if (directory) {
        // The shadow lies one column right of the box and one row below it. Only attributes
        // change, so the characters underneath stay in the cells.
        for (int row = 11; row <= 14; ++row) screen.set_attributes(row, 76, 1, shadow_attribute);
        screen.set_attributes(15, 5, 72, shadow_attribute);
    }
    screen.set_cursor(13, text_column);
}

void draw_dialog_box(Screen& screen, int bottom, uint8_t attribute) {
    screen.draw_frame(6, 19, bottom, 61, attribute);
    for (int row = 7; row < bottom; ++row) {
        screen.fill_characters(row, 20, 41, ' ');
        screen.set_attributes(row, 20, 41, attribute);
    }
    // The shadow reaches row bottom + 1, so bottom can be at most 23 for all of it to show.
    for (int row = 7; row <= bottom + 1; ++row) screen.set_attributes(row, 62, 1, shadow_attribute);
    screen.set_attributes(bottom + 1, 20, 43, shadow_attribute);
}

void put_dialog_text(Screen& screen, int row, const char* text) {
    // The whole field is written each time, so a shorter text leaves nothing of a longer one
    // before it. Text beyond 33 characters is cut.
    uint8_t field[dialog_text_width];
    std::memset(field, ' ', sizeof field);
    const size_t length = std::strlen(text);
    std::memcpy(field, text, length < sizeof field ? length : sizeof field);
    screen.put_text(field, row, dialog_text_column, dialog_text_width);
}

}  // namespace rovat
