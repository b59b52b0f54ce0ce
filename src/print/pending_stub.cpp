// Temporary definitions until printing lands; remove when replaced.
#include "app/program.h"
#include "print/print_report.h"
#include "print/printer.h"

namespace rovat {
size_t build_print_stream(const Program&, uint8_t*, size_t) { return 0; }
void print_report(Program&) {}
void choose_printer(Program&) {}
}  // namespace rovat
