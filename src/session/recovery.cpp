#include "session/recovery.h"

#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "app/report_files.h"
#include "forms/page_table.h"
#include "forms/totals_display.h"
#include "menus/file_commands.h"
#include "platform/files.h"
#include "screen/prompts.h"

namespace rovat {

namespace {

bool same_entry(const RecoveryEntry& a, const RecoveryEntry& b) {
    return a.page == b.page && a.position == b.position && a.day_window == b.day_window && a.length == b.length &&
           std::memcmp(a.text, b.text, a.length) == 0;
}

bool same_record(const ReportRecord& a, const ReportRecord& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

void write_recovery(Program& program, const RecoveryEntry& typed) {
    // Before the screen shows the stored value: what the user has seen
    // stored is on disk.
    RecoveryKeeping& k = program.recovery;
    RecoveryState& s = k.state;
    std::memcpy(s.user, k.identity.user, sizeof s.user);
    std::memcpy(s.host, k.identity.host, sizeof s.host);
    std::memcpy(s.boot_id, k.identity.boot_id, sizeof s.boot_id);
    s.pid = k.identity.pid;
    s.written_ns = os::wall_clock_ns();
    std::snprintf(s.report_path, sizeof s.report_path, "%s", program.report_path);
    std::snprintf(s.startup_directory, sizeof s.startup_directory, "%s", program.state.startup_directory.path);
    std::snprintf(s.working_directory, sizeof s.working_directory, "%s", working_directory_path(program.state));
    s.report_hash = program.report_identity.known ? program.report_identity.hash : 0;
    s.record = program.record;
    s.entry = typed;
    s.sequence = ++k.sequence;
    // Into the slot the last write did not fill, in place: what that one
    // holds stays whole whatever becomes of this write.
    bool kept = false;
    if (k.directory.has_own()) {
        const int slot = 1 - k.slot;
        const size_t count = encode_recovery(s, k.bytes, recovery_slot_size);
        kept = count != 0 && k.directory.overwrite_own(recovery_slot_offset(slot), k.bytes, count);
        if (kept) k.slot = slot;
    }
    // The first write, or one in place that failed: a new file, whole.
    // When that fails too, the old file's newest whole record stays in the
    // slot k.slot names, which the next write in place must not touch.
    if (!kept) {
        const size_t count = encode_recovery_file(s, k.bytes, sizeof k.bytes);
        kept = count != 0 && k.directory.write_own(k.bytes, count);
        if (kept) k.slot = 0;
    }
    if (!kept) k.write_failed = true;
    // Also after a failure: the next change tries again, not the next key.
    k.written = true;
    k.last_record = program.record;
    k.last_saved = program.saved_record;
    k.last_entry = typed;
}

enum class Choice : uint8_t { recover, discard, later };

constexpr int choice_row = 13, dialog_bottom = 14;
constexpr int choice_columns[3] = {22, 33, 44};
constexpr const char* choice_labels[3] = {"Recover", "Discard", "Later"};

void show_choices(Program& program, int chosen) {
    Screen& screen = program.screen;
    screen.set_attributes(choice_row, dialog_text_column, dialog_text_width, program.config.menu_attribute);
    for (int i = 0; i < 3; ++i)
        screen.put_text(choice_labels[i], choice_row, choice_columns[i],
                        static_cast<int>(std::strlen(choice_labels[i])));
    screen.highlight_cells(choice_row, choice_columns[chosen] - 1,
                           static_cast<int>(std::strlen(choice_labels[chosen])) + 2);
    screen.set_cursor(choice_row, choice_columns[chosen]);
}

// A native name's end, as code page 437 within a dialog line.
void put_name(Screen& screen, int row, const char* name) {
    uint8_t shown[dialog_text_width];
    std::memset(shown, ' ', sizeof shown);
    const char* slash = std::strrchr(name, '/');
    os::cp437_from_native(slash != nullptr ? slash + 1 : name, shown, dialog_text_width);
    screen.put_text(shown, row, dialog_text_column, dialog_text_width);
}

// Recover, Discard or Later: the first letter, or Left and Right and Enter;
// Esc is Later, which changes nothing.
Choice ask_about(Program& program, const RecoveryState& state, int differing, bool has_file) {
    Screen& screen = program.screen;
    const SavedScreen saved(screen, Slot::dialog);
    draw_dialog_box(screen, dialog_bottom, program.config.menu_attribute);
    put_dialog_text(screen, 7, "Unsaved changes were kept for");
    if (state.report_path[0] != '\0') {
        put_name(screen, 8, state.report_path);
    } else {
        put_dialog_text(screen, 8, "unnamed report");
    }
    char line[64];
    char when[15];
    os::local_time_text(state.written_ns, when);
    std::snprintf(line, sizeof line, "last written %s", when);
    put_dialog_text(screen, 9, line);
    // A report without a file is compared with an empty one; "filled in"
    // says that within the dialog's line.
    if (has_file) {
        std::snprintf(line, sizeof line, "%d field%s from the file", differing,
                      differing == 1 ? " differs" : "s differ");
    } else {
        std::snprintf(line, sizeof line, "%d field%s filled in", differing, differing == 1 ? "" : "s");
    }
    put_dialog_text(screen, 10, line);
    int chosen = 0;
    show_choices(program, chosen);
    for (;;) {
        const Action action = wait_action(screen);
        if (!action.is_key) continue;
        const Key key = action.key;
        const uint8_t c = key.character | 0x20;
        if (c == 'r') return Choice::recover;
        if (c == 'd') return Choice::discard;
        if (c == 'l' || key.character == key_char::escape) return Choice::later;
        if (key.character == key_char::enter) return static_cast<Choice>(chosen);
        const bool right = key.character == key_char::tab || (key.character == 0 && key.scan == scan::right);
        const bool left = key.character == 0 && (key.scan == scan::left || key.scan == scan::tab);
        if (right || left) {
            chosen = (chosen + (right ? 1 : 2)) % 3;
            show_choices(program, chosen);
        }
    }
}

// One message for a file that is not used: its name, why, and where it went.
void refuse(Program& program, os::StateDirectory::Found& found, const char* why) {
    char moved[sizeof found.name + 16];
    char name[sizeof found.name];
    std::memcpy(name, found.name, sizeof name);
    const bool set_aside = program.recovery.directory.set_aside(found, moved, sizeof moved);
    Screen& screen = program.screen;
    const SavedScreen saved(screen, Slot::dialog);
    draw_dialog_box(screen, dialog_bottom, program.config.menu_attribute);
    put_dialog_text(screen, 7, "A recovery file was not used:");
    put_name(screen, 8, name);
    put_dialog_text(screen, 9, why);
    put_dialog_text(screen, 10, set_aside ? "It was renamed to end in .bad" : "It could not be renamed");
    put_dialog_text(screen, 12, "Press ENTER");
    screen.set_cursor(12, dialog_text_column + 11);
    wait_dismissal(screen);
}

// The entry comes back only into a field its page has, under a window that exists.
RecoveryEntry checked_entry(const RecoveryEntry& entry) {
    if (entry.page < 1 || entry.page > 3 || entry.day_window > static_cast<uint8_t>(DayWindow::right) ||
        entry.position >= page_table(static_cast<Page>(entry.page)).count)
        return RecoveryEntry{};
    return entry;
}

void recover(Program& program, const RecoveryState& state, const ReportRecord& on_disk) {
    program.record = state.record;
    program.saved_record = on_disk;  // what differs from the file counts as unsaved
    program.opened_file_name[0] = '\0';
    std::memset(program.report_file_name, ' ', sizeof program.report_file_name);
    if (state.report_path[0] != '\0' && std::strlen(state.report_path) < long_file_name_size) {
        // Save's default as the user knows it: the bare name when the file
        // is in the working directory.
        const char* slash = std::strrchr(state.report_path, '/');
        const char* directory = working_directory_path(program.state);
        const size_t length = slash != nullptr ? static_cast<size_t>(slash - state.report_path) : 0;
        const bool here = slash != nullptr && std::strlen(directory) == length &&
                          std::strncmp(directory, state.report_path, length) == 0;
        remember_opened_name(program, here ? slash + 1 : state.report_path);
        // Its own file still, as it was when opened or saved: Save asks only
        // when another program has changed it since.
        os::FileStatus now;
        if (os::file_status(working_directory_handle(program.state), state.report_path, now) && now.regular)
            adopt_report_file(program, state.report_path, FileIdentity{true, now, state.report_hash});
    } else {
        program.report_path[0] = '\0';
        program.report_identity = FileIdentity{};
    }
    recalculate_totals(program);
    program.resumed_entry = checked_entry(state.entry);
    if (program.resumed_entry.page != 0)
        program.state.day_window = static_cast<DayWindow>(program.resumed_entry.day_window);
    program.begin_with_report = true;
}

// What one found file becomes; true when it was recovered.
bool settle(Program& program, os::StateDirectory::Found& found, bool offer) {
    RecoveryKeeping& k = program.recovery;
    if (found.fd < 0) {
        refuse(program, found, "is not a regular file");
        return false;
    }
    const long count = k.directory.read_found(found, k.bytes, sizeof k.bytes);
    if (count < 0) {
        refuse(program, found, "cannot be read");
        return false;
    }
    RecoveryState& state = k.state;
    const RecoveryDamage damage = decode_recovery(k.bytes, static_cast<size_t>(count), state);
    if (damage != RecoveryDamage::none) {
        refuse(program, found, damage_text(damage));
        return false;
    }
    if (std::strcmp(state.host, k.identity.host) != 0) {
        os::StateDirectory::release(found);  // another host's: never touched
        return false;
    }
    ReportRecord on_disk{};
    const bool has_file = state.report_path[0] != '\0' &&
                          read_report_file(working_directory_handle(program.state), on_disk, state.report_path);
    if (!has_file) {
        ReportTotals unused{};
        clear_report(on_disk, unused);
    }
    if (same_record(on_disk, state.record)) {
        k.directory.remove_found(found);
        return false;
    }
    if (!offer) {
        os::StateDirectory::release(found);
        return false;
    }
    switch (ask_about(program, state, differing_fields(on_disk, state.record), has_file)) {
        case Choice::recover:
            recover(program, state, on_disk);
            // Kept by this session before the old file goes.
            write_recovery(program, program.resumed_entry);
            k.directory.remove_found(found);
            return true;
        case Choice::discard: k.directory.remove_found(found); return false;
        case Choice::later: os::StateDirectory::release(found); return false;
    }
    return false;
}

}  // namespace

void open_recovery(Program& program) {
    RecoveryKeeping& k = program.recovery;
    const char* path = program.platform.recovery_directory();
    if (path == nullptr) return;
    os::session_identity(k.identity);
    if (path[0] == '\0' || !k.directory.open(path, k.identity.host)) k.unusable = true;
}

bool offer_recovery(Program& program) {
    RecoveryKeeping& k = program.recovery;
    if (!k.directory.usable()) return false;
    std::vector<os::StateDirectory::Found> found = k.directory.take_ended();
    bool recovered = false;
    // One report at a time: after a Recover the others wait for a later start.
    for (os::StateDirectory::Found& f : found)
        if (settle(program, f, !recovered)) recovered = true;
    return recovered;
}

namespace {
// The lock that tells other sessions this one has the report's own file
// open follows that file (Open, Save under a new name, New); no system call
// while it stays the same.
void hold_report_lock(Program& program) {
    os::StateDirectory& directory = program.recovery.directory;
    const FileIdentity& own = program.report_identity;
    if (!own.known) {
        if (directory.holds_a_report()) directory.unlock_report();
        return;
    }
    const os::FileId id{own.status.device, own.status.inode};
    if (directory.holds_report(id) || !directory.usable()) return;
    uint32_t holder = 0;
    if (!directory.lock_report(id, holder)) {
        // Opened anyway while another session has it: that one keeps the lock.
    }
}
}  // namespace

void keep_recovery(Program& program, const RecoveryEntry& typed) {
    hold_report_lock(program);
    RecoveryKeeping& k = program.recovery;
    // Nothing kept and nowhere to keep it: the record need not be compared.
    if (!k.written && !k.directory.usable()) return;
    if (!report_changed(program)) {
        if (k.written) k.directory.remove_own();
        k.written = false;
        return;
    }
    if (!k.directory.usable()) return;
    if (k.written && same_record(k.last_record, program.record) && same_record(k.last_saved, program.saved_record))
        return;
    write_recovery(program, typed);
}

bool typed_entry_due(const Program& program, const RecoveryEntry& typed) {
    const RecoveryKeeping& k = program.recovery;
    return k.written && k.directory.usable() && report_changed(program) && !same_entry(typed, k.last_entry);
}

void keep_typed_entry(Program& program, const RecoveryEntry& typed) {
    if (typed_entry_due(program, typed)) write_recovery(program, typed);
}

void drop_recovery(Program& program) {
    program.recovery.directory.remove_own();
    program.recovery.directory.unlock_report();
    program.recovery.written = false;
}

void finish_recovery(Program& program) {
    const RecoveryKeeping& k = program.recovery;
    if (k.unusable) {
        os::write_standard_error(
            "rovat: kept no recovery file: no usable directory ($XDG_STATE_HOME/rovat or ~/.local/state/rovat)\n");
    } else if (k.write_failed) {
        os::write_standard_error("rovat: kept no recovery file: it could not be written\n");
    }
}

}  // namespace rovat
