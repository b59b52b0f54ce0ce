// The printed report: one 132-column ruled page for either printer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rovat {

struct Program;

inline constexpr int print_template_rows = 61;
inline constexpr int print_columns = 132;
// A print line: 132 characters, LF, CR.
inline constexpr int print_line_size = print_columns + 2;
// The longer of the two streams, the LaserJet's: CR LF, the start and title
// sequences, the 82-byte title line, the body font, 70 lines, the reset.
inline constexpr size_t print_stream_capacity = 2 + 31 + 17 + 82 + 21 + 70 * print_line_size + 2;

// The whole stream for the record, totals, name and printer type in memory
// (without the alignment prompt); returns the byte count.
size_t build_print_stream(const Program& program, uint8_t* out, size_t capacity);
void print_report(Program& program);
// rovat.nam from the start-up directory, read only; blanks when it cannot be read.
void read_report_name(Program& program);
// Row 0 to 60 of the form as stored, 132 code page 437 bytes.
const uint8_t* print_template_row(int row);

}  // namespace rovat
