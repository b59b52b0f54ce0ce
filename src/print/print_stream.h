// The printed report: one 132-column ruled page for either printer, built
// from the record, its totals, the name and the printer type alone.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/config_record.h"
#include "report/record.h"

namespace rovat {

inline constexpr int print_template_rows = 61;
inline constexpr int print_columns = 132;
// A print line: 132 characters, LF, CR.
inline constexpr int print_line_size = print_columns + 2;
// The longer of the two streams, the LaserJet's: CR LF, the start and title
// sequences, the 82-byte title line, the body font, 70 lines, the reset.
inline constexpr size_t print_stream_capacity = 2 + 31 + 17 + 82 + 21 + 70 * print_line_size + 2;
// How much of the name (rovat.nam's first bytes) the title line prints.
inline constexpr int printed_name_width = 30;

// What the page shows: the values, their totals, the name at the top and
// the printer that prints it.
struct PrintedReport {
    const ReportRecord& record;
    const ReportTotals& totals;
    const uint8_t* name;  // printed_name_width bytes
    PrinterType printer;
};

// The whole stream in memory (without the alignment prompt); returns the byte count.
size_t build_print_stream(const PrintedReport& report, uint8_t* out, size_t capacity);
// Row 0 to 60 of the form as stored, 132 code page 437 bytes.
const uint8_t* print_template_row(int row);

}  // namespace rovat
