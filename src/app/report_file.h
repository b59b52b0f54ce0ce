// Report files: the record's exact image, in the current directory.
#pragma once

#include "report/record.h"

namespace rovat {

// False when the file cannot be opened (the record is then unchanged).
bool read_report_file(ReportRecord& record, const char* name);
// False when the file could not be written whole (an existing file survives).
bool write_report_file(const ReportRecord& record, const char* name);

}  // namespace rovat
