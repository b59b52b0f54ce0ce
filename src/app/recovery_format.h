// The bytes of a recovery file: the state a session keeps beside itself so
// that a kill, a crash or a power cut loses nothing stored. Bytes in, bytes
// out, no files: the platform writes and reads them.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

#include "report/record.h"

namespace rovat {

inline constexpr uint32_t recovery_version = 1;
inline constexpr int recovery_name_size = 256;  // user, host and boot id, with their NUL
inline constexpr int recovery_text_size = 65;  // the longest entry (a note line)

// The entry being typed when the file was written: its field by page,
// position in the page's table and day window, and the text typed so far.
struct RecoveryEntry {
    uint8_t page = 0;  // 0: no entry
    uint8_t position = 0;
    uint8_t day_window = 0;
    uint8_t length = 0;
    uint8_t text[recovery_text_size] = {};
};

struct RecoveryState {
    char user[recovery_name_size] = {};
    char host[recovery_name_size] = {};
    char boot_id[recovery_name_size] = {};
    uint32_t pid = 0;
    int64_t written_ns = 0;  // wall-clock time of the write
    char report_path[PATH_MAX] = {};  // absolute; empty for a report with no file yet
    char startup_directory[PATH_MAX] = {};
    char working_directory[PATH_MAX] = {};
    uint64_t report_hash = 0;  // of the report file's bytes as opened or last saved
    ReportRecord record{};
    RecoveryEntry entry;
};

// Room for the largest file encode_recovery writes.
inline constexpr size_t recovery_file_max = 8 + 4 + 4 + 4 + 8 + 8 + 3 * (2 + recovery_name_size) + 3 * (2 + PATH_MAX) +
                                            report_record_size + 4 + recovery_text_size + 8;

// The file's bytes; 0 when they do not fit in size (strings too long count as
// not fitting, so nothing half-written is ever produced).
size_t encode_recovery(const RecoveryState& state, uint8_t* out, size_t size);

enum class RecoveryDamage : uint8_t { none, empty, not_recovery, other_version, truncated, too_long, checksum };
// Reads a file's bytes; state is meaningful only for none.
RecoveryDamage decode_recovery(const uint8_t* bytes, size_t count, RecoveryState& state);
// What a refused file is, for the message naming it ("fails its checksum").
const char* damage_text(RecoveryDamage damage);

// How many of the report's fields (a day's value of a line counts as one)
// hold other bytes in a and b.
int differing_fields(const ReportRecord& a, const ReportRecord& b);

}  // namespace rovat
