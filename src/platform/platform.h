// The interface between the program logic and the machine it runs on: a
// text display, a keyboard and a mouse, and a bell (the printer port has an
// interface of its own, platform/printer_port.h). The terminal (terminfo)
// and the headless test platform implement it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/input.h"
#include "core/video_buffer.h"

namespace rovat {

class Platform {
public:
    virtual ~Platform() = default;
    // Shows the buffer and the cursor; called before every blocking read and every bell.
    virtual void present(const VideoBuffer& video, int cursor_row, int cursor_col) = 0;
    // Blocks until a key or a mouse event arrives; throws ProgramEnd when there will be none.
    virtual Input read_input() = 0;
    // The same, giving up after timeout_ms without input: false then. Only
    // for a wait that must end (a half-typed entry still to be kept).
    virtual bool read_input_within(int timeout_ms, Input& input) {
        static_cast<void>(timeout_ms);
        input = read_input();
        return true;
    }
    virtual void bell() = 0;
    // The monochrome adapter ("video mode 7"): a display without colours.
    virtual bool monochrome() const = 0;
    // The directory of the run's recovery file: null for a platform that
    // keeps none, an empty string when none can be named (the run then says
    // at its end that it kept none).
    virtual const char* recovery_directory() { return nullptr; }
    // The program's last screen, left visible after the display is given back.
    virtual void finish(const VideoBuffer& video, int cursor_row, int cursor_col) = 0;
};

}  // namespace rovat
