// Where Print's byte stream goes, from the ROVAT_PRINTER setting:
// unset or empty, the file rovat.prn in the directory given (replaced; a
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
// status decides); anything else, a file or device path.
// A device or FIFO that takes no byte for the time limit is not ready. A
// command or the renderer not finished the time limit after its input was
// closed (or taking in nothing for as long) is a failure, left to finish on
// its own; lp is ended with its process group instead, so that a job given
// up on is never printed later. The same holds when a signal that ends the
// program arrives during the print. Relative names are looked up from the
// directory handle given (see files.h), and a command or the renderer runs there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace rovat {

// A printer byte stream handed over a piece at a time, so that a job of
// many reports never needs to be whole in memory.
class PrintSource {
public:
    // The next piece, valid until the next call; 0 once the stream has ended.
    virtual size_t next(const uint8_t*& piece) = 0;

protected:
    PrintSource() = default;
    ~PrintSource() = default;
    PrintSource(const PrintSource&) = default;
    PrintSource& operator=(const PrintSource&) = default;
};

// A stream that is whole in memory, as one piece.
class WholeStream final : public PrintSource {
public:
    WholeStream(const uint8_t* bytes, size_t count) : bytes_(bytes), count_(count) {}
    size_t next(const uint8_t*& piece) override {
        piece = bytes_;
        const size_t count = count_;
        count_ = 0;
        return count;
    }

private:
    const uint8_t* bytes_;
    size_t count_;
};

inline constexpr size_t print_message_size = 256;

// Whether the job printed, and the print system's own line about it: lp's
// request id, or why lp refused the job; empty for the other ports, and
// when lp said nothing.
struct PrintOutcome {
    bool printed = false;
    char message[print_message_size] = {};
};

// The printer port, apart from the display and the keyboard.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Sends one job; job_title (null when the report has no file name)
    // names it on a print queue; a port that names a file is looked up from
    // directory, the working directory's handle.
    virtual PrintOutcome print(int directory, PrintSource& stream, const char* job_title) = 0;
};

namespace os {

inline constexpr int printer_finish_limit_ms = 30000;

// How a print waits: its time limit, and what to do when a signal that
// does not end the program (a resize) wakes the wait.
struct PortWait {
    int limit_ms = printer_finish_limit_ms;
    void (*woken)(void* context) = nullptr;
    void* context = nullptr;
};

// job_title names a print queue's job; null or empty, "rovat report".
PrintOutcome send_to_printer_port(int directory, const char* setting, PrintSource& stream, const char* job_title,
                                  const PortWait& wait = {});
bool send_to_printer_port(int directory, const char* setting, const uint8_t* bytes, size_t count,
                          const char* job_title = nullptr, int finish_limit_ms = printer_finish_limit_ms);

}  // namespace os
}  // namespace rovat
