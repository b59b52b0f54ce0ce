/*
 * Gathers the working directory's report files in one directory visit, whose callback drops
 * emergency copies by the shape of their names alone, then sorts what is left.
 */
#include "cli/directory_reports.h"

#include <algorithm>
#include <cstring>

#include "app/report_file.h"
#include "platform/files.h"

namespace rovat::cli {

namespace {

constexpr char copy_suffix[] = ".save";
constexpr size_t copy_suffix_length = sizeof copy_suffix - 1;

bool ends_as_copy(const char* name, size_t length) {
    // Strictly longer, so a bare ".save" with no name before it is no copy; the test also keeps
    // the subtraction from wrapping.
    return length > copy_suffix_length &&
           std::memcmp(name + length - copy_suffix_length, copy_suffix, copy_suffix_length) == 0;
}

void collect_report(const os::DirectoryEntry& entry, void* context) {
    if (is_report_file(entry) && !is_emergency_copy_name(entry.name))
        static_cast<std::vector<std::string>*>(context)->emplace_back(entry.name);
}

}  // namespace

bool is_emergency_copy_name(const char* name) {
    const size_t length = std::strlen(name);
    if (ends_as_copy(name, length)) return true;
    // ".save." and a number 1 to 99 without leading zeros.
    size_t digits = 0;
    // Counting stops at a third digit, enough to turn down "a.save.100" below.
    while (digits < length && digits < 3 && name[length - 1 - digits] >= '0' && name[length - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 2 || name[length - digits] == '0') return false;
    const size_t before = length - digits;
    // For "a.save.7", before is 7: name[6] is the dot and the first six bytes, "a.save", must end
    // as a copy.
    return before > copy_suffix_length + 1 && name[before - 1] == '.' && ends_as_copy(name, before - 1);
}

bool list_directory_reports(std::vector<std::string>& names) {
    // The callback casts its context back to this vector type, so the two must change together.
    if (!os::visit_directory(os::current_directory_handle, nullptr, collect_report, &names)) return false;
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace rovat::cli
