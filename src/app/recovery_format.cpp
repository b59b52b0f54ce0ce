/*
 * Turns a RecoveryState into a checksummed record and back. A record is the magic, a version, its
 * total size, the body and an fnv1a64 checksum over all before it. Writer and Reader remember a
 * failure, so a whole body can be processed and tested once at the end. A file of
 * recovery_file_size holds two slots, and decoding takes the whole record with the higher
 * sequence; a file of another length is read as a single record.
 */
#include "app/recovery_format.h"

#include <cstring>

#include "core/hash.h"

namespace rovat {

namespace {

constexpr uint8_t magic[8] = {'R', 'O', 'V', 'A', 'T', 'R', 'E', 'C'};
// 8 + 4 + 4 = 16, the offset at which the body starts. With the checksum, no valid record is
// shorter than 24 bytes.
constexpr size_t prefix_size = sizeof magic + 4 + 4;  // magic, version, total size
constexpr size_t checksum_size = 8;

// Little-endian integers and length-prefixed strings into a bounded buffer;
// a write that does not fit marks the whole encoding as failed.
struct Writer {
    uint8_t* out;
    size_t size;
    size_t used = 0;
    bool ok = true;

    void bytes(const void* data, size_t count) {
        // used never exceeds size, so the subtraction cannot wrap, as used + count might. After
        // one failure nothing more is written, even if it would fit.
        if (!ok || count > size - used) {
            ok = false;
            return;
        }
        std::memcpy(out + used, data, count);
        used += count;
    }
    void number(uint64_t value, int width) {
        uint8_t b[8];
        // Lowest byte first, whatever the machine's own order: 0x0102 in width 2 becomes 02 01.
        // The width may be at most 8, the size of b.
        for (int i = 0; i < width; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
        bytes(b, static_cast<size_t>(width));
    }
    void text(const char* s, size_t limit) {
        const size_t n = strnlen(s, limit);
        if (n == limit) ok = false;  // no room for its NUL when read back
        // Two bytes hold lengths up to 65535, so limit must not exceed 65536.
        number(n, 2);
        bytes(s, n);
    }
};

// The counterpart of Writer. A failed read gives a null pointer or the number 0 and clears ok for
// good, so a 0 means something only while ok is true.
struct Reader {
    const uint8_t* in;
    size_t size;
    size_t next = 0;
    bool ok = true;

