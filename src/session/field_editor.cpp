// The one field editor: a fresh entry line over the field, stored only on
// Enter; the keys that act beyond the field are dispatched from here.
#include "session/field_editor.h"

#include <cstring>

#include "app/program.h"
#include "forms/help.h"
#include "forms/page_table.h"
#include "forms/pages.h"
#include "forms/totals_display.h"
#include "menus/menu.h"
#include "report/days.h"
#include "report/digits.h"
#include "screen/prompts.h"
#include "session/recovery.h"

namespace rovat {

namespace {
constexpr int buffer_size = 65;  // the longest working length (a note line)

// go_to: a click on another field of the page.
enum class Outcome { enter, escape, tab, back_tab, up, down, function, go_to };

struct Entry {
    Outcome outcome;
    uint8_t function_key;  // the scan code of F1 to F10 for Outcome::function
    int target;  // the position for go_to; for escape the menu title to open, or -1
    int length;  // p: the characters of the text
    uint8_t text[buffer_size];
};

int working_length(const FieldDescriptor& f) { return f.length + (f.decimals > 0 ? 1 : 0); }

bool holds_point(const uint8_t* text, int count) {
    return std::memchr(text, '.', static_cast<size_t>(count)) != nullptr;
}

// The entry being typed over its field: the text and the cursor p, which is
// e.length. The buffer keeps characters behind the cursor after Backspace or
// Left; only the first p belong to the text.
struct EntryLine {
    Screen& screen;
    const FieldDescriptor& f;
    Entry& e;
    uint8_t attribute;
    int width;
    bool numeric;

