// Report files: the record's exact image, in the current directory.
#pragma once

#include "report/record.h"

namespace rovat {

// False, with the record unchanged, unless name is a regular file of exactly
// the record's size that gives all of it.
bool read_report_file(ReportRecord& record, const char* name);
// False when the file could not be written whole (an existing file survives).
bool write_report_file(const ReportRecord& record, const char* name);

}  // namespace rovat
