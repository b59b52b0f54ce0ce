#include "app/report_file.h"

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
}  // namespace

bool read_report_file(int directory, ReportRecord& record, const char* name) {
    // Read-only: a read-only report can be opened, and reading needs no more.
    // Only a regular file that gives its whole record replaces the one in
    // memory: not one that shrank since it was listed, nor a FIFO.
    uint8_t image[report_record_size];
    if (os::read_file_image(directory, name, image, sizeof image).failure != os::ImageFailure::none) return false;
    load_report_image(record, image, sizeof image);
    return true;
}

bool write_report_file(int directory, const ReportRecord& record, const char* name) {
    return os::save_file_atomically(directory, name, record.bytes, sizeof record.bytes);
}

bool is_report_file(const os::DirectoryEntry& entry) {
    if (entry.size != report_record_size) return false;
    const char* dot = std::strchr(entry.name, '.');
    if (dot == nullptr) return true;
    const char* extension = dot + 1;
    return !equal_ignoring_case(extension, "EXE") && !equal_ignoring_case(extension, "COM") &&
           !equal_ignoring_case(extension, "BAT");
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