    // After the text; on the field's last cell once the text fills it, so
    // that the cursor never leaves the field being edited.
    void place_cursor() const { screen.set_cursor(f.row, f.column + (e.length < width ? e.length : width - 1)); }
    // Always true: the entry has ended.
    bool end(Outcome outcome, uint8_t function_key = 0, int target = -1) {
        e.outcome = outcome;
        e.function_key = function_key;
        e.target = target;
        return true;
    }
    void put(uint8_t c) {
        e.text[e.length++] = c;
        screen.write_at_cursor(c, attribute);
        place_cursor();
    }
    void type(uint8_t c) {
        const bool refused = e.length == width || (numeric && !((c >= '0' && c <= '9') || c == '.')) ||
                             (numeric && c == '.' && holds_point(e.text, e.length));
        if (refused) return beep(screen);
        put(c);
    }
    void back() {
        if (e.length > 0) --e.length;
        place_cursor();
    }
    void right() {
        const int p = e.length;
        if (p == width || (numeric && e.text[p] == '.' && holds_point(e.text, p))) return beep(screen);
        // A position passed over in a number is a zero, and shows as one.
        if (numeric && e.text[p] == ' ') return put('0');
        ++e.length;
        place_cursor();
    }
};

// Extended keys: true when the key ends the entry.
bool take_extended(EntryLine& line, uint8_t scan_code) {
    switch (scan_code) {
        case scan::tab: return line.end(Outcome::back_tab);
        case scan::up: return line.end(Outcome::up);
        case scan::down: return line.end(Outcome::down);
        case scan::left:
            if (line.e.length == 0) return line.end(Outcome::back_tab);
            line.back();
            return false;
        case scan::right: line.right(); return false;
        default:
            if (scan_code >= scan::f1 && scan_code <= scan::f10) return line.end(Outcome::function, scan_code);
            beep(line.screen);
            return false;
    }
}

// True when the key ends the entry.
bool take_key(EntryLine& line, Key key) {
    switch (key.character) {
        case key_char::enter: return line.end(Outcome::enter);
        case key_char::escape: return line.end(Outcome::escape);
        case key_char::tab: return line.end(Outcome::tab);
        case key_char::backspace: line.back(); return false;
        case key_char::extended: return take_extended(line, key.scan);
        default: line.type(key.character); return false;
    }
}

enum class MouseStep { ended, as_key, ignored };

// A click on a menu title or on another field ends the entry; the wheel and
// the status line's labels stand for their keys; a click within the entry
// moves the cursor back as far as the text typed (what lies behind it is
// kept as after Left).
MouseStep take_mouse(Program& program, EntryLine& line, const Action& action, Key& key) {
    const FieldDescriptor& f = line.f;
    if (wheel_key(action, key)) return MouseStep::as_key;
    if (!action.clicked()) return MouseStep::ignored;
    const int title = menu_title_at(action.row, action.column);
    const int position = field_at(page_table(program.state.current_page), action.row, action.column);
    if (title >= 0) {
        line.end(Outcome::escape, 0, title);
        return MouseStep::ended;
    }
    if (position >= 0 && position != f.own_field) {
        line.end(Outcome::go_to, 0, position);
        return MouseStep::ended;
    }
    if (position >= 0) {
        if (action.column - f.column < line.e.length) line.e.length = action.column - f.column;
        line.place_cursor();
        return MouseStep::ignored;
    }
    if (action.row == status_row && status_key_at(program.state.current_page, action.column, key))
        return MouseStep::as_key;
    return MouseStep::ignored;
}

// The entry as the recovery file keeps it; one with no text is no entry.
RecoveryEntry typed_entry(const Program& program, const FieldDescriptor& f, const Entry& e) {
    RecoveryEntry typed{};
    if (e.length == 0) return typed;
    typed.page = static_cast<uint8_t>(program.state.current_page);
    typed.position = f.own_field;
    typed.day_window = static_cast<uint8_t>(program.state.day_window);
    typed.length = static_cast<uint8_t>(e.length);
    std::memcpy(typed.text, e.text, static_cast<size_t>(e.length));
    return typed;
}

// A recovered entry for this field is typed again, not stored.
void resume_entry(Program& program, EntryLine& line) {
    RecoveryEntry& resumed = program.resumed_entry;
    if (resumed.page == 0) return;
    if (resumed.page == static_cast<uint8_t>(program.state.current_page) && resumed.position == line.f.own_field)
        for (int i = 0; i < resumed.length && i < line.width; ++i) line.put(resumed.text[i]);
    resumed = RecoveryEntry{};
}

// The next key or mouse action. While a half-typed entry is not yet in the
// recovery file the wait ends after a pause to keep it; otherwise it has no
// timeout, so an idle program does nothing at all.
Action next_action(Program& program, const FieldDescriptor& f, const Entry& e) {
    const RecoveryEntry typed = typed_entry(program, f, e);
    keep_recovery(program, typed);
    while (typed_entry_due(program, typed)) {
        Action action{};
        if (wait_action_within(program.screen, typing_pause_ms, action)) return action;
        keep_typed_entry(program, typed);
    }
    return wait_action(program.screen);
}

// Reads keys and mouse actions until the entry ends; a fresh entry starts
// empty, otherwise it goes on with the text it has.
void read_entry(Program& program, const FieldDescriptor& f, Entry& e, bool fresh) {
    EntryLine line{program.screen,
                   f,
                   e,
                   program.config.normal_attribute,
                   working_length(f),
                   kind_of(f.format) == FieldKind::numeric};
    if (fresh) {
        std::memset(e.text, ' ', sizeof e.text);
        e.length = 0;
    }
    program.screen.highlight_cells(f.row, f.column, line.width);
    line.place_cursor();
    resume_entry(program, line);
    for (;;) {
        const Action action = next_action(program, f, e);
        Key key = action.key;
        if (!action.is_key) {
            const MouseStep step = take_mouse(program, line, action, key);
            if (step == MouseStep::ended) return;
            if (step == MouseStep::ignored) continue;
        }
        if (take_key(line, key)) return;
    }
}

// A number that would lose a digit in its field is not stored at all.
bool fits(const FieldDescriptor& f, const Entry& e) {
    return kind_of(f.format) == FieldKind::text || typed_number_fits(e.text, e.length, f.length, f.decimals);
}

void store(Program& program, const FieldDescriptor& f, const Entry& e) {
    uint8_t* slice = program.record.bytes + f.record_offset;
    if (kind_of(f.format) == FieldKind::text) {
        std::memset(slice, ' ', f.length);
        std::memcpy(slice, e.text, static_cast<size_t>(e.length < f.length ? e.length : f.length));
        program.screen.put_text(slice, f.row, f.column, f.length);
        return;
    }
    parse_typed_number(e.text, e.length, slice, f.length, f.decimals);
    // The rate has no integer digit; its page table shows it.
    if (f.format != FieldFormat::rate) show_entered_number(program, f);
}

// The field's highlight goes and the totals show again. They are computed
// anew only after a value was stored: nothing else in the field editor
// changes the record, and every page draw computes them.
void exit_step(Program& program, const FieldDescriptor& f, bool stored = false) {
    program.screen.set_attributes(f.row, f.column, working_length(f), program.config.normal_attribute);
    if (stored)
        recalculate_totals(program);
    else
        show_totals(program.screen, program.totals, program.state.current_page, program.state.day_window);
}

FieldResult go_to(uint8_t position) { return FieldResult{true, position}; }
FieldResult page_command(PageCommand command) { return FieldResult{false, 0, false, command}; }
constexpr FieldResult continue_page{false, 0};

// F3 and F4: the window moves one step unless it is at its edge; pages 1
// and 2 show their values for the new window at once.
FieldResult shift_window(Program& program, const FieldDescriptor& f, bool right) {
    AppState& state = program.state;
    const DayWindow window = state.day_window;
    const DayWindow moved = right ? shift_window_right(window) : shift_window_left(window);
    if (moved == window) {
        exit_step(program, f);
        return go_to(f.own_field);
    }
    state.day_window = moved;
    if (state.current_page == Page::one || state.current_page == Page::two) show_page_data(program, state.current_page);
    exit_step(program, f);
    return go_to(right ? f.shift_right_field : f.shift_left_field);
}

// Escape: the menu over the unhighlighted field, on the bar or on the
// pull-down of title.
MenuOutcome open_menu(Program& program, const FieldDescriptor& f, int title) {
    Screen& screen = program.screen;
    screen.set_attributes(f.row, f.column, working_length(f), program.config.normal_attribute);
    screen.set_attributes(status_row, 0, screen_columns, program.config.normal_attribute);
    const MenuOutcome outcome = run_menu(program, title);
    screen.set_attributes(status_row, 0, screen_columns, program.config.menu_attribute);
    return outcome;
}

// F1 help, F3 and F4 the day window, F9 and F10 the page; any other function
// key stays on the field.
FieldResult function_key(Program& program, const FieldDescriptor& field, uint8_t scan_code) {
    switch (scan_code) {
        case scan::f1:
            show_help(program.screen, field.help_id);
            exit_step(program, field);
            return go_to(field.own_field);
        case scan::f3: return shift_window(program, field, false);
        case scan::f4: return shift_window(program, field, true);
        case scan::f9:
        case scan::f10:
            exit_step(program, field);
            return page_command(scan_code == scan::f9 ? PageCommand::previous : PageCommand::next);
        default: exit_step(program, field); return go_to(field.own_field);
    }
}
}  // namespace

PageCommand page_command_of(MenuOutcome outcome) {
    switch (outcome) {
        case MenuOutcome::quit: return PageCommand::quit;
        case MenuOutcome::new_report: return PageCommand::new_report;
        case MenuOutcome::opened_report: return PageCommand::opened_report;
        case MenuOutcome::closed: break;
    }
    return PageCommand::none;
}

FieldResult edit_field(Program& program, const FieldDescriptor& field) {
    Entry entry;
    bool fresh = true;
    for (;;) {
        read_entry(program, field, entry, fresh);
        fresh = true;
        const bool enters = entry.outcome == Outcome::enter || entry.outcome == Outcome::go_to;
        const bool stores = enters && entry.length > 0;
        if (stores && !fits(field, entry)) {
            // Refused as a key is: the entry stays open with its text to mend.
            beep(program.screen);
            fresh = false;
            continue;
        }
        // What was typed and not stored must not stay on the screen as if it were.
        if (!stores) show_field_value(program, field);
        switch (entry.outcome) {
            case Outcome::enter:
                if (stores) store(program, field, entry);
                exit_step(program, field, stores);
                return continue_page;
            case Outcome::go_to:
                if (stores) store(program, field, entry);
                exit_step(program, field, stores);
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
            case Outcome::function: return function_key(program, field, entry.function_key);
        }
    }
}

}  // namespace rovat
