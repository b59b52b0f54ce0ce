// The recovery file: its bytes and how damaged ones are told apart, when a
// session writes and removes it, and what the next start offers. The whole
// program headless with a real state directory of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/recovery_format.h"
#include "core/hash.h"
#include "menus/file_commands.h"
#include "platform/state_files.h"
#include "report/record.h"
#include "support/file_names.h"
#include "support/headless_program.h"
#include "support/key_trace.h"
#include "support/print_server.h"
#include "support/sample_report.h"
#include "support/state_names.h"
#include <algorithm>
#include <cctype>
#include <regex>

namespace rovat {
namespace {

using test::HeadlessProgram;
using test::host_prefix;
using test::TempDir;

// Takes report_record_size bytes whatever they hold: a record has no terminator, and a NUL inside
// it must count in a comparison like any other byte. The string form also lets gtest print both
// sides when two records differ.
std::string bytes_of(const ReportRecord& record) {
    return std::string(reinterpret_cast<const char*>(record.bytes), report_record_size);
}

// Every field gets a value of its own, so that a field dropped or swapped in encoding shows up in
// a comparison. record_offset and the damage tables count on the lengths of these strings: 3, 5,
// 36, 24, 9 and 17 characters. A longer or shorter path here moves the record within the encoding.
RecoveryState sample_state() {
    RecoveryState s;
    std::strcpy(s.user, "ann");
    std::strcpy(s.host, "desk7");
    std::strcpy(s.boot_id, "0b7c1d2e-0000-4000-8000-000000000001");
    s.pid = 4242;
    s.written_ns = 1766246400123456789;
    std::strcpy(s.report_path, "/home/ann/reports/week51");
    std::strcpy(s.startup_directory, "/home/ann");
    std::strcpy(s.working_directory, "/home/ann/reports");
    // Not the hash of the record below: the format carries this number as given, and the tests of
    // the format only ask that it comes back.
    s.report_hash = 0x0123456789abcdefULL;
    const std::string report = test::sample_report('R');
    std::memcpy(s.record.bytes, report.data(), report_record_size);
    s.entry.page = 2;
    s.entry.position = 17;
    s.entry.day_window = 2;
    s.entry.length = 5;
    // Five characters and no NUL: the text ends where entry.length says, so readers of it go
    // through the length, as entry_text does.
    std::memcpy(s.entry.text, "12.34", 5);
    return s;
}

// Encodes into the largest room a record can need and cuts the vector to the length returned. A
// state that encode_recovery refuses gives length 0 and so an empty vector, which callers can test
// for.
std::vector<uint8_t> encoded(const RecoveryState& s) {
    std::vector<uint8_t> bytes(recovery_file_max);
    bytes.resize(encode_recovery(s, bytes.data(), bytes.size()));
    return bytes;
}

// Encodes, decodes into a fresh state and compares field by field, because a comparison of bytes
// alone would not say which field went wrong. The last check then encodes the decoded state again,
// which would also show a field that the list above forgot.
TEST(RecoveryFormat, EveryFieldComesBackAsWritten) {
    const RecoveryState s = sample_state();
    const std::vector<uint8_t> bytes = encoded(s);
    ASSERT_FALSE(bytes.empty());
    RecoveryState back;
    ASSERT_EQ(decode_recovery(bytes.data(), bytes.size(), back), RecoveryDamage::none);
    EXPECT_STREQ(back.user, "ann");
    EXPECT_STREQ(back.host, "desk7");
    EXPECT_STREQ(back.boot_id, s.boot_id);
    EXPECT_EQ(back.pid, 4242u);
    EXPECT_EQ(back.written_ns, s.written_ns);
    EXPECT_STREQ(back.report_path, s.report_path);
    EXPECT_STREQ(back.startup_directory, "/home/ann");
    EXPECT_STREQ(back.working_directory, "/home/ann/reports");
    EXPECT_EQ(back.report_hash, s.report_hash);
    EXPECT_EQ(bytes_of(back.record), bytes_of(s.record));
    EXPECT_EQ(back.entry.page, 2);
    EXPECT_EQ(back.entry.position, 17);
    EXPECT_EQ(back.entry.day_window, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.entry.text), back.entry.length), "12.34");
    // The same state, the same bytes: a rewrite can be compared with the file.
    EXPECT_EQ(encoded(back), bytes);
}

// Refusal is a returned length of 0. Three cases: a string without its NUL, a buffer one byte
// shorter than the encoding, and a buffer of exactly its length, which must still succeed.
TEST(RecoveryFormat, WhatDoesNotFitIsNotWrittenAtAll) {
    RecoveryState s = sample_state();
    std::memset(s.host, 'h', sizeof s.host);  // no NUL: it could not be read back
    std::vector<uint8_t> room(recovery_file_max);
    EXPECT_EQ(encode_recovery(s, room.data(), room.size()), 0u);
    const std::vector<uint8_t> whole = encoded(sample_state());
    EXPECT_EQ(encode_recovery(sample_state(), room.data(), whole.size() - 1), 0u);
    EXPECT_EQ(encode_recovery(sample_state(), room.data(), whole.size()), whole.size());
}

// One row of the table: damage changes a good encoding in place, and expected is what
// decode_recovery must then say of it. The changes are lambdas without captures, since only those
// convert to a plain function pointer.
struct DamageCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>& bytes);
    RecoveryDamage expected;
};

// Offsets into the encoding of sample_state: the header's strings start at
// 44; the record follows the six strings.
size_t record_offset() {
    const RecoveryState s = sample_state();
    return 44 + 6 * 2 + std::strlen(s.user) + std::strlen(s.host) + std::strlen(s.boot_id) +
           std::strlen(s.report_path) + std::strlen(s.startup_directory) + std::strlen(s.working_directory);
}

class RecoveryDamageTable : public ::testing::TestWithParam<DamageCase> {};

// The kind of damage matters and not just the refusal, because each kind leads to another message
// for the user. What back holds after a refusal is not looked at.
TEST_P(RecoveryDamageTable, IsRefusedForWhatItIs) {
    std::vector<uint8_t> bytes = encoded(sample_state());
    GetParam().damage(bytes);
    RecoveryState back;
    EXPECT_EQ(decode_recovery(bytes.data(), bytes.size(), back), GetParam().expected);
}

// The rows also fix the order of the checks. AnotherVersion and NoRecoveryFile change a byte
// without mending the checksum and still expect their own answer, so the magic and the version are
// judged before the sum. FlippedInTheHeader hits the two extra bytes of the first string and
// expects checksum, so the sum is judged before a string is taken apart.
INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryDamageTable,
    ::testing::Values(
        DamageCase{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }, RecoveryDamage::empty},
        DamageCase{"CutInTheMagic", [](std::vector<uint8_t>& b) { b.resize(5); }, RecoveryDamage::truncated},
        DamageCase{"CutInTheVersion", [](std::vector<uint8_t>& b) { b.resize(10); }, RecoveryDamage::truncated},
        DamageCase{"CutInTheHeader", [](std::vector<uint8_t>& b) { b.resize(60); }, RecoveryDamage::truncated},
        DamageCase{"CutInTheRecord", [](std::vector<uint8_t>& b) { b.resize(record_offset() + 800); },
                   RecoveryDamage::truncated},
        DamageCase{"CutInTheChecksum", [](std::vector<uint8_t>& b) { b.pop_back(); }, RecoveryDamage::truncated},
        DamageCase{"FlippedInTheHeader", [](std::vector<uint8_t>& b) { b[45] ^= 0x20; }, RecoveryDamage::checksum},
        DamageCase{"FlippedInTheRecord", [](std::vector<uint8_t>& b) { b[record_offset() + 231] ^= 0x01; },
                   RecoveryDamage::checksum},
        DamageCase{"FlippedInTheChecksum", [](std::vector<uint8_t>& b) { b.back() ^= 0x80; }, RecoveryDamage::checksum},
        DamageCase{"AnotherVersion", [](std::vector<uint8_t>& b) { b[8] = recovery_version + 1; },
                   RecoveryDamage::other_version},
        DamageCase{"BytesBeyondItsEnd", [](std::vector<uint8_t>& b) { b.push_back(0); }, RecoveryDamage::too_long},
        DamageCase{"NoRecoveryFile", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, RecoveryDamage::not_recovery}),
    test::case_name);

