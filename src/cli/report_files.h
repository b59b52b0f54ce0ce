// Report files named on the command line: read whole, or refused with one
// line on standard error that names the file and the reason.
#pragma once

#include "platform/files.h"
#include "report/record.h"

namespace rovat::cli {

// True when name is a regular file of exactly 1681 bytes, read into record;
// otherwise the record is unchanged and "rovat: NAME: reason" is written.
// status, when given, then tells the file read.
bool load_report_file(const char* name, ReportRecord& record, os::FileStatus* status = nullptr);

// "rovat: " and the name, its control characters shown as '?'.
void write_error_start(const char* name);

}  // namespace rovat::cli
