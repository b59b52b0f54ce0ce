// Where Print's byte stream goes, from the ROVAT_PRINTER setting:
// unset or empty, the file rovat.prn in the current directory (replaced; a
// symbolic link there is a failure, never followed); "|command", the
// command's standard input (through /bin/sh -c; a non-zero exit status, or
// bytes of the stream it left unread, is a failure); a name ending in .pdf or .png, the virtual
// printer: rovat-render - NAME with the stream on its standard input, the
// renderer named by ROVAT_RENDER, else the one beside the running
// executable, else rovat-render on PATH (it must exit 0 and leave a newly
// written, non-empty file NAME);
// "lp:QUEUE", the page rendered to PDF as for a .pdf name and submitted with
// lp -d QUEUE -t TITLE; "lp-raw:QUEUE", the printer's own bytes through
// lp -d QUEUE -o raw (an empty QUEUE is lp's default destination; lp's exit
// status decides); anything else, a file or device path. A command, the
// renderer or lp not finished finish_limit_ms after its input was closed
// (or taking in nothing for as long) is a failure, left to finish on its
// own; so is one running when a signal that ends the program arrives.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rovat::os {

inline constexpr int printer_finish_limit_ms = 30000;

// job_title names a print queue's job; null or empty, "rovat report".
bool send_to_printer_port(const char* setting, const uint8_t* bytes, size_t count, const char* job_title = nullptr,
                          int finish_limit_ms = printer_finish_limit_ms);

}  // namespace rovat::os
