// The input the program acts on, shared by every layer: keys as the PC BIOS
// reports them, mouse events, and why a run ends at once.
#pragma once
#include <cstdint>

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

}  // namespace rovat