// ---- two slots ----

// The state of a session's write number sequence, each with a report of its own.
RecoveryState written(uint64_t sequence) {
    RecoveryState s = sample_state();
    s.sequence = sequence;
    const std::string report = test::sample_report(static_cast<char>('A' + sequence));
    std::memcpy(s.record.bytes, report.data(), report_record_size);
    return s;
}

// A file of two slots holding the writes numbered first and second (0: a
// slot never written).
std::vector<uint8_t> two_slots(uint64_t first, uint64_t second) {
    std::vector<uint8_t> file(recovery_file_size, 0);
    const uint64_t in[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // Number 0 is the mark for an unwritten slot, so writes in these tables are counted from
        // 1.
        if (in[i] == 0) continue;
        const std::vector<uint8_t> record = encoded(written(in[i]));
        std::copy(record.begin(), record.end(), file.begin() + static_cast<long>(recovery_slot_offset(i)));
    }
    return file;
}

// A write into slot that stopped after count bytes, over what it held.
void torn(std::vector<uint8_t>& file, int slot, uint64_t sequence, size_t count) {
    const std::vector<uint8_t> record = encoded(written(sequence));
    std::copy(record.begin(), record.begin() + static_cast<long>(count),
              file.begin() + static_cast<long>(recovery_slot_offset(slot)));
}

// Counts at from the start of the slot, not of the file. The at() call throws when an offset lies
// outside the file, so a wrong offset in a table cannot change memory elsewhere.
void flip(std::vector<uint8_t>& file, int slot, size_t at) { file.at(recovery_slot_offset(slot) + at) ^= 0x10; }

// What version 1 wrote: one record, with no sequence number.
std::vector<uint8_t> version_1_file() {
    std::vector<uint8_t> bytes = encoded(written(1));
    bytes.erase(bytes.begin() + 28, bytes.begin() + 36);  // the sequence, after the time
    bytes.resize(bytes.size() - 8);
    bytes[8] = 1;
    // The length in the header counts the eight checksum bytes too, though they are not appended
    // yet. It is stored in bytes 12 to 15, lowest byte first: a total of 2180 (0x884) would be 84
    // 08 00 00.
    const size_t total = bytes.size() + 8;
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<uint8_t>(total >> (8 * i));
    const uint64_t sum = fnv1a64(bytes.data(), bytes.size());
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(sum >> (8 * i)));
    return bytes;
}

using FileBytes = std::vector<uint8_t>;

// One row: which writes the slots hold, what then happens to the file, and what reading it must
// give. read has a meaning only where expected is none; the other rows put 0 there.
struct SlotCase {
    const char* name;
    uint64_t first, second;  // the writes in the two slots (0: never written)
    void (*damage)(FileBytes& file);
    RecoveryDamage expected;
    uint64_t read;  // the write whose state comes back (for none)
};

class RecoverySlotTable : public ::testing::TestWithParam<SlotCase> {};

// decode_recovery gets the whole file and has to choose the slot itself. The sequence and the
// record show which slot it chose; the path and the typed entry, alike in all writes, show that
// the rest of that slot was read as well.
TEST_P(RecoverySlotTable, TheNewestWholeSlotIsRead) {
    FileBytes file = two_slots(GetParam().first, GetParam().second);
    GetParam().damage(file);
    RecoveryState back;
    ASSERT_EQ(decode_recovery(file.data(), file.size(), back), GetParam().expected);
    // After a refusal there is no state to compare, so the rows with damage end here.
    if (GetParam().expected != RecoveryDamage::none) return;
    EXPECT_EQ(back.sequence, GetParam().read);
    EXPECT_EQ(bytes_of(back.record), bytes_of(written(GetParam().read).record));
    EXPECT_STREQ(back.report_path, sample_state().report_path);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.entry.text), back.entry.length), "12.34");
}

// Stands in the damage column of the rows that leave the file as two_slots built it, so the test
// can call the function without a test for null.
void as_written(FileBytes&) {}

// An unwritten slot counts as no damage while the other is whole, but it does not hide damage:
// with slot 0 unwritten and slot 1 flipped the answer is checksum, not empty. TheOnlyOneTorn gives
// checksum and not truncated, since the slot keeps its full room and the missing end reads as
// zeros. In OlderFlipped byte 30 belongs to the sequence number, so write 1 suddenly claims a
// number far above 2; it must still lose, which means the sum is checked before the numbers are
// compared.
INSTANTIATE_TEST_SUITE_P(
    Table, RecoverySlotTable,
    ::testing::Values(
        SlotCase{"OnlyTheFirstWritten", 1, 0, as_written, RecoveryDamage::none, 1},
        SlotCase{"NewerInTheSecond", 1, 2, as_written, RecoveryDamage::none, 2},
        SlotCase{"NewerInTheFirst", 3, 2, as_written, RecoveryDamage::none, 3},
        SlotCase{"NewestTornInItsRecord", 3, 2, [](FileBytes& f) { torn(f, 1, 4, 1000); }, RecoveryDamage::none, 3},
        SlotCase{"NewestTornInItsHeader", 1, 0, [](FileBytes& f) { torn(f, 1, 2, 20); }, RecoveryDamage::none, 1},
        SlotCase{"NewestFlipped", 1, 2, [](FileBytes& f) { flip(f, 1, record_offset() + 500); }, RecoveryDamage::none,
                 1},
        SlotCase{"OlderFlipped", 1, 2, [](FileBytes& f) { flip(f, 0, 30); }, RecoveryDamage::none, 2},
        SlotCase{"BothFlipped", 1, 2, [](FileBytes& f) { flip(f, 0, record_offset() + 10), flip(f, 1, 30); },
                 RecoveryDamage::checksum, 0},
        SlotCase{"TheOnlyOneFlipped", 0, 1, [](FileBytes& f) { flip(f, 1, 30); }, RecoveryDamage::checksum, 0},
        SlotCase{"TheOnlyOneTorn", 0, 0, [](FileBytes& f) { torn(f, 0, 1, 1000); }, RecoveryDamage::checksum, 0},
        SlotCase{"NeitherWritten", 0, 0, as_written, RecoveryDamage::empty, 0},
        SlotCase{"BothOfAnotherVersion", 1, 2,
                 [](FileBytes& f) { f[8] = f[recovery_slot_size + 8] = recovery_version + 1; },
                 RecoveryDamage::other_version, 0},
        // Not the size of two slots: read as one record, with bytes beyond it.
        SlotCase{"OneByteShortOfTwoSlots", 1, 0, [](FileBytes& f) { f.pop_back(); }, RecoveryDamage::too_long, 0}),
    test::case_name);

