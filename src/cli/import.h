// Reports back from the JSON that --export=json writes: one report file per
// object, in the working directory, named by its file member.
#pragma once
#include <string>

#include "report/record.h"

namespace rovat::cli {

namespace json {
struct Value;
}

// The record one object of the export stands for: its values taken as the
// field editor would store them, into a cleared record. False, with the
// first member that fails ("hotel[3]") and why, for anything else.
bool record_from_json(const json::Value& report, ReportRecord& record, std::string& member, std::string& reason);

// source is a file name, or "-" for standard input. A report whose values
// the field editor would not have stored, or whose name is not one open-Old
// lists in this directory, is refused with one line naming it, the member
// and the reason; an existing file is left alone unless it holds the same
// bytes, or replace is set (then it is saved over as Save does). Returns
// the exit status: 1 when anything was refused or left alone, else 0.
int import_reports(const char* source, bool replace);

}  // namespace rovat::cli
