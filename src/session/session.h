// A run of the program: start-up, the first menu, the page cycle, exit.
#pragma once

#include "app/program.h"

namespace rovat {

// A report read before the program starts, and the name it was read by.
struct OpenedReport {
    const ReportRecord& record;
    const char* name;
    os::FileStatus status;  // of the file read
};

// The whole program on the given platform and printer port; returns the
// exit status. With a report it begins as after an Open of it.
int run_application(Platform& platform, PrinterPort& printer, const OpenedReport* opened = nullptr);
// The same on a Program the caller owns (tests look at it afterwards).
int run_program(Program& program);

}  // namespace rovat