// An old file has no sequence number and comes back with 0, below the numbers given to writes
// here. The fields after the removed eight bytes, the hash among them, are compared to show that
// they are read from their older places.
TEST(RecoveryFormat, AFileOfVersion1IsStillRead) {
    const FileBytes file = version_1_file();
    RecoveryState back;
    ASSERT_EQ(decode_recovery(file.data(), file.size(), back), RecoveryDamage::none);
    EXPECT_EQ(back.sequence, 0u);
    EXPECT_EQ(bytes_of(back.record), bytes_of(written(1).record));
    EXPECT_STREQ(back.report_path, sample_state().report_path);
    EXPECT_EQ(back.written_ns, sample_state().written_ns);
    EXPECT_EQ(back.report_hash, sample_state().report_hash);
}

// The first write of a session makes a whole file, and it must have both slots at once: its size
// is what tells the reader that there are slots at all. One byte less room gives 0, as with
// encode_recovery.
TEST(RecoveryFormat, AWholeNewFileHasTheRecordInTheFirstSlotAndNothingInTheSecond) {
    const RecoveryState s = written(5);
    std::vector<uint8_t> file(recovery_file_size);
    ASSERT_EQ(encode_recovery_file(s, file.data(), file.size() - 1), 0u);
    ASSERT_EQ(encode_recovery_file(s, file.data(), file.size()), recovery_file_size);
    EXPECT_EQ(file, two_slots(5, 0));
    // Slots begin at multiples of 4096 bytes, so a write to one does not touch a 4096-byte block
    // of the other. The next check makes sure that the longest possible record still fits into a
    // slot.
    EXPECT_EQ(recovery_slot_size % 4096, 0u);
    EXPECT_GE(recovery_slot_size, recovery_file_max);
}

// Three bytes are changed but the count is 2: the two neighbours in the hotel amounts lie in one
// field and count once, the one in the notes counts by itself. This is the number that the offer
// at the next start shows.
TEST(RecoveryFormat, CountsTheFieldsThatDiffer) {
    const RecoveryState s = sample_state();
    ReportRecord other = s.record;
    EXPECT_EQ(differing_fields(s.record, other), 0);
    other.bytes[field::hotel.at(3)] ^= 1;  // one day of one line
    other.bytes[field::hotel.at(3) + 1] ^= 1;
    other.bytes[field::notes.at(3) + 64] ^= 1;
    EXPECT_EQ(differing_fields(s.record, other), 2);
}

// ---- a session's file ----

// The files of a state directory, by what they end with.
std::vector<std::string> state_files(const std::string& dir, const std::string& ending = ".rec") {
    std::vector<std::string> found;
    for (const std::string& name : test::names_in(dir))
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            found.push_back(name);
    return found;
}

// The one recovery file of the directory, read back; fails the test unless
// there is exactly one.
testing::AssertionResult read_state(const std::string& dir, RecoveryState& state) {
    const std::vector<std::string> files = state_files(dir);
    if (files.size() != 1) return testing::AssertionFailure() << files.size() << " recovery files";
    const std::string bytes = test::read_file(dir + "/" + files[0]);
    const RecoveryDamage damage = decode_recovery(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), state);
    if (damage != RecoveryDamage::none) return testing::AssertionFailure() << files[0] << " " << damage_text(damage);
    return testing::AssertionSuccess();
}

// Fields have a fixed width and are filled up with spaces, so the result is always s.length long:
// a location of "Lyon" comes back as "Lyon" and six spaces. Tests that care only for the beginning
// cut it with substr. index picks the line for fields that repeat.
std::string field_text(const ReportRecord& record, Slice s, int index = 0) {
    return std::string(reinterpret_cast<const char*>(record.at(s, index)), s.length);
}

std::string entry_text(const RecoveryEntry& e) { return std::string(reinterpret_cast<const char*>(e.text), e.length); }

// A headless run that keeps its recovery file in state.
struct Session {
    explicit Session(const TempDir& state) { h.platform.recovery_dir = state.path() + "/rovat"; }
    HeadlessProgram h;
    HeadlessPlatform& keys() { return h.platform; }
};

// Keys from the start-up menu.
void open_week51(HeadlessPlatform& p) { p.enter().key('o').enter(); }  // "week51" sorts first
void new_report(HeadlessPlatform& p) { p.enter().key('n'); }
void quit(HeadlessPlatform& p) { p.escape().key('q').key('Q'); }

