// Print from the command line: the reports' printer streams, one after the
// other, as one job to the port Print uses, with no screen and no terminal.
#pragma once
#include <cstdint>

namespace rovat::cli {

// The printer type of rovat.cfg, or the one given.
enum class PrinterChoice : uint8_t { from_config, epson, laserjet };

// Returns the exit status: 1 when a file was left out (named on standard
// error) or the port failed, else 0.
int print_reports(PrinterChoice printer, const char* const* names, int count);

}  // namespace rovat::cli
