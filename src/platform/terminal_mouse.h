// Terminal mouse reports to the program's mouse events. The terminal is
// asked for the SGR format (ESC [ < b ; x ; y M or m), which says which
// button a release belongs to and has no column limit; the older X10 format
// (ESC [ M b x y, each byte offset by 32) is read too, for terminals that
// know no other. Pure, so tested without a terminal.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace rovat::term {

// Mode 1000 reports presses and releases, 1006 asks for the SGR format.
inline constexpr char mouse_on[] = "\033[?1000h\033[?1006h";
inline constexpr char mouse_off[] = "\033[?1006l\033[?1000l";

// A report at a cell of the terminal, lines and columns from 0.
struct MouseReport {
    MouseAction action;
    int line;
    int column;
};

// Reads the report at the start of bytes (which begin with ESC): the number
// of bytes it takes, 0 when the bytes so far could still become one, -1
// when they are no mouse report.
int parse_mouse_report(const uint8_t* bytes, size_t count, MouseReport& report);

// An SGR report read a byte at a time, each byte once, as
// parse_mouse_report reads it whole: take the bytes after ESC [ < in order.
class SgrReader {
public:
    // The byte at position (from the report's start, so 3 for the first):
    // what parse_mouse_report gives for the bytes up to and with it.
    int take(uint8_t byte, size_t position, MouseReport& report);

private:
    int numbers_[3] = {0, 0, 0};
    int index_ = 0;
    int digits_ = 0;
};

// The report as an event at a cell of the 80 x 25 screen, whose row
// first_row shows on the terminal's line 0; false outside the screen.
bool to_mouse_event(const MouseReport& report, int first_row, int64_t time_ms, MouseEvent& event);

}  // namespace rovat::term
