// The single instances of a run, created by run_application and passed by
// reference: nothing of the program lives in globals, so tests can run the
// whole program many times in one process.
#pragma once
#include <climits>
#include <cstdint>
#include <cstring>

#include "app/file_identity.h"
#include "app/recovery_format.h"
#include "app/state.h"
#include "core/config_record.h"
#include "platform/platform.h"
#include "platform/printer_port.h"
#include "platform/state_files.h"
#include "report/record.h"
#include "screen/video.h"

namespace rovat {

inline constexpr int report_name_size = 100;
inline constexpr int report_file_name_size = 25;
inline constexpr int long_file_name_size = 256;  // a native name and its NUL

// The recovery file of the run: what was last written to it, so that a
// rewrite happens only after a change, and the bytes of the next one.
struct RecoveryKeeping {
    os::StateDirectory directory;
    bool unusable = false;  // no directory could be used: said once at the end
    bool write_failed = false;  // likewise
    bool written = false;  // the session's file holds the last_ values
    os::SessionIdentity identity{};
    ReportRecord last_record{};
    ReportRecord last_saved{};
    RecoveryEntry last_entry{};
    uint64_t sequence = 0;  // of the last write
    int slot = 0;  // the slot the last write filled
    RecoveryState state{};
    uint8_t bytes[recovery_read_max] = {};
};

struct Program {
    Program(Platform& p, PrinterPort& port) : platform(p), printer(port), screen(p, config) {
        std::memset(report_name, ' ', sizeof report_name);
        std::memset(report_file_name, ' ', sizeof report_file_name);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Platform& platform;
    PrinterPort& printer;
    ConfigRecord config = builtin_config;
    Screen screen;
    ReportRecord record{};  // 1681 bytes of value 0 until the first New or Open
    // The record as it was after the last New, Open or successful Save: what
    // differs from it would be lost if the program ended now.
    ReportRecord saved_record{};
    ReportTotals totals{};
    AppState state;
    uint8_t report_name[report_name_size];  // the content of rovat.nam
    char report_file_name[report_file_name_size];  // Save's default, blank-padded
    // The native name that Open chose, which report_file_name shows as far
    // as it can (its first 25 characters, in code page 437): Save's default
    // until a name is typed. Empty otherwise.
    char opened_file_name[long_file_name_size] = {};
    // The report's own file, the one opened or last saved, as an absolute
    // path (so that Directory does not move it; empty while there is none),
    // and what it was then: Save asks before it replaces another file, or
    // this one when another program has changed it.
    char report_path[PATH_MAX] = {};
    FileIdentity report_identity;
    // The run begins as after a successful Open of the record it holds (a
    // report named on the command line) instead of at the menu.
    bool begin_with_report = false;
    RecoveryKeeping recovery;
    // A recovered half-typed entry: the page cycle starts at its field and
    // the field editor begins with its text (page 0: none).
    RecoveryEntry resumed_entry{};
};

// After New, Open and a successful Save: the record as it now is counts as kept.
inline void mark_report_saved(Program& program) { program.saved_record = program.record; }
// True when the record holds what the last New, Open or Save did not keep.
inline bool report_changed(const Program& program) {
    return std::memcmp(program.record.bytes, program.saved_record.bytes, report_record_size) != 0;
}

}  // namespace rovat
