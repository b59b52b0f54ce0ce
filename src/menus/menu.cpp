/*
 * Runs the menu bar and its pull-downs as one loop that ends with an outcome for the caller. One
 * constant table of titles and items drives the drawing, the mouse hit tests and the letter keys.
 * Each pass draws the current title and item, waits for an action, turns a mouse action into a key
 * where it stands for one, then moves the highlight or runs a command. A command without an
 * outcome keeps the loop going. The screen saved on entry is the background for each redraw and
 * for the exit, so the save must come before any drawing.
 */
#include "menus/menu.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "app/program.h"
#include "core/ascii.h"
#include "forms/help.h"
#include "menus/file_commands.h"
#include "menus/options.h"
#include "menus/print_commands.h"
#include "screen/prompts.h"

namespace rovat {

namespace {

enum class Command { new_report, open_report, save, directory, color, print_name, print, setup, quit, help };

struct Item {
    const char* label;  // at most item_width characters of code page 437
    char letter;
    Command command;
};

// A title of the bar on row 1: where it starts and the cells it takes, the
// letter that opens it, and its pull-down's items.
struct Title {
    int column;
    int cells;
    // Upper case, here and in Item: a typed key goes through upper before it is compared.
    char letter;
    // Entries past this count have a null label, as in Quit with one item of four, so loops over
    // items must stop here.
    int item_count;
    Item items[4];
};

// clang-format off
constexpr Title titles[] = {
    {.column = 15, .cells = 5, .letter = 'F', .item_count = 4, .items = {
        {.label = "open-New",   .letter = 'N', .command = Command::new_report},
        {.label = "open-Old",   .letter = 'O', .command = Command::open_report},
        {.label = "Save",       .letter = 'S', .command = Command::save},
        {.label = "Directory",  .letter = 'D', .command = Command::directory}}},
    {.column = 22, .cells = 7, .letter = 'O', .item_count = 2, .items = {
        {.label = "Color",      .letter = 'C', .command = Command::color},
        {.label = "print Name", .letter = 'N', .command = Command::print_name}}},
    {.column = 31, .cells = 5, .letter = 'P', .item_count = 2, .items = {
        {.label = "Print",      .letter = 'P', .command = Command::print},
        {.label = "Setup",      .letter = 'S', .command = Command::setup}}},
    {.column = 38, .cells = 7, .letter = 'Q', .item_count = 1, .items = {
        {.label = "Quit",       .letter = 'Q', .command = Command::quit}}},
    {.column = 66, .cells = 7, .letter = 'H', .item_count = 1, .items = {
        {.label = "Help",       .letter = 'H', .command = Command::help}}},
};
// clang-format on
constexpr int title_count = static_cast<int>(std::size(titles));
constexpr int files_title = 0, help_title = title_count - 1;
// Indexes into the first title's items; they must follow if that list is reordered.
constexpr int save_item = 2, open_old_item = 1;

// The menu's state: a title, and the current item of its open pull-down
// (-1: the bar with no pull-down).
struct MenuState {
    int title = files_title;
    int item = -1;
};

// A pull-down is a box of box_width cells: its items, blank-padded, between
// its sides.
constexpr int box_width = 13, item_width = box_width - 2;

constexpr bool labels_fit() {
    for (const Title& title : titles)
        for (int i = 0; i < title.item_count; ++i)
            if (std::char_traits<char>::length(title.items[i].label) > item_width) return false;
    return true;
}
// A longer label stops the build here, since put_box_row would silently cut it at item_width.
static_assert(labels_fit());

// A row of the box in code page 437: its two ends and what fills the cells
// between them.
struct BoxRow {
    uint8_t left, fill, right;
};
constexpr BoxRow box_top{.left = 0xD1, .fill = 0xCD, .right = 0xD1};  // ╤═╤
constexpr BoxRow box_side{.left = 0xB3, .fill = ' ', .right = 0xB3};  // │ │
constexpr BoxRow box_bottom{.left = 0xC0, .fill = 0xC4, .right = 0xD9};  // └─┘

// The label starts right after the left end and the fill takes the cells it leaves: "Save" covers
// 4 of 11 and 7 get the fill. With no label the whole inside is fill, as for the top and bottom
// rows.
void put_box_row(Screen& screen, int row, int column, BoxRow edges, const char* label = "") {
    uint8_t cells[box_width];
    cells[0] = edges.left;
    const size_t length = std::strlen(label);
    for (size_t i = 0; i < item_width; ++i) cells[1 + i] = i < length ? static_cast<uint8_t>(label[i]) : edges.fill;
    cells[box_width - 1] = edges.right;
    screen.put_text(cells, row, column, box_width);
}

// Needs the save made at the start of run_menu; it is repeated on each draw from that one copy.
void restore_under_menu(Screen& screen) { screen.restore(Slot::menu); }

// Starting from the saved screen wipes the previous pull-down and highlight, so nothing has to
// track what was drawn last.
void draw(Program& program, const MenuState& state) {
    Screen& screen = program.screen;
    restore_under_menu(screen);
    const Title& title = titles[state.title];
    if (state.item < 0) {
        screen.highlight_cells(1, title.column, title.cells);
        screen.set_cursor(1, title.column);
        return;
    }
    // The box hangs below the bar: its top on row 2, items from row 3, the bottom after the last.
    // The four items of the first title take rows 3 to 6, with the bottom on row 7.
    put_box_row(screen, 2, title.column, box_top);
    for (int i = 0; i < title.item_count; ++i) {
        put_box_row(screen, 3 + i, title.column, box_side, title.items[i].label);
        screen.set_attributes(3 + i, title.column + 1, item_width, program.config.menu_attribute);
    }
    put_box_row(screen, 3 + title.item_count, title.column, box_bottom);
    // Comes after the loop, whose attributes would otherwise overwrite the highlight.
    screen.highlight_cells(3 + state.item, title.column + 1, item_width);
    screen.set_cursor(3 + state.item, title.column + 1);
}

// What a command leaves the menu to do: stay open (nothing), or close with an outcome.
std::optional<MenuOutcome> run_command(Program& program, MenuState& state, Command command) {
    Screen& screen = program.screen;
    switch (command) {
        case Command::new_report: return MenuOutcome::new_report;
        // A cancelled Open and a file that could not be read both close the menu.
        case Command::open_report: return open_report(program) ? MenuOutcome::opened_report : MenuOutcome::closed;
        case Command::save:
            // Cancelled, the menu closes as Escape closes it.
            if (!save_report(program)) return MenuOutcome::closed;
            // Also reached when the file could not be written: save_report returns false only on a
            // cancel, so after its message the pull-down stays open.
            state = {files_title, save_item};
            return std::nullopt;
        case Command::directory:
            if (!change_directory(program)) return MenuOutcome::closed;
            // Runs after an empty entry too, because change_directory returns true when the
            // directory is kept.
            capture_working_directory(program.state);
            // The highlight goes back to open-New, not to Directory.
            state = {files_title, 0};
            return std::nullopt;
        case Command::color:
            restore_under_menu(screen);
            toggle_colors(program);
            return MenuOutcome::closed;
        case Command::print_name: edit_report_title_name(program); return MenuOutcome::closed;
        case Command::print: print_report(program); return MenuOutcome::closed;
        case Command::setup: choose_printer(program); return MenuOutcome::closed;
        case Command::quit: return MenuOutcome::quit;
        case Command::help: show_help(program.screen, help_menu); return MenuOutcome::closed;
    }
    return MenuOutcome::closed;
}

// Only the cells between the sides count, so a click on the box's border gives -1, which
// key_for_action turns into Escape.
int item_at(const MenuState& state, const Action& action) {
    const Title& title = titles[state.title];
    if (state.item < 0) return -1;
    for (int i = 0; i < title.item_count; ++i)
        if (action.clicked_in(3 + i, title.column + 1, item_width)) return i;
    return -1;
}

// The key a mouse action stands for in this state: the wheel is Up and Down
// in a pull-down, a click on an item highlights it and is Enter, a click
// anywhere else is Escape; false when it does nothing or has done its part
// (a click on a title opens that title's pull-down).
bool key_for_action(MenuState& state, const Action& action, Key& key) {
    // On the bar the wheel is dropped, although the Down key would open a pull-down there.
    if (wheel_key(action, key)) return state.item >= 0;
    if (!action.clicked()) return false;
    const int title = menu_title_at(action.row, action.column);
    if (title >= 0) {
        state = {title, 0};
        return false;
    }
    const int item = item_at(state, action);
    if (item >= 0) state.item = item;
    key = item >= 0 ? enter_key : escape_key;
    return true;
}

}  // namespace

// The end column is exclusive: the title at 22 with 7 cells answers to columns 22 to 28, and the
// gap at 29 and 30 gives -1.
int menu_title_at(int row, int column) {
    if (row != 1) return -1;
    for (int t = 0; t < title_count; ++t)
        if (column >= titles[t].column && column < titles[t].column + titles[t].cells) return t;
    return -1;
}

// An open_title outside the table, such as the -1 of menu_title_at, starts on the bar with the
// first title highlighted and no pull-down.
MenuOutcome run_menu(Program& program, int open_title) {
    Screen& screen = program.screen;
    screen.save(Slot::menu);
    MenuState state;
    if (open_title >= 0 && open_title < title_count) state = {open_title, 0};
    std::optional<MenuOutcome> outcome;
    while (!outcome) {
        draw(program, state);
        const Action action = wait_action(screen);
        Key key = action.key;
        // A click on a title has already changed the state here, so going round again is what
        // draws its pull-down.
        if (!action.is_key && !key_for_action(state, action, key)) continue;
        const Title& title = titles[state.title];
        const bool bar = state.item < 0;
        if (key.character == key_char::escape) {
            outcome = MenuOutcome::closed;
        } else if (key.character == key_char::extended) {
            switch (key.scan) {
                // Wraps from the last title to the first: (4 + 1) % 5 is 0. An open pull-down is
                // followed by the next one, open at its first item; the bar stays a bar.
                case scan::right: state = {(state.title + 1) % title_count, bar ? -1 : 0}; break;
                case scan::left:
                    // The one exception to Left: from open-Old it goes to the Help title with no
                    // pull-down, while from the other items of that list it opens Help's.
                    if (!bar && state.title == files_title && state.item == open_old_item)
                        state = {help_title, -1};
                    else
                        state = {(state.title + title_count - 1) % title_count, bar ? -1 : 0};
                    break;
                // Down wraps from the last item to the first, but Up stops at the first.
                case scan::down: state.item = bar ? 0 : (state.item + 1) % title.item_count; break;
                case scan::up:
                    if (!bar && state.item > 0) --state.item;
                    break;
                default: break;
            }
        } else if (key.character == key_char::enter) {
            if (bar)
                state.item = 0;
            else
                outcome = run_command(program, state, title.items[state.item].command);
        } else if (bar) {
            // On the bar a letter only opens a pull-down; one that no title has leaves the state
            // alone.
            const char letter = upper(static_cast<char>(key.character));
            for (int t = 0; t < title_count; ++t)
                if (titles[t].letter == letter) state = {t, 0};
        } else {
            // In a pull-down only its own items answer, and the letter runs the command at once,
            // without Enter.
            const char letter = upper(static_cast<char>(key.character));
            for (int i = 0; i < title.item_count; ++i) {
                if (title.items[i].letter != letter) continue;
                state.item = i;
                outcome = run_command(program, state, title.items[i].command);
                break;
            }
        }
    }
    // Every outcome passes here, and open_report relies on it: it leaves its dialog on the screen.
    restore_under_menu(screen);
    return *outcome;
}

}  // namespace rovat