// The script simply runs out after "Lyon" is stored. The run then ends without Quit, as if it had
// been broken off, and the file stays behind to be read.
TEST(RecoveryFile, IsWrittenAtTheFirstStoredChangeAndHoldsTheRecord) {
    TempDir state;
    Session s(state);
    test::write_file(s.h.dir.file("week51"), test::sample_report('A'));
    open_week51(s.keys());
    s.keys().tab();  // moving about changes nothing
    // The hook is called with the index of the key about to be read, counted from 0. Before key 5
    // the report is open and Tab has moved to the location, but "Lyon" is not stored yet, so there
    // may be no file.
    s.h.platform.before_key = [&](size_t n) {
        if (n == 5) {
            EXPECT_TRUE(state_files(state.path() + "/rovat").empty()) << "written before a change";
        }
    };
    s.keys().text("Lyon").enter();
    s.h.run();
    RecoveryState st;
    ASSERT_TRUE(read_state(state.path() + "/rovat", st));
    EXPECT_EQ(field_text(st.record, field::location), "Lyon      ");
    EXPECT_EQ(field_text(st.record, field::employee_name), test::sample_report('A').substr(0, 25));
    EXPECT_EQ(std::string(st.report_path), s.h.dir.file("week51"));
    // The program learns its directory from the system, which gives the path without symbolic
    // links. The temporary directory may be reached through one, so the expected path is resolved
    // in the same way.
    EXPECT_EQ(std::string(st.working_directory), std::filesystem::canonical(s.h.dir.path()).string());
    EXPECT_EQ(st.pid, static_cast<uint32_t>(getpid()));
    EXPECT_NE(st.host[0], '\0');
    const std::string disk = test::read_file(s.h.dir.file("week51"));
    // The hash is that of the report on disk and not of the changed record. At the next start it
    // tells whether the report was changed by someone else in between.
    EXPECT_EQ(st.report_hash, fnv1a64(reinterpret_cast<const uint8_t*>(disk.data()), disk.size()));
    // Page 0 is how an entry says that no typing was open; the pages of a report count from 1.
    EXPECT_EQ(st.entry.page, 0) << "nothing was being typed";
    struct stat mode {};
    ASSERT_EQ(stat((state.path() + "/rovat").c_str(), &mode), 0);
    // The file holds the contents of a private report, so the directory and the file must both be
    // closed to other users.
    EXPECT_EQ(mode.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((state.path() + "/rovat/" + state_files(state.path() + "/rovat")[0]).c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    EXPECT_TRUE(state_files(state.path() + "/rovat", ".tmp").empty());
}

// The record in one slot of a file's bytes, read alone.
testing::AssertionResult slot_holds(const std::string& file, int slot, RecoveryState& state) {
    if (file.size() != recovery_file_size) return testing::AssertionFailure() << file.size() << " bytes";
    const auto* at = reinterpret_cast<const uint8_t*>(file.data()) + recovery_slot_offset(slot);
    size_t total = 0;
    for (int i = 0; i < 4; ++i) total |= static_cast<size_t>(at[12 + i]) << (8 * i);
    // Without this bound a damaged length would let the decoder read past the end of the string.
    if (total > recovery_slot_size)
        return testing::AssertionFailure() << "slot " << slot << " of " << total << " bytes";
    const RecoveryDamage damage = decode_recovery(at, total, state);
    if (damage != RecoveryDamage::none)
        return testing::AssertionFailure() << "slot " << slot << " " << damage_text(damage);
    return testing::AssertionSuccess();
}

// Three values are stored, and the file is photographed before the key that follows each of them.
// The writes should go to slot 0, slot 1 and slot 0 again, so that the record written before stays
// whole while a new one is being written.
TEST(RecoveryFile, LaterWritesGoInPlaceIntoTheOtherSlotOfTheSameLockedFile) {
    TempDir state;
    Session s(state);
    const std::string dir = state.path() + "/rovat";
    new_report(s.keys());
    std::vector<size_t> after;  // the key after each stored value
    // The size of the script after Enter is the index of the key to come. When the hook is called
    // with it, Enter has been dealt with and the value is stored.
    for (const char* value : {"Ann", "Lyon"}) after.push_back(s.keys().text(value).enter().script.size());
    after.push_back(s.keys().tab().text("Fair").enter().script.size());  // over the date to the purpose
    // Gives the third stored value a key after it, so that the hook gets its third call.
    s.keys().tab();
    struct Seen {
        ino_t inode = 0;
        std::string bytes;
        bool locked = false;
    };
    std::vector<Seen> seen;
    s.h.platform.before_key = [&](size_t n) {
        if (std::find(after.begin(), after.end(), n) == after.end()) return;
        const std::vector<std::string> files = state_files(dir);
        ASSERT_EQ(files.size(), 1u);
        const std::string path = dir + "/" + files[0];
        Seen now;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // A file written anew and renamed over the old one would have another inode number; the
        // same number shows a write in place.
        now.inode = st.st_ino;
        now.bytes = test::read_file(path);
        const int fd = ::open(path.c_str(), O_RDONLY);
        // A lock of this kind belongs to the opening of the file and not to the process, so this
        // second opening conflicts with the session's even though both are in one process. LOCK_NB
        // makes the call fail at once where it would otherwise wait for ever.
        now.locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        seen.push_back(now);
    };
    s.h.run();
    // An ASSERT inside the hook leaves only the hook and the run goes on. The count catches a
    // picture that was missed, before the code below indexes seen.
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& now : seen) {
        EXPECT_EQ(now.inode, seen[0].inode) << "a new file";
        EXPECT_TRUE(now.locked) << "the session's lock was let go";
    }
    EXPECT_TRUE(state_files(dir, ".tmp").empty());
    RecoveryState first, second, third;
    ASSERT_TRUE(slot_holds(seen[0].bytes, 0, first));
    EXPECT_EQ(seen[0].bytes.substr(recovery_slot_size), std::string(recovery_slot_size, '\0')) << "slot 1 written";
    EXPECT_EQ(field_text(first.record, field::employee_name).substr(0, 4), "Ann ");
    // Each later write fills the slot the one before did not, and leaves the other as it was.
    EXPECT_EQ(seen[1].bytes.substr(0, recovery_slot_size), seen[0].bytes.substr(0, recovery_slot_size));
    ASSERT_TRUE(slot_holds(seen[1].bytes, 1, second));
    EXPECT_EQ(field_text(second.record, field::location), "Lyon      ");
    EXPECT_EQ(seen[2].bytes.substr(recovery_slot_size), seen[1].bytes.substr(recovery_slot_size));
    ASSERT_TRUE(slot_holds(seen[2].bytes, 0, third));
    EXPECT_EQ(field_text(third.record, field::trip_purpose).substr(0, 5), "Fair ");
    // The numbers have to rise from write to write, since they are all that tells a reader which
    // of two whole slots is newer.
    EXPECT_LT(first.sequence, second.sequence);
    EXPECT_LT(second.sequence, third.sequence);
}

// A write that fails both in place and as a new file leaves the old file's
// newest record where it was: the next write in place goes to the other slot.
TEST(RecoveryFile, AfterAWriteFailedTheNewestWholeRecordIsNotOverwritten) {
    TempDir state;
    Session s(state);
    const std::string dir = state.path() + "/rovat";
    new_report(s.keys());
    const size_t lyon = s.keys().text("Ann").enter().text("Lyon").enter().script.size();
    const size_t fair = s.keys().tab().text("Fair").enter().script.size();
    const size_t expo = s.keys().key(0, scan::tab).text("Expo").enter().script.size();
    s.keys().tab();
    std::string name, file;
    s.h.platform.before_key = [&](size_t n) {
        // Both ways of writing are blocked before "Fair" is stored. With the file moved away its
        // name no longer leads to the file the session holds, and a directory under the temporary
        // file's name keeps a new file from being made there. The last four characters cut from
        // the name are ".rec".
        if (n == lyon) {
            // The name leads elsewhere, and no temporary file can be made.
            name = state_files(dir).at(0);
            ASSERT_EQ(::rename((dir + "/" + name).c_str(), (dir + "/away").c_str()), 0);
            ASSERT_EQ(::mkdir((dir + "/" + name.substr(0, name.size() - 4) + ".tmp").c_str(), 0700), 0);
        } else if (n == fair) {
            ASSERT_EQ(::rename((dir + "/away").c_str(), (dir + "/" + name).c_str()), 0);
            ASSERT_EQ(::rmdir((dir + "/" + name.substr(0, name.size() - 4) + ".tmp").c_str()), 0);
        } else if (n == expo) {
            file = test::read_file(dir + "/" + name);
        }
    };
    test::CapturedOutput output;
    s.h.run();
    // The user is told at the end that a write failed, although a later one succeeded.
    EXPECT_EQ(output.release(), "rovat: kept no recovery file: it could not be written\n");
    RecoveryState kept, newest;
    ASSERT_TRUE(slot_holds(file, 1, kept));
    EXPECT_EQ(field_text(kept.record, field::location), "Lyon      ");
    // Spaces where the purpose goes show that slot 1 still holds the write before "Fair" and that
    // nothing of the failed one got into it.
    EXPECT_EQ(field_text(kept.record, field::trip_purpose).substr(0, 5), "     ");
    ASSERT_TRUE(slot_holds(file, 0, newest));
    EXPECT_EQ(field_text(newest.record, field::trip_purpose).substr(0, 5), "Expo ");
}

// keys is the rest of the script, added after a change has been stored and the file has appeared.
struct RemovalCase {
    const char* name;
    void (*keys)(HeadlessPlatform&);
};

class RecoveryFileRemoval : public ::testing::TestWithParam<RemovalCase> {};

// Each script stores a change (the file appears), then brings the record
// back to its saved state or ends as the user chose.
TEST_P(RecoveryFileRemoval, IsRemovedWhenNothingWouldBeLost) {
    TempDir state;
    Session s(state);
    test::write_file(s.h.dir.file("week51"), test::sample_report('A'));
    open_week51(s.keys());
    s.keys().text("Lyon").enter();
    const size_t changed = s.keys().script.size();
    bool seen = false;
    s.h.platform.before_key = [&](size_t n) {
        if (n == changed) seen = state_files(state.path() + "/rovat").size() == 1;
    };
    GetParam().keys(s.keys());
    s.h.run();
    EXPECT_TRUE(seen) << "no file after the change";
    EXPECT_TRUE(state_files(state.path() + "/rovat").empty());
}

// The rows end the need for the file in different ways: the record is saved, replaced by another,
// typed back to what it was, or given up with Quit. StoredBack shows that the record is compared
// with its saved state; a mere note that something had been changed would keep the file.
INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryFileRemoval,
    ::testing::Values(
        RemovalCase{"Save", [](HeadlessPlatform& p) { p.escape().enter().key('s').enter().escape().tab(); }},
        RemovalCase{"OpenOld", [](HeadlessPlatform& p) { p.escape().enter().key('o').enter().tab(); }},
        RemovalCase{"OpenNew", [](HeadlessPlatform& p) { p.escape().enter().key('n').tab(); }},
        // "Lyon" replaced the name; the name typed again gives the file's bytes.
        RemovalCase{"StoredBack",
                    [](HeadlessPlatform& p) { p.key(0, scan::tab).text("Ann Example             A").enter().tab(); }},
        RemovalCase{"Quit", quit}),
    test::case_name);

