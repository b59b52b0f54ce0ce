// The bytes of a recovery file: the state a session keeps beside itself so
// that a kill, a crash or a power cut loses nothing stored. Bytes in, bytes
// out, no files: the platform writes and reads them.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

#include "report/record.h"

namespace rovat {

// 2: the file holds two slots, each record a sequence number (a file of
// version 1 is one record and is still read).
inline constexpr uint32_t recovery_version = 2;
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
    uint64_t sequence = 0;  // counts the session's writes: of two slots, the greater is the newer
    char report_path[PATH_MAX] = {};  // absolute; empty for a report with no file yet
    char startup_directory[PATH_MAX] = {};
    char working_directory[PATH_MAX] = {};
    uint64_t report_hash = 0;  // of the report file's bytes as opened or last saved
    ReportRecord record{};
    RecoveryEntry entry;
};

// Room for the largest record encode_recovery writes.
inline constexpr size_t recovery_file_max = 8 + 4 + 4 + 4 + 8 + 8 + 8 + 3 * (2 + recovery_name_size) +
                                            3 * (2 + PATH_MAX) + report_record_size + 4 + recovery_text_size + 8;

// The file is two slots, each with room for a record at its start. The
// first write makes the file whole (the record in slot 0, slot 1 zero);
// each later one overwrites, in place, the slot the previous write did not
// use, so a kill or a power cut in the middle of a write leaves the slot
// before it whole. The slots are whole 4096-byte blocks: a write to one
// never touches a disk sector of the other.
inline constexpr size_t recovery_slot_size = (recovery_file_max + 4095) / 4096 * 4096;
inline constexpr size_t recovery_file_size = 2 * recovery_slot_size;
inline constexpr size_t recovery_slot_offset(int slot) { return static_cast<size_t>(slot) * recovery_slot_size; }
// Room for reading a file: one byte more than the file, so that bytes
// beyond it are seen.
inline constexpr size_t recovery_read_max = recovery_file_size + 1;

// One record's bytes (a slot's content); 0 when they do not fit in size
// (strings too long count as not fitting, so nothing half-written is ever
// produced).
size_t encode_recovery(const RecoveryState& state, uint8_t* out, size_t size);
// A whole new file of recovery_file_size bytes: the record in slot 0, slot 1
// empty; 0 when it does not fit.
size_t encode_recovery_file(const RecoveryState& state, uint8_t* out, size_t size);

enum class RecoveryDamage : uint8_t { none, empty, not_recovery, other_version, truncated, too_long, checksum };
// Reads a file's bytes: two slots, of which the newest whole record counts
// (the damage named is a slot's only when neither is whole), or one record
// filling all of them, as version 1 wrote it. state is meaningful only for
// none.
RecoveryDamage decode_recovery(const uint8_t* bytes, size_t count, RecoveryState& state);
// What a refused file is, for the message naming it ("fails its checksum").
const char* damage_text(RecoveryDamage damage);

// How many of the report's fields (a day's value of a line counts as one)
// hold other bytes in a and b.
int differing_fields(const ReportRecord& a, const ReportRecord& b);

}  // namespace rovat
