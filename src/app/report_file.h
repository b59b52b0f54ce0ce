// Report files: the record's exact image, named from a directory handle.
#pragma once

#include <cstddef>

#include "platform/files.h"
#include "report/record.h"

namespace rovat {

// False, with the record unchanged, unless name is a regular file of exactly
// the record's size that gives all of it.
bool read_report_file(int directory, ReportRecord& record, const char* name);
// False when the file could not be written whole (an existing file survives).
bool write_report_file(int directory, const ReportRecord& record, const char* name);

// A report file: exactly the record's size, and no program extension.
bool is_report_file(const os::DirectoryEntry& entry);

struct Program;
// The name Save with an empty line writes, as the file system spells it: the
// name opened, else the one Save's default shows (empty when there is none);
// false when it does not fit in size.
bool default_report_name(const Program& program, char* name, size_t size);

}  // namespace rovat