// A stored value is written at once, a half-typed one only when the keys rest for two seconds. The
// first wait of 1900 ms stays below that and the second of 2000 ms reaches it. The "n" typed
// afterwards is not in the file, because the run ends before another pause.
TEST(RecoveryFile, KeepsAHalfTypedEntryOnlyAfterTwoSecondsWithoutAKey) {
    TempDir state;
    Session s(state);
    new_report(s.keys());
    s.keys().text("Zed").enter();  // stored: the file is written at once
    s.keys().text("Ly").pause(1900);  // keys closer than two seconds
    const size_t before_pause = s.keys().script.size();
    s.keys().text("o").idle(2000).text("n");  // then a pause: "Lyo" is kept
    RecoveryState at_idle;
    s.h.platform.before_key = [&](size_t n) {
        if (n == before_pause) {
            ASSERT_TRUE(read_state(state.path() + "/rovat", at_idle));
        }
    };
    // at_idle is filled by the hook before the "o" is read, st further down from what is left
    // after the run. Comparing them separates the write at Enter from the one at the pause.
    s.h.run();
    EXPECT_EQ(field_text(at_idle.record, field::employee_name).substr(0, 4), "Zed ");
    EXPECT_EQ(at_idle.entry.page, 0) << "the typing had not paused yet";
    EXPECT_EQ(s.h.platform.timeouts, 1);
    RecoveryState st;
    ASSERT_TRUE(read_state(state.path() + "/rovat", st));
    EXPECT_EQ(st.entry.page, 1);
    EXPECT_EQ(st.entry.position, 1);  // the location, after the name
    EXPECT_EQ(entry_text(st.entry), "Lyo");
}

// Where the record equals its saved state there is no file to add the typed entry to, so waiting
// for a key needs no time limit even during typing. An idle program is then not woken for nothing.
TEST(RecoveryFile, NoTimedWaitWhileNothingIsToBeKept) {
    TempDir state;
    Session s(state);
    new_report(s.keys());
    s.keys().text("Zed").idle(5000).tab();  // typed over a record equal to its saved state
    s.keys().tab().idle(5000).tab();
    s.h.run();
    EXPECT_EQ(s.h.platform.timed_reads, 0);
    // Looks at all names and not only at those ending in .rec, so a temporary file left behind
    // would show too.
    EXPECT_TRUE(test::names_in(state.path() + "/rovat").empty());
}

// The wait of 9000 ms would have room for four limits of two seconds. Only one may be used: once
// "L" is written there is nothing new to keep, and the next read waits for a key however long it
// takes.
TEST(RecoveryFile, AfterTheTypedEntryIsKeptTheWaitHasNoTimeout) {
    TempDir state;
    Session s(state);
    new_report(s.keys());
    s.keys().text("Zed").enter().text("L").idle(9000);
    s.h.run();
    EXPECT_EQ(s.h.platform.timeouts, 1);
    EXPECT_EQ(s.h.platform.timed_reads, 1) << "the read after the write had a timeout";
    RecoveryState st;
    ASSERT_TRUE(read_state(state.path() + "/rovat", st));
    EXPECT_EQ(entry_text(st.entry), "L");
}

// A plain file stands where the directory should be, so it cannot be made. Two values are stored
// and both fail to be kept, yet the message comes once, after the run, where it does not disturb
// the screen. The exit code stays 0, since the report itself is not affected.
TEST(RecoveryFile, WithoutAUsableDirectoryTheRunSaysSoOnceAtTheEnd) {
    TempDir state;
    test::write_file(state.file("rovat"), "a file where the directory should be");
    Session s(state);
    new_report(s.keys());
    s.keys().text("Zed").enter().text("Ann").enter();
    quit(s.keys());
    test::CapturedOutput output;
    EXPECT_EQ(s.h.run(), 0);
    const std::string said = output.release();
    EXPECT_EQ(said,
              "rovat: kept no recovery file: no usable directory ($XDG_STATE_HOME/rovat or ~/.local/state/rovat)\n");
    EXPECT_EQ(field_text(s.h.program.record, field::employee_name).substr(0, 4), "Zed ") << "the run went on";
}

// ---- the next start ----

// A run that begins as `rovat FILE` does, with the report at path.
void open_at_start(Session& s, const std::string& path) {
    const std::string bytes = test::read_file(path);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(report_record_size));
    std::memcpy(s.h.program.record.bytes, bytes.data(), report_record_size);
    remember_opened_name(s.h.program, path.c_str());
    os::FileStatus status;
    ASSERT_TRUE(os::file_status(AT_FDCWD, path.c_str(), status));
    s.h.program.report_identity = file_identity(status, bytes.data(), bytes.size());
    // Comes after the record is filled, so that the session starts with the contents of the file
    // as its saved state. Before it, the loaded report itself would look like an unsaved change.
    mark_report_saved(s.h.program);
    // Lets the run begin in the report instead of the start-up menu, which is why the scripts of
    // such sessions start with typing.
    s.h.program.begin_with_report = true;
}

// A first session on week51 of work that stores "Lyon" as the name, types
// "Par" into the location and pauses, then ends without Quit (the test's
// process goes on, but the session holds its file no longer).
void leave_a_file(const TempDir& state, const TempDir& work) {
    Session first(state);
    open_at_start(first, work.file("week51"));
    first.keys().text("Lyon").enter().text("Par").idle(2000);
    first.h.run();
}

// The start-up screen before key showed the offer or the refusal of a file.
bool dialog_shown(const test::KeyTrace& trace, size_t key) {
    const std::string first_line = trace.text(key, 7, 21, 29);
    return first_line == "Unsaved changes were kept for" || first_line == "A recovery file was not used:";
}

