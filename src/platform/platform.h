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
    virtual void bell() = 0;
    // The monochrome adapter ("video mode 7"): a display without colours.
    virtual bool monochrome() const = 0;
    // The program's last screen, left visible after the display is given back.
    virtual void finish(const VideoBuffer& video, int cursor_row, int cursor_col) = 0;
};

}  // namespace rovat
