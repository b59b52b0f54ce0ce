// The one interface between the program logic and the machine it runs on:
// a text display, a keyboard and a mouse, a bell and a printer port. The terminal
// (ncursesw) and the headless test platform implement it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/video_buffer.h"

namespace rovat {

// A key as the PC BIOS reports it: character code (0 for extended keys) and scan code.
struct Key {
    uint8_t character;
    uint8_t scan;
};

// The character codes of the control keys the program acts on.
namespace key_char {
inline constexpr uint8_t extended = 0, backspace = 8, tab = 9, enter = 13, escape = 27;
}  // namespace key_char

namespace scan {
inline constexpr uint8_t escape = 1, backspace = 14, tab = 15, enter = 28;
inline constexpr uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67, f10 = 68;
inline constexpr uint8_t home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79, down = 80, page_down = 81,
                         insert = 82, del = 83;
// An extended key the program has no use for (other function keys, Alt-letters, a character
// that code page 437 cannot hold).
inline constexpr uint8_t unused = 0xFF;
}  // namespace scan

inline constexpr Key enter_key{key_char::enter, scan::enter}, escape_key{key_char::escape, scan::escape};
inline constexpr Key tab_key{key_char::tab, scan::tab}, backspace_key{key_char::backspace, scan::backspace};

// The left button pressed or released, the wheel turned a step, or anything
// else the mouse reports (other buttons, motion), which the program ignores.
enum class MouseAction : uint8_t { press, release, wheel_up, wheel_down, other };

// A mouse report at a cell of the 80 x 25 screen, stamped with a monotonic
// time in milliseconds; the program makes clicks and double clicks of them.
struct MouseEvent {
    MouseAction action;
    uint8_t row;
    uint8_t column;
    int64_t time_ms;
};

// What the keyboard or the mouse hands over: a key, or a mouse event.
struct Input {
    Input() = default;
    Input(Key k) : key(k) {}  // NOLINT: every key is an input
    Input(MouseEvent m) : is_mouse(true), mouse(m) {}  // NOLINT: so is every mouse event
    Key key{};
    bool is_mouse = false;
    MouseEvent mouse{};
};

// Why the program ends at once. Hang-up, termination and a lost terminal
// are the ends that would lose what was typed since the last Save.
enum class EndCause : uint8_t { interrupt, hangup, terminate, input_lost, script_ended };

// Thrown out of read_input (or a print that waits) when the program must end at
// once without its exit sequence: a signal from outside, a terminal that has
// gone away, a test script that has run out. run_application catches it and
// returns the status.
struct ProgramEnd {
    int status;
    EndCause cause;
};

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
    // Sends one whole printer byte stream to the printer port; false when the
    // port cannot be opened or a write fails. job_title (null when the report
    // has no file name) names the job on a print queue.
    virtual bool print(const uint8_t* bytes, size_t count, const char* job_title) = 0;
    // The program's last screen, left visible after the display is given back.
    virtual void finish(const VideoBuffer& video, int cursor_row, int cursor_col) = 0;
};

}  // namespace rovat