// gtest makes a new object for each test, so state and work are fresh directories each time.
// Keeping the reports in work, apart from a session's own directory, lets them outlive the
// sessions that open them.
class NextStart : public ::testing::Test {
protected:
    void SetUp() override { test::write_file(work.file("week51"), test::sample_report('A')); }
    std::string rovat_dir() const { return state.path() + "/rovat"; }
    TempDir state;
    TempDir work;
};

// Follows one recovery from the offer to the saved report. The script is built first and run once;
// next gives the index of the key to be added, and with it the screen before that key can be
// fetched afterwards.
TEST_F(NextStart, RecoverBringsBackTheRecordTheTypedEntryAndSavesDefault) {
    leave_a_file(state, work);
    ASSERT_EQ(state_files(rovat_dir()).size(), 1u);
    Session second(state);
    test::KeyTrace trace(second.h);
    const size_t dialog = test::KeyTrace::next(second.h);
    second.keys().key('r');
    const size_t resumed = test::KeyTrace::next(second.h);
    second.keys().text("is").enter();  // the entry goes on from "Par"
    // An empty line at Save takes the name proposed, so the check of week51 below also shows that
    // the recovered report kept its name and path.
    second.keys().escape().enter().key('s').enter().escape();  // Save with an empty line
    second.h.run();
    const test::Legend legend{.base = 0x07, .letters = {{'h', 0x70}, {'s', 0x00}}};
    EXPECT_TRUE(test::screen_shows(trace.frame(dialog), 6, 19, legend, R"(
        |╔═════════════════════════════════════════╗ |
        |║ Unsaved changes were kept for           ║{s:─}|
        |║ week51                                  ║{s: }|
    )"));
    // This line holds the time of the write, which differs from run to run, so it is matched by a
    // pattern between the two pictures. \xBA is the byte of the frame's double vertical line; the
    // pattern spans all 44 columns.
    const std::string when = trace.text(dialog, 9, 19, 44);
    EXPECT_TRUE(std::regex_match(when, std::regex(R"(\xBA last written \d\d/\d\d/\d\d \d\d:\d\d {13}\xBA )"))) << when;
    // The count is 1, not 2: the stored name differs from the file, while the typed "Par" is not
    // part of the record yet and is left out.
    EXPECT_TRUE(test::screen_shows(trace.frame(dialog), 10, 19, legend, R"(
        |║ 1 field differs from the file           ║{s:─}|
        |║                                         ║{s: }|
        |║                                         ║{s: }|
        |║ {h: ^Recover }   Discard    Later            ║{s:─}|
        |╚═════════════════════════════════════════╝{s: }|
        | {s:    │          │          │          │     }|
    )"));
    // Page 1 of the recovered report, the typed "Par" open in the location's editor.
    EXPECT_TRUE(test::screen_shows(trace.frame(resumed), 3, 0, legend, R"(
        |║ Name: Lyon                      Location/Dept: Par{h:^       } Week End:  6/12/94 ║|
    )"));
    const std::string saved = test::read_file(work.file("week51"));
    EXPECT_EQ(saved.substr(field::employee_name.offset, 5), "Lyon ");
    // "Par" from the first session and "is" from the second make one word, which shows that the
    // editor was opened again with its text and with new keys going to its end.
    EXPECT_EQ(saved.substr(field::location.offset, 10), "Paris     ");
    EXPECT_TRUE(state_files(rovat_dir()).empty()) << "saved: nothing left to recover";
}

// Without a name there is no file to compare with, so the offer counts the fields that are filled
// in: the name and the location make 2.
TEST_F(NextStart, AnUnnamedReportIsOfferedWithTheFieldsFilledIn) {
    {
        // The block ends the first session before the second begins. Were both alive, the file
        // would still be locked and not be offered.
        Session first(state);
        first.keys().enter().key('n').text("Lyon").enter().text("Paris").enter();
        first.h.run();
    }
    Session second(state);
    test::KeyTrace trace(second.h);
    const size_t dialog = test::KeyTrace::next(second.h);
    second.keys().key('l');
    second.h.run();
    const test::Legend legend{.base = 0x07, .letters = {{'h', 0x70}, {'s', 0x00}}};
    EXPECT_TRUE(test::screen_shows(trace.frame(dialog), 7, 19, legend, R"(
        |║ Unsaved changes were kept for           ║{s:─}|
        |║ unnamed report                          ║{s: }|
    )"));
    EXPECT_TRUE(test::screen_shows(trace.frame(dialog), 10, 19, legend, R"(
        |║ 2 fields filled in                      ║{s:─}|
    )"));
}

// The damage works on the bytes of the whole file and aims at slot 1, where leave_a_file puts its
// last write.
struct NewestSlotCase {
    const char* name;
    // Damages the newest slot of a file's bytes, whose record is count bytes long.
    void (*damage)(std::string& file, size_t count);
};

class NewestSlotDamaged : public NextStart, public ::testing::WithParamInterface<NewestSlotCase> {};

// The last write (the typed "Par") went wrong; the one before it ("Lyon"
// stored, nothing typed) is what comes back.
TEST_P(NewestSlotDamaged, TheSlotBeforeItIsOffered) {
    // Makes sure first that slot 1 does hold the write with "Par"; the damage would otherwise hit
    // the older record and the test would prove nothing.
    leave_a_file(state, work);
    const std::string path = rovat_dir() + "/" + state_files(rovat_dir()).at(0);
    std::string file = test::read_file(path);
    RecoveryState newest;
    ASSERT_TRUE(slot_holds(file, 1, newest));
    ASSERT_EQ(entry_text(newest.entry), "Par");
    // The length of the record is found by encoding its state again, which gives the same bytes as
    // the file has.
    GetParam().damage(file, encoded(newest).size());
    test::write_file(path, file);
    Session second(state);
    test::KeyTrace trace(second.h);
    const size_t dialog = test::KeyTrace::next(second.h);
    second.keys().key('r');
    const size_t resumed = test::KeyTrace::next(second.h);
    second.keys().tab();
    second.h.run();
    EXPECT_EQ(trace.text(dialog, 7, 21, 29), "Unsaved changes were kept for");
    EXPECT_EQ(trace.text(dialog, 10, 21, 29), "1 field differs from the file");
    EXPECT_EQ(trace.text(resumed, 3, 2, 58),
              "Name: Lyon" + std::string(22, ' ') + "Location/Dept:" + std::string(12, ' '));
    EXPECT_EQ(field_text(second.h.program.record, field::employee_name).substr(0, 5), "Lyon ");
    EXPECT_EQ(field_text(second.h.program.record, field::location), test::sample_report('A').substr(25, 10));
}

// The three rows show damage of different extent: the end of the record from byte 1000 on, a
// single bit in its middle, and the whole slot. The last makes slot 1 look as if it had not been
// written, and slot 0 is then the newest.
INSTANTIATE_TEST_SUITE_P(
    Table, NewestSlotDamaged,
    ::testing::Values(
        NewestSlotCase{"CutShortByAKill",
                       [](std::string& f, size_t count) {
                           std::fill_n(f.begin() + static_cast<long>(recovery_slot_size + 1000), count - 1000, '\0');
                       }},
        NewestSlotCase{"AFlippedByte", [](std::string& f, size_t count) { f.at(recovery_slot_size + count / 2) ^= 1; }},
        NewestSlotCase{"NothingReachedTheDisk",
                       [](std::string& f, size_t) {
                           std::fill_n(f.begin() + static_cast<long>(recovery_slot_size), recovery_slot_size, '\0');
                       }}),
    test::case_name);

// One answer to the offer and whether the file survives it. The letters appear in both cases in
// these tests, 'L' here and 'l' further up, because the case of the letter does not matter.
struct ChoiceCase {
    const char* name;
    Key key;
    bool kept;  // the file stays for a later start
};

class NextStartChoice : public NextStart, public ::testing::WithParamInterface<ChoiceCase> {};

// After either answer the ordinary start-up menu has to follow, which the script shows by choosing
// New from it. The name of 25 spaces is that of an empty report, so neither answer let recovered
// data in.
TEST_P(NextStartChoice, DiscardRemovesTheFileLaterKeepsIt) {
    leave_a_file(state, work);
    const std::vector<std::string> left = state_files(rovat_dir());
    Session second(state);
    second.keys().key(GetParam().key.character, GetParam().key.scan);
    second.keys().enter().key('n');  // the first menu as always: New
    second.h.run();
    // The names are compared and not just counted: Later must leave the very file and not write
    // another in its place.
    EXPECT_EQ(state_files(rovat_dir()), GetParam().kept ? left : std::vector<std::string>{});
    EXPECT_EQ(field_text(second.h.program.record, field::employee_name), std::string(25, ' ')) << "nothing recovered";
}

INSTANTIATE_TEST_SUITE_P(Table, NextStartChoice,
                         ::testing::Values(ChoiceCase{"LetterD", Key{'d', 0}, false},
                                           ChoiceCase{"LetterL", Key{'L', 0}, true},
                                           ChoiceCase{"Escape", escape_key, true}),
                         test::case_name);

// The highlight starts on Recover. Right twice brings it to Later, Left back to Discard, and Enter
// takes that one, so the file is gone afterwards.
TEST_F(NextStart, TheHighlightMovesAndEnterChoosesIt) {
    leave_a_file(state, work);
    Session second(state);
    second.keys().extended(scan::right).extended(scan::right).extended(scan::left).enter();  // Discard
    second.keys().enter().key('n');
    second.h.run();
    EXPECT_TRUE(state_files(rovat_dir()).empty());
}

// The file still holds "Par" as a typed entry, but its record equals the report on disk, and that
// decides: there is no offer. The directory ends up empty, so the file was removed and not
// renamed.
TEST_F(NextStart, AFileEqualToItsReportOnDiskGoesWithoutAQuestion) {
    leave_a_file(state, work);
    // The report was saved meanwhile by another program, as the file has it.
    RecoveryState st;
    ASSERT_TRUE(read_state(rovat_dir(), st));
    test::write_file(work.file("week51"), bytes_of(st.record));
    Session second(state);
    test::KeyTrace trace(second.h);
    second.keys().enter().key('n');
    second.h.run();
    EXPECT_FALSE(dialog_shown(trace, 0));
    EXPECT_TRUE(test::names_in(rovat_dir()).empty());
}

// A lock on the file is the sign of a live session, so the test takes one itself through its own
// opening of the file. It has to hold it until the run is over; closed earlier, the file would be
// offered like one left behind.
TEST_F(NextStart, NeverOffersTheFileOfALiveSession) {
    leave_a_file(state, work);
    const std::string name = state_files(rovat_dir()).at(0);
    const int held = ::open((rovat_dir() + "/" + name).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as its session holds it
    Session second(state);
    test::KeyTrace trace(second.h);
    second.keys().enter().key('n');
    second.h.run();
    ::close(held);
    EXPECT_FALSE(dialog_shown(trace, 0));
    EXPECT_EQ(state_files(rovat_dir()), std::vector<std::string>{name});
}

// A directory may be shared between machines, and from here nobody can tell whether a session on
// another one still lives. Such files are neither offered nor renamed, not even a damaged one. The
// third file has this host's name outside and the other's inside, which must be enough to leave it
// alone.
TEST_F(NextStart, LeavesEveryFileOfAnotherHostAlone) {
    RecoveryState other = sample_state();
    std::strcpy(other.host, "elsewhere");
    const std::vector<uint8_t> bytes = encoded(other);
    std::filesystem::create_directories(rovat_dir());
    // By its name, damaged or not, and by what it says inside.
    const std::string by_name = rovat_dir() + "/elsewhere_99_1.rec";
    const std::string damaged = rovat_dir() + "/elsewhere_98_1.rec";
    const std::string inside = rovat_dir() + "/" + host_prefix() + "_97_1.rec";
    for (const std::string& path : {by_name, inside}) test::write_file(path, std::string(bytes.begin(), bytes.end()));
    test::write_file(damaged, "not a recovery file");
    const std::vector<std::string> before = test::names_in(rovat_dir());
    Session s(state);
    test::KeyTrace trace(s.h);
    s.keys().enter().key('n');
    s.h.run();
    EXPECT_FALSE(dialog_shown(trace, 0));
    EXPECT_EQ(test::names_in(rovat_dir()), before);
    for (const std::string& path : {by_name, inside})
        EXPECT_EQ(test::read_file(path), std::string(bytes.begin(), bytes.end()));
}

// make creates the file itself and is not limited to changing bytes, because some rows put a
// directory, a fifo or a link in its place. why is the reason as the message shows it.
struct DamagedFileCase {
    const char* name;
    // Makes the damaged file at path from a good one's bytes.
    void (*make)(const std::string& path, const std::vector<uint8_t>& good);
    const char* why;
};

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t count) {
    test::write_file(path, std::string(bytes.begin(), bytes.begin() + static_cast<long>(count)));
}

// Takes the bytes by value, so the flip does not reach the good encoding that the caller passed
// on.
void write_flipped(const std::string& path, std::vector<uint8_t> bytes, size_t at) {
    bytes.at(at) ^= 0x04;
    write_bytes(path, bytes, bytes.size());
}

class DamagedRecoveryFile : public NextStart, public ::testing::WithParamInterface<DamagedFileCase> {};

// The refusal must not stop the start: one Enter closes the message, and then the first menu, New
// and typing work as usual. The renaming keeps the damaged file for a look later and keeps it from
// being refused again at every start.
TEST_P(DamagedRecoveryFile, IsRefusedWithOneMessageSetAsideAndRovatGoesOn) {
    RecoveryState good = sample_state();
    os::SessionIdentity me{};
    os::session_identity(me);
    // The file has to come from this host, by name and by content, or it would be left alone
    // without a message.
    std::memcpy(good.host, me.host, sizeof good.host);
    std::filesystem::create_directories(rovat_dir());
    const std::string name = host_prefix() + "_77_1.rec";
    GetParam().make(rovat_dir() + "/" + name, encoded(good));
    Session s(state);
    test::KeyTrace trace(s.h);
    s.keys().enter();  // the message closes
    s.keys().enter().key('n').text("Zed").enter();  // the first menu, New, a name stored
    s.h.run();
    const test::Legend legend{.base = 0x07, .letters = {{'s', 0x00}}};
    const std::string why = GetParam().why;
    // The name and the reason are put into the picture and filled up with spaces to the 40 columns
    // inside the frame, so neither may be longer than 40 characters.
    EXPECT_TRUE(test::screen_shows(trace.frame(0), 7, 19, legend, R"(
        |║ A recovery file was not used:           ║{s:─}|
        |║ )" + name + std::string(40 - name.size(), ' ') + R"(║{s: }|
        |║ )" + why + std::string(40 - why.size(), ' ') + R"(║{s: }|
        |║ It was renamed to end in .bad           ║{s:─}|
        |║                                         ║{s: }|
        |║ Press ENTER^                             ║{s: }|
    )"));
    const std::vector<std::string> names = test::names_in(rovat_dir());
    // Looks for the one name and does not compare the whole list, because storing "Zed" gives the
    // session a recovery file of its own in the same directory.
    EXPECT_NE(std::find(names.begin(), names.end(), name + ".bad"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end());
    EXPECT_EQ(field_text(s.h.program.record, field::employee_name).substr(0, 4), "Zed ");
}

// Most rows write a single record without slots, which a reader accepts as such by its size. The
// last three are no regular files. Opening a fifo that has no writer would normally wait for one,
// so the start has to recognise it without getting stuck.
INSTANTIATE_TEST_SUITE_P(Table, DamagedRecoveryFile,
                         ::testing::Values(DamagedFileCase{"Empty",
                                                           [](const std::string& p, const std::vector<uint8_t>&) {
                                                               test::write_file(p, "");
                                                           },
                                                           "is empty"},
                                           DamagedFileCase{"CutAt7",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               write_bytes(p, b, 7);
                                                           },
                                                           "is cut short"},
                                           DamagedFileCase{"CutAt100",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               write_bytes(p, b, 100);
                                                           },
                                                           "is cut short"},
                                           DamagedFileCase{"CutAt1000",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               write_bytes(p, b, 1000);
                                                           },
                                                           "is cut short"},
                                           DamagedFileCase{"CutBeforeTheEnd",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               write_bytes(p, b, b.size() - 3);
                                                           },
                                                           "is cut short"},
                                           DamagedFileCase{"FlippedInTheHeader",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               write_flipped(p, b, 30);
                                                           },
                                                           "fails its checksum"},
                                           DamagedFileCase{"FlippedInTheRecord",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               // Counted from the end and not from the start,
                                                               // because the host name in the header is that of the
                                                               // machine running the test and its length shifts
                                                               // everything behind it.
                                                               write_flipped(p, b, b.size() - 900);
                                                           },
                                                           "fails its checksum"},
                                           DamagedFileCase{"AnotherVersion",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               std::vector<uint8_t> other = b;
                                                               other[8] = 9;
                                                               write_bytes(p, other, other.size());
                                                           },
                                                           "is of another version"},
                                           DamagedFileCase{"BothSlotsFlipped",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               // The same record stands in both slots with the same
                                                               // bit flipped, so there is no whole slot to fall
                                                               // back on and the file as a whole is refused.
                                                               std::vector<uint8_t> two(recovery_file_size, 0);
                                                               for (size_t at : {size_t{0}, recovery_slot_size}) {
                                                                   std::copy(b.begin(), b.end(),
                                                                             two.begin() + static_cast<long>(at));
                                                                   two[at + b.size() - 900] ^= 0x04;
                                                               }
                                                               write_bytes(p, two, two.size());
                                                           },
                                                           "fails its checksum"},
                                           DamagedFileCase{"TwoSlotsNeitherWritten",
                                                           [](const std::string& p, const std::vector<uint8_t>&) {
                                                               test::write_file(p,
                                                                                std::string(recovery_file_size, '\0'));
                                                           },
                                                           "is empty"},
                                           DamagedFileCase{"ADirectory",
                                                           [](const std::string& p, const std::vector<uint8_t>&) {
                                                               std::filesystem::create_directory(p);
                                                           },
                                                           "is not a regular file"},
                                           DamagedFileCase{"AFifo",
                                                           [](const std::string& p, const std::vector<uint8_t>&) {
                                                               ::mkfifo(p.c_str(), 0600);
                                                           },
                                                           "is not a regular file"},
                                           DamagedFileCase{"ASymlinkToAGoodFile",
                                                           [](const std::string& p, const std::vector<uint8_t>& b) {
                                                               // The target is a good file and its name does not
                                                               // end in .rec, so it is not taken up by itself. The
                                                               // link is refused for being one, whatever it leads
                                                               // to.
                                                               write_bytes(p + "-target", b, b.size());
                                                               std::filesystem::create_symlink(p + "-target", p);
                                                           },
                                                           "is not a regular file"}),
                         test::case_name);

