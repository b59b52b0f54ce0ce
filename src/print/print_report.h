// The printed report: one 132-column ruled page for either printer.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rovat {

struct Program;

// The whole stream for the record, totals, name and printer type in memory
// (without the alignment prompt); returns the byte count.
size_t build_print_stream(const Program& program, uint8_t* out, size_t capacity);
void print_report(Program& program);

}  // namespace rovat