    const uint8_t* bytes(size_t count) {
        if (!ok || count > size - next) {
            ok = false;
            return nullptr;
        }
        const uint8_t* at = in + next;
        next += count;
        return at;
    }
    uint64_t number(int width) {
        const uint8_t* b = bytes(static_cast<size_t>(width));
        uint64_t value = 0;
        for (int i = 0; b != nullptr && i < width; ++i) value |= static_cast<uint64_t>(b[i]) << (8 * i);
        return value;
    }
    void text(char* s, size_t limit) {
        const auto n = static_cast<size_t>(number(2));
        // The length must stay below limit to leave room for the NUL: a buffer of 10 takes at most
        // 9 characters.
        if (n >= limit) ok = false;
        const uint8_t* b = bytes(ok ? n : 0);
        if (!ok) return;
        std::memcpy(s, b, n);
        s[n] = '\0';
        // A NUL inside would make the string shorter than its stored length: four stored bytes a,
        // b, NUL, c would read back as "ab".
        if (std::memchr(s, '\0', n) != nullptr) ok = false;
    }
};

// The order and widths here are the format: read_body must take the same fields in the same order,
// and a change to them needs a new version number.
void write_body(Writer& w, const RecoveryState& s) {
    w.number(s.pid, 4);
    w.number(static_cast<uint64_t>(s.written_ns), 8);
    w.number(s.sequence, 8);
    w.number(s.report_hash, 8);
    w.text(s.user, sizeof s.user);
    w.text(s.host, sizeof s.host);
    w.text(s.boot_id, sizeof s.boot_id);
    w.text(s.report_path, sizeof s.report_path);
    w.text(s.startup_directory, sizeof s.startup_directory);
    w.text(s.working_directory, sizeof s.working_directory);
    w.bytes(s.record.bytes, sizeof s.record.bytes);
    const RecoveryEntry& e = s.entry;
    // Checked here because bytes guards only the output buffer, not the end of the text it copies
    // from.
    if (e.length > sizeof e.text) w.ok = false;
    w.number(e.page, 1);
    w.number(e.position, 1);
    w.number(e.day_window, 1);
    w.number(e.length, 1);
    w.bytes(e.text, w.ok ? e.length : 0);
}

bool read_body(Reader& r, RecoveryState& s, uint32_t version) {
    s.pid = static_cast<uint32_t>(r.number(4));
    s.written_ns = static_cast<int64_t>(r.number(8));
    // Reading eight bytes that version 1 does not have would shift every field after them.
    s.sequence = version >= 2 ? r.number(8) : 0;  // version 1: the file's only record
    s.report_hash = r.number(8);
    r.text(s.user, sizeof s.user);
    r.text(s.host, sizeof s.host);
    r.text(s.boot_id, sizeof s.boot_id);
    r.text(s.report_path, sizeof s.report_path);
    r.text(s.startup_directory, sizeof s.startup_directory);
    r.text(s.working_directory, sizeof s.working_directory);
    if (const uint8_t* record = r.bytes(sizeof s.record.bytes))
        std::memcpy(s.record.bytes, record, sizeof s.record.bytes);
    RecoveryEntry& e = s.entry;
    // decode_recovery reads both slots into one state; without this reset, text beyond the new
    // length could remain from the other slot.
    e = RecoveryEntry{};
    e.page = static_cast<uint8_t>(r.number(1));
    e.position = static_cast<uint8_t>(r.number(1));
    e.day_window = static_cast<uint8_t>(r.number(1));
    e.length = static_cast<uint8_t>(r.number(1));
    if (e.length > sizeof e.text) return false;
    if (const uint8_t* text = r.bytes(e.length)) std::memcpy(e.text, text, e.length);
    return r.ok;
}

}  // namespace

size_t encode_recovery(const RecoveryState& state, uint8_t* out, size_t size) {
    Writer w{out, size};
    w.bytes(magic, sizeof magic);
    w.number(recovery_version, 4);
    w.number(0, 4);  // the total size, known at the end
    write_body(w, state);
    if (!w.ok || checksum_size > size - w.used) return 0;
    const size_t total = w.used + checksum_size;
    // The size goes into bytes 12 to 15, over the zeros written above. This must come before the
    // hash, which covers those bytes too.
    for (int i = 0; i < 4; ++i) out[sizeof magic + 4 + i] = static_cast<uint8_t>(total >> (8 * i));
    w.number(fnv1a64(out, w.used), 8);
    return w.ok ? total : 0;
}

size_t encode_recovery_file(const RecoveryState& state, uint8_t* out, size_t size) {
    if (size < recovery_file_size) return 0;
    // Zeros mark the second slot as unused. The record goes into the first, and the slot size as
    // its limit keeps it from running into the second.
    std::memset(out, 0, recovery_file_size);
    return encode_recovery(state, out, recovery_slot_size) != 0 ? recovery_file_size : 0;
}

namespace {

// One record at the start of bytes. After a record in a slot (whole false)
// come the slot's unused bytes; a file that is one record has none.
RecoveryDamage decode_record(const uint8_t* bytes, size_t count, bool whole, RecoveryState& state) {
    if (count == 0) return RecoveryDamage::empty;
    // A file shorter than the magic is compared as far as it goes: the three bytes "ROV" match and
    // are then reported as truncated, not as a foreign file.
    const size_t compared = count < sizeof magic ? count : sizeof magic;
    if (std::memcmp(bytes, magic, compared) != 0) return RecoveryDamage::not_recovery;
    Reader r{bytes, count};
    r.bytes(sizeof magic);
    const auto version = static_cast<uint32_t>(r.number(4));
    const auto total = static_cast<size_t>(r.number(4));
    if (!r.ok) return RecoveryDamage::truncated;
    if (version != 1 && version != recovery_version) return RecoveryDamage::other_version;
    // The lower bound also protects the subtractions below: with a total of 4, total -
    // checksum_size would wrap to a huge count.
    if (count < total || total < prefix_size + checksum_size) return RecoveryDamage::truncated;
    if (whole && count > total) return RecoveryDamage::too_long;
    // Found from total, not count, since a slot can have unused bytes after its record.
    const uint64_t stored = Reader{bytes + total - checksum_size, checksum_size}.number(8);
    if (fnv1a64(bytes, total - checksum_size) != stored) return RecoveryDamage::checksum;
    // Starts after the prefix and stops before the checksum, so next equals size only when the
    // body's fields fill the record exactly.
    Reader body{bytes, total - checksum_size, prefix_size};
    // A body that disagrees with its own lengths passed the checksum only
    // if it was written so: the same refusal.
    if (!read_body(body, state, version) || body.next != body.size) return RecoveryDamage::checksum;
    return RecoveryDamage::none;
}

// A slot no write has reached: its magic is still zero.
bool unused(const uint8_t* slot) {
    constexpr uint8_t zero[sizeof magic] = {};
    return std::memcmp(slot, zero, sizeof zero) == 0;
}

}  // namespace

RecoveryDamage decode_recovery(const uint8_t* bytes, size_t count, RecoveryState& state) {
    if (count != recovery_file_size) return decode_record(bytes, count, true, state);
    RecoveryDamage damage[2];
    uint64_t sequence[2] = {};
    for (int i = 0; i < 2; ++i) {
        const uint8_t* slot = bytes + recovery_slot_offset(i);
        // Without the test for an unused slot, its zeros would be reported as not_recovery and
        // could hide the other slot's real damage.
        damage[i] = unused(slot) ? RecoveryDamage::empty : decode_record(slot, recovery_slot_size, false, state);
        // Means something only beside damage none. If slot 0 is whole with sequence 7 and slot 1
        // fails its checksum, 7 is still in state and is stored for both.
        sequence[i] = state.sequence;
    }
    // state holds slot 1 when it was whole.
    if (damage[1] == RecoveryDamage::none && (damage[0] != RecoveryDamage::none || sequence[1] > sequence[0]))
        return RecoveryDamage::none;
    // Decoded again because slot 1 may have overwritten state. Sequences 14 and 13 lead here, 12
    // and 13 return above, and equal ones also choose slot 0.
    if (damage[0] == RecoveryDamage::none) return decode_record(bytes, recovery_slot_size, false, state);
    // Neither is whole: the damage of a slot a write reached.
    return damage[0] != RecoveryDamage::empty ? damage[0] : damage[1];
}

// Each text completes a sentence that has the file as its subject; none gives an empty string.
const char* damage_text(RecoveryDamage damage) {
    switch (damage) {
        case RecoveryDamage::none: break;
        case RecoveryDamage::empty: return "is empty";
        case RecoveryDamage::not_recovery: return "is no recovery file";
        case RecoveryDamage::other_version: return "is of another version";
        case RecoveryDamage::truncated: return "is cut short";
        case RecoveryDamage::too_long: return "has bytes beyond its end";
        case RecoveryDamage::checksum: return "fails its checksum";
    }
    return "";
}

// Counts elements, not kinds of field: a slice of seven values of which two differ adds 2. The
// comparison is by bytes, so the same number padded differently counts as a difference. A field
// left out of the list is not counted.
int differing_fields(const ReportRecord& a, const ReportRecord& b) {
    static constexpr Slice fields[] = {field::employee_name,
                                       field::location,
                                       field::week_ending_date,
                                       field::trip_purpose,
                                       field::itinerary_from,
                                       field::itinerary_to,
                                       field::allowable_miles,
                                       field::mileage_rate,
                                       field::hotel,
                                       field::breakfast,
                                       field::lunch,
                                       field::dinner,
                                       field::air_rail_bus,
                                       field::cab_limo,
                                       field::rental_car,
                                       field::parking_tolls,
                                       field::gasoline,
                                       field::telephone,
                                       field::business_conferences,
                                       field::other_a,
                                       field::other_b,
                                       field::other_c,
                                       field::advance_cash,
                                       field::advance_air_fare,
                                       field::advance_other,
                                       field::conference_date,
                                       field::conference_place,
                                       field::conference_names,
                                       field::conference_purpose,
                                       field::conference_amount,
                                       field::notes,
                                       field::day_of_month};
    int differing = 0;
    for (const Slice& s : fields)
        for (int i = 0; i < s.count; ++i)
            if (std::memcmp(a.at(s, i), b.at(s, i), s.length) != 0) ++differing;
    return differing;
}

}  // namespace rovat
