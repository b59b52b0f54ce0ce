// Totals of many reports by period of their week-ending date, summed
// exactly from the totals the program computes for each report.
#pragma once
#include <cstdint>

namespace rovat::cli {

enum class SummaryPeriod : uint8_t { month, quarter, year, week };
// An aligned table within 132 columns, or the same numbers as CSV or JSON.
enum class SummaryFormat : uint8_t { table, csv, json };

// The named reports, or with count 0 the working directory's as the export
// takes them. A file that is not a report is named on standard error and
// left out; a report without a valid week-ending date is named there too
// and summed in the row "undated". Returns the exit status: 1 when a file
// was left out or the output could not be written, else 0.
int summarise_reports(SummaryPeriod period, SummaryFormat format, const char* const* names, int count);

}  // namespace rovat::cli
