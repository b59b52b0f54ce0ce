// The Print menu: Print with its alignment prompt and message box, and the
// printer Setup dialog.
#pragma once

#include "print/print_stream.h"

namespace rovat {

struct Program;

// What Print prints of the program: its record, totals, name and printer.
PrintedReport printed_report(const Program& program);
// The alignment prompt, then the page to the printer port; "Printer Not
// Ready" when the port fails.
void print_report(Program& program);
// The Setup dialog: the choice is stored in rovat.cfg at once.
void choose_printer(Program& program);

}  // namespace rovat
