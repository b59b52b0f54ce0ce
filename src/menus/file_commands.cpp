// open-New, open-Old with its file list, Save and Directory.
#include "menus/file_commands.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "app/report_files.h"
#include "core/ascii.h"
#include "platform/files.h"
#include "report/record.h"
#include "screen/prompts.h"

namespace rovat {

// Every report file of the working directory, built afresh by every Open.
struct FileList {
    os::NameList names;
};

namespace {

constexpr const char* file_not_found = "File Not Found--Press ENTER   ";
constexpr const char* file_not_saved = "File Not Saved--Press ENTER   ";
constexpr const char* path_not_found = "Path Not Found--Press ENTER   ";
constexpr const char* no_report_files = "No ROVAT files found - press ENTER";

// The list window: rows 7 to 17, three cells of 13 a row.
constexpr int window_top_row = 7, window_rows = 11, cell_width = 13;
constexpr int cell_columns[3] = {20, 34, 48};
// The window scrolls until the last row of names is its bottom row; with
// fewer names than it holds, as far as a full window would (as it always did).
constexpr int least_max_top = 21;

int max_top(const FileList& list) {
    const int rows = static_cast<int>((list.names.size() + 2) / 3);
    return rows - window_rows > least_max_top ? rows - window_rows : least_max_top;
}

// Copies a name into a blank-padded field of width characters.
void pad_into(char* field, int width, const char* name) {
    std::memset(field, ' ', static_cast<size_t>(width));
    size_t length = std::strlen(name);
    std::memcpy(field, name, length < static_cast<size_t>(width) ? length : static_cast<size_t>(width));
}

// A blank-padded field without its trailing blanks, NUL-terminated.
void trim_into(char* out, const char* field, int width) {
    while (width > 0 && field[width - 1] == ' ') --width;
    std::memcpy(out, field, static_cast<size_t>(width));
    out[width] = '\0';
}

void show_cell_name(Screen& screen, int row, int column, const char* name) {
    uint8_t cell[cell_width];
    std::memset(cell, ' ', sizeof cell);
    // Too long for the cell: its start and a mark; choosing it still opens
    // the file by its full name.
    if (name != nullptr && os::cp437_from_native(name, cell, cell_width) > cell_width) cell[cell_width - 1] = '~';
    screen.put_text(cell, row, column, cell_width);
}

// The name in a cell of the window; null for an empty cell.
const char* entry_at(const FileList& list, int top, int row, int column) {
    const size_t index = 3 * static_cast<size_t>(top + row) + static_cast<size_t>(column);
    return index < list.names.size() ? list.names.name(index) : nullptr;
}

// The window cell of a file under a click.
bool cell_at(const FileList& list, int top, const Action& action, int& row, int& column) {
    if (!action.clicked()) return false;
    for (int r = 0; r < window_rows; ++r)
        for (int c = 0; c < 3; ++c) {
            if (!action.clicked_in(window_top_row + r, cell_columns[c], cell_width)) continue;
            if (entry_at(list, top, r, c) == nullptr) return false;
            row = r;
            column = c;
            return true;
        }
    return false;
}

void show_window(Screen& screen, const FileList& list, int top) {
    for (int r = 0; r < window_rows; ++r)
        for (int c = 0; c < 3; ++c)
            show_cell_name(screen, window_top_row + r, cell_columns[c], entry_at(list, top, r, c));
}

void draw_list_box(Program& program) { draw_dialog_box(program.screen, 18, program.config.menu_attribute); }

// A cell of the window: its row from the top of the window and its column.
struct ListCell {
    int row = 0, column = 0;
    bool operator==(const ListCell&) const = default;
};

// The box and the report files of the current directory; false, after a
// message, when there are none.
bool show_report_list(Program& program, FileList& list) {
    Screen& screen = program.screen;
    draw_list_box(program);
    list_report_files(working_directory_handle(program.state), list.names);
    if (!list.names.empty()) return true;
    screen.put_text(no_report_files, 10, 23, static_cast<int>(std::strlen(no_report_files)));
    beep(screen);
    wait_dismissal(screen);
    return false;
}

// The wheel is Up and Down; a click highlights a file, a double click on the
// highlighted file opens it, as Enter. False for any other mouse action.
bool mouse_step(const FileList& list, int top, const Action& action, ListCell highlighted, Key& key, ListCell& target) {
    if (wheel_key(action, key)) return true;
    if (!cell_at(list, top, action, target.row, target.column)) return false;
    if (action.gesture == Gesture::double_click && target == highlighted) key = enter_key;
    return true;
}

// The arrows move the target cell; Up and Down at the window's edge scroll
// it instead, as far as there are names.
void arrow_step(Screen& screen, const FileList& list, uint8_t scan_code, ListCell& target, int& top) {
    switch (scan_code) {
        case scan::up:
            if (target.row > 0)
                --target.row;
            else if (top > 0)
                show_window(screen, list, --top);
            break;
        case scan::down:
            if (target.row < window_rows - 1)
                ++target.row;
            else if (top < max_top(list))
                show_window(screen, list, ++top);
            break;
        case scan::left:
            if (target.column > 0) --target.column;
            break;
        case scan::right:
            if (target.column < 2) ++target.column;
            break;
        default: break;
    }
}

// The highlight leaves the cell it was on; the loop draws it on the new one.
void move_highlight(Program& program, ListCell& at, ListCell target) {
    if (target == at) return;
    program.screen.set_attributes(window_top_row + at.row, cell_columns[at.column], cell_width,
                                  program.config.menu_attribute);
    at = target;
}

}  // namespace

static bool choose_report_file(Program& program, FileList& list, const char*& name) {
    Screen& screen = program.screen;
    if (!show_report_list(program, list)) return false;
    int top = 0;
    ListCell at;
    show_window(screen, list, top);
    for (;;) {
        screen.highlight_cells(window_top_row + at.row, cell_columns[at.column], cell_width);
        screen.set_cursor(window_top_row + at.row, cell_columns[at.column]);
        const Action action = wait_action(screen);
        Key key = action.key;
        ListCell target = at;
        if (!action.is_key && !mouse_step(list, top, action, at, key, target)) continue;
        if (key.character == key_char::enter) {
            const char* entry = entry_at(list, top, at.row, at.column);
            name = entry != nullptr ? entry : "";
            return true;
        }
        if (key.character == key_char::escape) return false;
        if (key.character != key_char::extended) continue;
        arrow_step(screen, list, key.scan, target, top);
        move_highlight(program, at, target);
    }
}

void remember_opened_name(Program& program, const char* name) {
    // Save's default shows what fits of the name, but saves under the whole
    // of it: its first 25 characters could name, and replace, another file.
    std::memset(program.report_file_name, ' ', report_file_name_size);
    os::cp437_from_native(name, reinterpret_cast<uint8_t*>(program.report_file_name), report_file_name_size);
    const size_t length = std::strlen(name) < sizeof program.opened_file_name ? std::strlen(name) : 0;
    std::memcpy(program.opened_file_name, name, length);
    program.opened_file_name[length] = '\0';
    // Resolved now: a later Directory does not move the file Save's default names.
    char path[PATH_MAX];
    absolute_report_path(program.state, name, path, sizeof path);
    adopt_report_file(program, path, FileIdentity{});
}

namespace {
// The name as the file system spells it, in the screen's characters, then
// rest; a name too long for the box keeps its start and a '~'.
bool ask_about_name(Screen& screen, const char* name, const char* rest) {
    const int rest_length = static_cast<int>(std::strlen(rest));
    uint8_t text[question_max];
    const int width = question_max - rest_length;
    int length = os::cp437_from_native(name, text, width);
    if (length > width) {
        length = width;
        text[width - 1] = '~';
    }
    std::memcpy(text + length, rest, static_cast<size_t>(rest_length));
    return ask_yes_no(screen, text, length + rest_length);
}
}  // namespace

bool may_open_report(Program& program, const char* name) {
    os::FileStatus status;
    if (!os::file_status(working_directory_handle(program.state), name, status) || !status.regular) return true;
    const long holder = program.recovery.directory.report_holder(os::FileId{status.device, status.inode});
    if (holder < 0) return true;
    char rest[96];
    std::snprintf(rest, sizeof rest, " is open in another rovat (process %ld). Open it anyway? (Y/N)", holder);
    return ask_about_name(program.screen, name, rest);
}

bool open_report(Program& program) {
    Screen& screen = program.screen;
    // Not put back: the menu closes onto the page it saved.
    screen.save(Slot::dialog);
    show_prompt_box(screen, PromptLayout::file_name, "Enter Filename to read:  ", program.report_file_name);
    FileList list;
    const char* name = nullptr;
    if (!choose_report_file(program, list, name)) return false;
    if (name[0] != '\0' && !may_open_report(program, name)) return false;
    remember_opened_name(program, name);
    FileIdentity identity;
    if (name[0] == '\0' ||
        !read_report_file(working_directory_handle(program.state), program.record, name, &identity)) {
        beep(screen);
        message_box(screen, file_not_found);
        wait_dismissal(screen);
        return false;
    }
    program.report_identity = identity;
    mark_report_saved(program);
    return true;
}

namespace {

// Asks before a Save replaces another file, or the report's own file that
// another program changed; true when it may go on.
bool may_replace(Program& program, const char* path, const char* name) {
    const ReplaceQuestion question = replace_question(program, path);
    if (question == ReplaceQuestion::none) return true;
    return ask_about_name(program.screen, name,
                          question == ReplaceQuestion::exists ? " exists. Replace it? (Y/N)"
                                                              : " was changed by another program. Replace it? (Y/N)");
}

}  // namespace

bool save_report(Program& program) {
    Screen& screen = program.screen;
    const SavedScreen under_dialog(screen, Slot::dialog);
    show_prompt_box(screen, PromptLayout::file_name, "Enter Filename to save:  ", program.report_file_name);
    LineBuffer line{};
    line.maximum = 25;
    line.shown = report_file_name_size;
    if (!read_line(screen, line)) return false;

    char typed[report_file_name_size + 1];
    char name[long_file_name_size];
    bool named = true;
    if (line.count > 0) {
        trim_into(typed, reinterpret_cast<const char*>(line.text), line.count);
        named = os::native_from_cp437(reinterpret_cast<const uint8_t*>(typed), static_cast<int>(std::strlen(typed)),
                                      name, sizeof name);
    } else {
        named = default_report_name(program, name, sizeof name);
    }
    // A typed name is in the working directory; the default is the report's
    // own file wherever it is.
    char path[PATH_MAX] = {};
    if (line.count == 0 && program.report_path[0] != '\0')
        std::snprintf(path, sizeof path, "%s", program.report_path);
    else if (named)
        absolute_report_path(program.state, name, path, sizeof path);
    named = named && name[0] != '\0';
    if (named && !may_replace(program, path, name)) return false;
    FileIdentity written;
    if (named && write_report_file(working_directory_handle(program.state), program.record, path, &written)) {
        mark_report_saved(program);
        adopt_report_file(program, path, written);
        if (line.count > 0) {
            pad_into(program.report_file_name, report_file_name_size, typed);
            program.opened_file_name[0] = '\0';
        }
    } else {
        // The old file is still whole and the default name stays as it was.
        beep(screen);
        message_box(screen, file_not_saved);
        wait_dismissal(screen);
    }
    return true;
}

static bool typed_directory_path(const uint8_t* text, int count, char* path, size_t size) {
    char line[PATH_MAX];
    if (!os::native_from_cp437(text, count, line, sizeof line)) return false;
    const bool letter = upper(line[0]) >= 'A' && upper(line[0]) <= 'Z';
    if (count == 1 && letter) {
        // A drive letter alone names the root of that drive.
        line[1] = ':';
        line[2] = '\0';
    }
    if (letter && line[1] == ':') {
        if (upper(line[0]) != 'C') return false;  // only drive C: exists
        const char* rest = line + 2;
        size_t n = 0;
        if (*rest != '\\' && *rest != '/') path[n++] = '/';
        for (; *rest != '\0'; ++rest) {
            if (n + 1 >= size) return false;
            path[n++] = *rest == '\\' ? '/' : *rest;
        }
        path[n] = '\0';
        return true;
    }
    return os::expand_home(line, path, size);
}

bool change_directory(Program& program) {
    Screen& screen = program.screen;
    const SavedScreen under_dialog(screen, Slot::dialog);
    for (;;) {
        uint8_t shown[67];
        std::memset(shown, ' ', sizeof shown);
        os::cp437_from_native(working_directory_path(program.state), shown, sizeof shown);
        show_prompt_box(screen, PromptLayout::directory,
                        "Enter New Directory:     ", reinterpret_cast<const char*>(shown));
        LineBuffer line{};
        line.maximum = 25;
        line.shown = sizeof shown;
        if (!read_line(screen, line)) return false;
        if (line.count == 0) break;
        char path[PATH_MAX];
        if (typed_directory_path(line.text, line.count, path, sizeof path) &&
            change_working_directory(program.state, path))
            break;
        // The message stays below the box while the path is asked again.
        beep(screen);
        message_box(screen, path_not_found);
    }
    return true;
}

}  // namespace rovat
