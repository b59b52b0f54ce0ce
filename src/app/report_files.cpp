#include "app/report_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "core/ascii.h"
#include "platform/files.h"

namespace rovat {

namespace {
bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    return *a == *b;
}

constexpr char copy_suffix[] = ".save";
constexpr size_t copy_suffix_length = sizeof copy_suffix - 1;

bool ends_as_copy(const char* name, size_t length) {
    return length > copy_suffix_length &&
           std::memcmp(name + length - copy_suffix_length, copy_suffix, copy_suffix_length) == 0;
}
}  // namespace

namespace {
// The record from what read gives (a function of the buffer it fills).
template <class Read>
os::ImageRead read_report_with(Read read, ReportRecord& record) {
    // Read-only: a read-only report can be opened, and reading needs no more.
    // Only a regular file that gives its whole record replaces the one in
    // memory: not one that shrank since it was listed, nor a FIFO.
    uint8_t image[report_record_size + 1];  // a byte more, for os::ImageReader
    const os::ImageRead result = read(image);
    if (result.failure == os::ImageFailure::none) load_report_image(record, image, report_record_size);
    return result;
}
}  // namespace

os::ImageRead read_report(int directory, const char* name, ReportRecord& record) {
    return read_report_with(
        [&](uint8_t* image) { return os::read_file_image(directory, name, image, report_record_size); }, record);
}

os::ImageRead read_report_contents(os::ImageReader& reader, int directory, const char* name, ReportRecord& record) {
    return read_report_with([&](uint8_t* image) { return reader.read(directory, name, image, report_record_size); },
                            record);
}

bool read_report_file(int directory, ReportRecord& record, const char* name, FileIdentity* identity) {
    const os::ImageRead read = read_report(directory, name, record);
    if (read.failure != os::ImageFailure::none) return false;
    if (identity != nullptr) *identity = file_identity(read.status, record.bytes, sizeof record.bytes);
    return true;
}

bool write_report_file(int directory, const ReportRecord& record, const char* name, FileIdentity* identity) {
    os::FileStatus written;
    if (!os::save_file_atomically(directory, name, record.bytes, sizeof record.bytes, &written)) return false;
    if (identity != nullptr) *identity = file_identity(written, record.bytes, sizeof record.bytes);
    return true;
}

namespace {
// The working directory's path as it is now: from its handle, which follows
// a rename, else as recorded, else (before start-up has taken its handles,
// for a report named on the command line) the current directory.
bool working_path(const AppState& state, char* out, size_t size) {
    if (os::directory_handle_path(working_directory_handle(state), out, size)) return true;
    std::snprintf(out, size, "%s", working_directory_path(state));
    return out[0] == '/' || os::current_directory(out, size);
}
}  // namespace

void absolute_report_path(const AppState& state, const char* name, char* path, size_t size) {
    char current[PATH_MAX];
    if (name[0] != '/' && working_path(state, current, sizeof current)) {
        const int n = std::snprintf(path, size, "%s/%s", std::strcmp(current, "/") == 0 ? "" : current, name);
        if (n >= 0 && static_cast<size_t>(n) < size) return;
    }
    std::snprintf(path, size, "%s", name);
}

void adopt_report_file(Program& program, const char* path, const FileIdentity& identity) {
    std::snprintf(program.report_path, sizeof program.report_path, "%s", path);
    program.report_identity = identity;
}

ReplaceQuestion replace_question(const Program& program, const char* path) {
    os::FileStatus now;
    // Only a file that Save could replace is asked about: a directory or a
    // FIFO under the name makes the save fail.
    const int directory = working_directory_handle(program.state);
    if (!os::file_status(directory, path, now) || !now.regular) return ReplaceQuestion::none;
    const FileIdentity& own = program.report_identity;
    const bool own_name = own.known && std::strcmp(path, program.report_path) == 0;
    if (!own_name && !same_file(own, now)) return ReplaceQuestion::exists;
    // The bytes decide even when size and time agree: a writer may have put
    // the modification time back. A touch leaves the bytes, and asks nothing.
    uint8_t image[report_record_size];
    const bool readable = os::read_file_image(directory, path, image, sizeof image).failure == os::ImageFailure::none;
    return readable && same_bytes(own, image, sizeof image) ? ReplaceQuestion::none : ReplaceQuestion::changed;
}

bool is_report_name(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return true;
    const char* extension = dot + 1;
    return !equal_ignoring_case(extension, "EXE") && !equal_ignoring_case(extension, "COM") &&
           !equal_ignoring_case(extension, "BAT");
}

static bool is_report_file(const os::DirectoryEntry& entry) {
    return entry.size == report_record_size && is_report_name(entry.name);
}

static bool is_emergency_copy_name(const char* name) {
    const size_t length = std::strlen(name);
    if (ends_as_copy(name, length)) return true;
    // ".save." and a number 1 to 99 without leading zeros.
    size_t digits = 0;
    while (digits < length && digits < 3 && name[length - 1 - digits] >= '0' && name[length - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 2 || name[length - digits] == '0') return false;
    const size_t before = length - digits;
    return before > copy_suffix_length + 1 && name[before - 1] == '.' && ends_as_copy(name, before - 1);
}

bool list_report_files(int directory, os::NameList& list) {
    return os::search_directory(directory, is_report_file, list);
}

bool list_report_names(int directory, os::NameList& list) {
    return os::search_directory_names(
        directory,
        [](const os::DirectoryEntry& entry) {
            return is_report_name(entry.name) && !is_emergency_copy_name(entry.name);
        },
        list);
}

bool refused_report_file(int directory, const char* name, const os::ImageRead& failure) {
    switch (failure.failure) {
        case os::ImageFailure::none: return false;
        case os::ImageFailure::read_error: return true;  // a file of the right size that could not be read
        case os::ImageFailure::directory:
        case os::ImageFailure::not_regular:
        case os::ImageFailure::wrong_size: return false;
        case os::ImageFailure::cannot_open: break;
    }
    // Not opened: a report file only if the directory holds a regular file
    // of the record's size under the name, which only a stat can tell.
    os::DirectoryEntry entry{0, name};
    return failure.error != ENOENT && os::regular_file_size(directory, name, entry.size) && is_report_file(entry);
}

bool default_report_name(const Program& program, char* name, size_t size) {
    if (program.opened_file_name[0] != '\0') {
        const size_t length = std::strlen(program.opened_file_name);
        if (length >= size) return false;
        std::memcpy(name, program.opened_file_name, length + 1);
        return true;
    }
    int length = report_file_name_size;
    while (length > 0 && program.report_file_name[length - 1] == ' ') --length;
    return os::native_from_cp437(reinterpret_cast<const uint8_t*>(program.report_file_name), length, name, size);
}

}  // namespace rovat
