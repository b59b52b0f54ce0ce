// Printer selection and the fixed control sequences of both printers.
#pragma once

namespace rovat {

struct Program;

void choose_printer(Program& program);

}  // namespace rovat
