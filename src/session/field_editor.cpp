// The one field editor: a fresh entry line over the field, stored only on
// Enter; the keys that act beyond the field are dispatched from here.
#include "session/field_editor.h"

#include <cstring>

#include "app/program.h"
#include "forms/help.h"
#include "forms/page_table.h"
#include "forms/pages.h"
#include "menus/menu.h"
#include "report/days.h"
#include "report/digits.h"
#include "forms/totals_display.h"
#include "report/totals.h"
#include "screen/prompts.h"

namespace rovat {

namespace {
constexpr int buffer_size = 65;  // the longest working length (a note line)
constexpr int status_row = 24;

// go_to: a click on another field of the page.
enum class Outcome { enter, escape, tab, back_tab, up, down, function, go_to };

struct Entry {
    Outcome outcome;
    int function_key;  // 1 to 10 for Outcome::function
    int target;        // the position for go_to; for escape the menu title to open, or -1
    int length;        // p: the characters of the text
    uint8_t text[buffer_size];
};

int working_length(const FieldDescriptor& f) { return f.length + (f.decimals > 0 ? 1 : 0); }

bool holds_point(const uint8_t* text, int count) { return std::memchr(text, '.', static_cast<size_t>(count)) != nullptr; }

// Reads keys until the entry ends. The buffer keeps characters behind the
// cursor after Backspace or Left; only the first p belong to the text.
void read_entry(Program& program, const FieldDescriptor& f, Entry& e) {
    Screen& screen = program.screen;
    const int width = working_length(f);
    const bool numeric = f.kind == 'n';
    std::memset(e.text, ' ', sizeof e.text);
    int& p = e.length;
    p = 0;
    screen.highlight_cells(f.row, f.column, width);
    auto place_cursor = [&] { screen.set_cursor(f.row, f.column + p); };
    place_cursor();
    auto end = [&](Outcome outcome, int function_key = 0, int target = -1) {
        e.outcome = outcome;
        e.function_key = function_key;
        e.target = target;
    };
    for (;;) {
        const Action action = wait_action(screen);
        Key key = action.key;
        if (!action.is_key) {
            const int title = menu_title_at(action.row, action.column);
            const int position = field_at(page_table(program.state.current_page), action.row, action.column);
            if (wheel_key(action, key)) {
            } else if (!action.clicked()) {
                continue;
            } else if (title >= 0) {
                return end(Outcome::escape, 0, title);
            } else if (position >= 0 && position != f.own_field) {
                return end(Outcome::go_to, 0, position);
            } else if (position >= 0) {
                // Within the entry, as far as the text typed: what lies
                // behind the cursor is kept as after Left.
                if (action.column - f.column < p) p = action.column - f.column;
                place_cursor();
                continue;
            } else if (action.row != status_row || !status_key_at(program.state.current_page, action.column, key)) {
                continue;
            }
        }
        switch (key.character) {
            case 13: return end(Outcome::enter);
            case 27: return end(Outcome::escape);
            case 9: return end(Outcome::tab);
            case 8:
                if (p > 0) --p;
                place_cursor();
                continue;
            case 0: break;
            default: {
                const uint8_t c = key.character;
                const bool refused = p == width ||
                                     (numeric && !((c >= '0' && c <= '9') || c == '.')) ||
                                     (numeric && c == '.' && holds_point(e.text, p));
                if (refused) {
                    beep(screen);
                    continue;
                }
                e.text[p] = c;
                screen.write_at_cursor(c, program.config.normal_attribute);
                ++p;
                place_cursor();
                continue;
            }
        }
        switch (key.scan) {
            case scan::tab: return end(Outcome::back_tab);
            case scan::up: return end(Outcome::up);
            case scan::down: return end(Outcome::down);
            case scan::left:
                if (p == 0) return end(Outcome::back_tab);
                --p;
                place_cursor();
                continue;
            case scan::right:
                if (p == width || (numeric && e.text[p] == '.' && holds_point(e.text, p))) {
                    beep(screen);
                    continue;
                }
                // A position passed over in a number is a zero, and shows as one.
                if (numeric && e.text[p] == ' ') {
                    e.text[p] = '0';
                    screen.write_at_cursor('0', program.config.normal_attribute);
                }
                ++p;
                place_cursor();
                continue;
            default:
                if (key.scan >= scan::f1 && key.scan <= scan::f10) return end(Outcome::function, key.scan - scan::f1 + 1);
                beep(screen);
                continue;
        }
    }
}

void store(Program& program, const FieldDescriptor& f, const Entry& e) {
    uint8_t* slice = program.record.bytes + f.record_offset;
    if (f.kind == 'a') {
        std::memset(slice, ' ', f.length);
        std::memcpy(slice, e.text, static_cast<size_t>(e.length < f.length ? e.length : f.length));
        program.screen.put_text(slice, f.row, f.column, f.length);
        return;
    }
    parse_typed_number(e.text, e.length, slice, f.length, f.decimals);
    // The rate has no integer digit; its page table shows it.
    if (f.help_id != help_rate) show_entered_number(program, f);
}

void exit_step(Program& program, const FieldDescriptor& f) {
    program.screen.set_attributes(f.row, f.column, working_length(f), program.config.normal_attribute);
    recalculate_totals(program);
}

FieldResult go_to(uint8_t position) { return FieldResult{true, position}; }
FieldResult page_command(PageCommand command) { return FieldResult{false, 0, false, command}; }
constexpr FieldResult continue_page{false, 0};

// F3 and F4: the window moves one step unless it is at its edge; pages 1
// and 2 show their values for the new window at once.
FieldResult shift_window(Program& program, const FieldDescriptor& f, bool right) {
    AppState& state = program.state;
    const char window = "lmr"[first_visible_day(state.day_window)];
    const char moved = right ? shift_window_right(window) : shift_window_left(window);
    if (moved == window) {
        exit_step(program, f);
        return go_to(f.own_field);
    }
    state.day_window = moved;
    if (state.current_page == 1 || state.current_page == 2) show_page_data(program, state.current_page);
    exit_step(program, f);
    return go_to(right ? f.shift_right_field : f.shift_left_field);
}

// Escape: the menu over the unhighlighted field, on the bar or on the
// pull-down of title.
MenuOutcome open_menu(Program& program, const FieldDescriptor& f, int title) {
    Screen& screen = program.screen;
    screen.set_attributes(f.row, f.column, working_length(f), program.config.normal_attribute);
    screen.set_attributes(24, 0, screen_columns, program.config.normal_attribute);
    const MenuOutcome outcome = run_menu(program, title);
    screen.set_attributes(24, 0, screen_columns, program.config.menu_attribute);
    return outcome;
}

PageCommand page_command_of(MenuOutcome outcome) {
    switch (outcome) {
        case MenuOutcome::quit: return PageCommand::quit;
        case MenuOutcome::new_report: return PageCommand::new_report;
        case MenuOutcome::opened_report: return PageCommand::opened_report;
        case MenuOutcome::closed: break;
    }
    return PageCommand::none;
}
}  // namespace

FieldResult edit_field(Program& program, const FieldDescriptor& field) {
    Entry entry;
    for (;;) {
        read_entry(program, field, entry);
        const bool enters = entry.outcome == Outcome::enter || entry.outcome == Outcome::go_to;
        const bool stores = enters && entry.length > 0;
        // What was typed and not stored must not stay on the screen as if it were.
        if (!stores) show_field_value(program, field);
        switch (entry.outcome) {
            case Outcome::enter:
                if (stores) store(program, field, entry);
                exit_step(program, field);
                return continue_page;
            case Outcome::go_to:
                if (stores) store(program, field, entry);
                exit_step(program, field);
                return FieldResult{true, static_cast<uint8_t>(entry.target), true};
            case Outcome::escape: {
                const PageCommand command = page_command_of(open_menu(program, field, entry.target));
                if (command == PageCommand::none) continue;  // the same field, a fresh entry
                exit_step(program, field);
                return page_command(command);
            }
            case Outcome::tab: exit_step(program, field); return go_to(field.next_field);
            case Outcome::back_tab: exit_step(program, field); return go_to(field.previous_field);
            case Outcome::up: exit_step(program, field); return go_to(field.up_field);
            case Outcome::down: exit_step(program, field); return go_to(field.down_field);
            case Outcome::function: break;
        }
        switch (entry.function_key) {
            case 1:
                show_help(program, field.help_id);
                exit_step(program, field);
                return go_to(field.own_field);
            case 3: return shift_window(program, field, false);
            case 4: return shift_window(program, field, true);
            case 9:
            case 10:
                exit_step(program, field);
                return page_command(entry.function_key == 9 ? PageCommand::previous : PageCommand::next);
            default: exit_step(program, field); return go_to(field.own_field);
        }
    }
}

}  // namespace rovat
