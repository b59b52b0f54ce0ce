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
// A report named on the command line, or (listed) one of the names that
// list_report_names gave for the current directory: true when it is read
// into record. A refusal is written as above and sets refused, except for
// a listed name that is no report file after all, which is left out
// without a word.
bool take_report(const char* name, bool listed, ReportRecord& record, bool& refused, os::ImageReader& reader);
// Every report of the current directory, as list_report_names gives them;
// false, after a message, when the directory cannot be read.
bool list_directory_reports(os::NameList& names);

// "rovat: " and the name, its control characters shown as '?'.
void write_error_start(const char* name);

}  // namespace rovat::cli