// The recovery file remembers the hash of the report as it was opened, the one of 'A'. Now 'B' is
// on disk, so saving would wipe out someone else's work and Save has to ask; after N the file must
// still be that of 'B'.
TEST_F(NextStart, ARecoveredReportChangedOnDiskMeanwhileMakesSaveAsk) {
    leave_a_file(state, work);
    test::write_file(work.file("week51"), test::sample_report('B'));  // another program saved it
    Session second(state);
    test::KeyTrace trace(second.h);
    second.keys().key('r').escape().enter().key('s').enter();
    const size_t question = test::KeyTrace::next(second.h);
    second.keys().key('n');
    second.h.run();
    // The report's file is elsewhere than the working directory: named by its path.
    EXPECT_NE(trace.text(question, 23, 0, 80).find("~ was changed by another program. Replace it? (Y/N)"),
              std::string::npos)
        << trace.text(question, 23, 0, 80);
    EXPECT_EQ(test::read_file(work.file("week51")), test::sample_report('B')) << "replaced after N";
}

struct OpenAnywayCase {
    const char* name;
    char answer;
    bool opened;
};

class OpenInAnotherRovat : public NextStart, public ::testing::WithParamInterface<OpenAnywayCase> {};

// The other session is played by a second StateDirectory in this process, which holds the lock on
// the report while the run goes on. The process number in the question is therefore the test's
// own.
TEST_P(OpenInAnotherRovat, OpenOldAsksFirst) {
    Session s(state);
    test::write_file(s.h.dir.file("week51"), test::sample_report('A'));
    // Another session of this host has week51 open.
    os::StateDirectory other;
    ASSERT_TRUE(other.open(rovat_dir().c_str(), host_prefix().c_str()));
    // The lock goes by the identity of the file and not by its name, so the same report reached by
    // another path would be recognised too.
    os::FileId id{};
    ASSERT_TRUE(os::file_id(s.h.dir.file("week51").c_str(), id));
    uint32_t holder = 0;
    ASSERT_TRUE(other.lock_report(id, holder));
    test::KeyTrace trace(s.h);
    open_week51(s.keys());
    const size_t question = test::KeyTrace::next(s.h);
    s.keys().key(GetParam().answer);
    s.h.run();
    const std::string expected =
        "week51 is open in another rovat (process " + std::to_string(getpid()) + "). Open it anyway? (Y/N)";
    EXPECT_NE(trace.text(question, 23, 0, 80).find(expected), std::string::npos) << trace.text(question, 23, 0, 80);
    // After N no report has been opened and the record still has its initial zero bytes; a new
    // report would show spaces here. After Y the name is that of the file.
    EXPECT_EQ(field_text(s.h.program.record, field::employee_name),
              GetParam().opened ? test::sample_report('A').substr(0, 25) : std::string(25, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Table, OpenInAnotherRovat,
                         ::testing::Values(OpenAnywayCase{"Yes", 'y', true}, OpenAnywayCase{"No", 'n', false}),
                         test::case_name);

}  // namespace
}  // namespace rovat
