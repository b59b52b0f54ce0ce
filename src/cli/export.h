// Reports as CSV or JSON on standard output, without the screen: every value
// written exactly from its digit string, the totals as the program computes
// them, the text converted from code page 437 to UTF-8.
#pragma once
#include <cstdint>

namespace rovat::cli {

// csv_lines: one row per report, day and expense line with an amount.
enum class ExportFormat : uint8_t { csv, json, csv_lines };

// The named reports in the order given, or with count 0 every report file of
// the current directory as Open lists them. A file that is not a report is
// named on standard error and left out. Returns the exit status: 1 when a
// file was left out or the output could not be written whole, else 0.
int export_reports(ExportFormat format, const char* const* names, int count);

}  // namespace rovat::cli
