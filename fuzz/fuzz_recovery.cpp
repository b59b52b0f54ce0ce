// A recovery file of any content, as a later start reads it from disk. The
// first byte says how the rest is laid out: one record or two slots, and
// whether the target writes each record's size and checksum itself (so
// that mutations reach the fields behind the checksum). What decodes must
// hold terminated strings and an entry that fits, encode to the bytes it
// came from, and be the newest whole slot of the two.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/recovery_format.h"
#include "core/hash.h"

namespace {

using rovat::RecoveryDamage;
using rovat::RecoveryState;

constexpr size_t size_at = 12, header_size = 16, checksum_size = 8;
constexpr size_t sequence_at = header_size + 4 + 8;  // after the pid and the time
constexpr uint8_t magic[8] = {'R', 'O', 'V', 'A', 'T', 'R', 'E', 'C'};

// A record from fuzz bytes: as given, or made whole (magic, the current
// version, its size and checksum) around them.
std::vector<uint8_t> record_from(const uint8_t* data, size_t size, bool made_whole, size_t skipped = 0) {
    std::vector<uint8_t> record(skipped, 0);
    record.insert(record.end(), data, data + size);
    if (!made_whole) return record;
    if (record.size() < size_at + 4) record.resize(size_at + 4);
    std::memcpy(record.data(), magic, sizeof magic);
    for (size_t i = 0; i < 4; ++i) record[sizeof magic + i] = static_cast<uint8_t>(rovat::recovery_version >> (8 * i));
    const size_t total = record.size() + checksum_size;
    for (size_t i = 0; i < 4; ++i) record[size_at + i] = static_cast<uint8_t>(total >> (8 * i));
    const uint64_t sum = rovat::fnv1a64(record.data(), record.size());
    for (size_t i = 0; i < checksum_size; ++i) record.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    return record;
}

bool terminated(const char* s, size_t size) { return strnlen(s, size) < size; }

// What a decoded state must be: strings the session can use as they are, an
// entry within its text, and the same bytes when written again.
void check_decoded(const RecoveryState& s, const std::vector<uint8_t>* own_bytes) {
    if (!terminated(s.user, sizeof s.user) || !terminated(s.host, sizeof s.host) ||
        !terminated(s.boot_id, sizeof s.boot_id) || !terminated(s.report_path, sizeof s.report_path) ||
        !terminated(s.startup_directory, sizeof s.startup_directory) ||
        !terminated(s.working_directory, sizeof s.working_directory))
        __builtin_trap();
    if (s.entry.length > sizeof s.entry.text) __builtin_trap();
    static uint8_t again[rovat::recovery_slot_size];
    const size_t count = rovat::encode_recovery(s, again, sizeof again);
    if (count == 0) __builtin_trap();  // read, so it fits
    // A record of this version is written back byte for byte.
    if (own_bytes != nullptr && (own_bytes->size() != count || std::memcmp(own_bytes->data(), again, count) != 0))
        __builtin_trap();
}

bool current_version(const std::vector<uint8_t>& record) {
    return record.size() > size_at && record[sizeof magic] == rovat::recovery_version && record[9] == 0 &&
           record[10] == 0 && record[11] == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return -1;
    const uint8_t layout = data[0];
    const bool two_slots = (layout & 1) != 0, made_whole = (layout & 2) != 0;
    static RecoveryState state;
    if (!two_slots) {
        const std::vector<uint8_t> record = record_from(data + 1, size - 1, made_whole);
        state = RecoveryState{};
        if (rovat::decode_recovery(record.data(), record.size(), state) == RecoveryDamage::none)
            check_decoded(state, current_version(record) ? &record : nullptr);
        return 0;
    }
    // Two slots of one record (longer inputs only repeat what one record
    // reaches): each with a sequence number of its own, present or not, the
    // second with one byte flipped where the input says.
    if (size < 6) return -1;
    const uint8_t present = data[3];
    const size_t flipped = static_cast<size_t>(data[4]) << 8 | data[5];
    std::vector<uint8_t> records[2];
    for (int i = 0; i < 2; ++i) {
        if ((present >> i & 1) == 0) continue;
        // Made whole, the input is the record after its header.
        const size_t skipped = made_whole ? header_size : 0;
        std::vector<uint8_t> body(data + 6, data + size);
        if (body.size() + skipped >= sequence_at + 8) body[sequence_at - skipped] = data[1 + i];
        records[i] = record_from(body.data(), body.size(), made_whole, skipped);
    }
    if (flipped < records[1].size()) records[1][flipped] ^= 0x01;
    static std::vector<uint8_t> file(rovat::recovery_file_size);
    std::fill(file.begin(), file.end(), 0);
    RecoveryState alone[2];
    bool whole[2] = {};
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t>& r = records[i];
        if (r.size() > rovat::recovery_slot_size) r.resize(rovat::recovery_slot_size);
        if (!r.empty()) std::memcpy(file.data() + rovat::recovery_slot_offset(i), r.data(), r.size());
        // A slot's record read on its own, up to the end it gives itself
        // (in a slot, the bytes after a record are the slot's unused room).
        size_t end = r.size();
        if (end >= size_at + 4) {
            size_t total = 0;
            for (size_t b = 0; b < 4; ++b) total |= static_cast<size_t>(r[size_at + b]) << (8 * b);
            if (total <= end) end = total;
        }
        whole[i] = rovat::decode_recovery(r.data(), end, alone[i]) == RecoveryDamage::none;
    }
    state = RecoveryState{};
    const RecoveryDamage damage = rovat::decode_recovery(file.data(), file.size(), state);
    if ((damage == RecoveryDamage::none) != (whole[0] || whole[1])) __builtin_trap();
    if (damage != RecoveryDamage::none) return 0;
    check_decoded(state, nullptr);
    const int newest = whole[1] && (!whole[0] || alone[1].sequence > alone[0].sequence) ? 1 : 0;
    if (state.sequence != alone[newest].sequence ||
        std::memcmp(&state.record, &alone[newest].record, sizeof state.record) != 0)
        __builtin_trap();
    return 0;
}
