#include "platform/terminal_mouse.h"

#include "core/video_buffer.h"

namespace rovat::term {
namespace {

constexpr int motion_bit = 32, wheel_bit = 64, extra_buttons_bit = 128;
constexpr int modifier_bits = 4 | 8 | 16;  // Shift, Meta, Control: a click is a click

// The button code of either format; released for SGR's final 'm'.
MouseAction action_of(int code, bool released) {
    if ((code & (motion_bit | extra_buttons_bit)) != 0) return MouseAction::other;
    code &= ~modifier_bits;
    if ((code & wheel_bit) != 0) {
        if (code == wheel_bit) return MouseAction::wheel_up;
        if (code == wheel_bit + 1) return MouseAction::wheel_down;
        return MouseAction::other;  // sideways
    }
    if (code == 3) return MouseAction::release;  // X10 names no button
    if (code != 0) return MouseAction::other;
    return released ? MouseAction::release : MouseAction::press;
}

// ESC [ < b ; x ; y M|m with 1-based x and y.
int parse_sgr(const uint8_t* bytes, size_t count, MouseReport& report) {
    constexpr size_t longest = 3 + 3 * 5 + 2 + 1;  // five digits a number
    int numbers[3] = {0, 0, 0};
    int index = 0, digits = 0;
    for (size_t i = 3; i < count; ++i) {
        const uint8_t c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 5) return -1;
            numbers[index] = numbers[index] * 10 + (c - '0');
            continue;
        }
        if (digits == 0) return -1;
        if (c == ';' && index < 2) {
            ++index;
            digits = 0;
            continue;
        }
        if ((c != 'M' && c != 'm') || index != 2) return -1;
        report = MouseReport{action_of(numbers[0], c == 'm'), numbers[2] - 1, numbers[1] - 1};
        return static_cast<int>(i + 1);
    }
    return count < longest ? 0 : -1;
}

}  // namespace

int parse_mouse_report(const uint8_t* bytes, size_t count, MouseReport& report) {
    const uint8_t introducer[2] = {0x1B, '['};
    for (size_t i = 0; i < 3; ++i) {
        if (i >= count) return 0;
        if (i < 2 && bytes[i] != introducer[i]) return -1;
    }
    if (bytes[2] == '<') return parse_sgr(bytes, count, report);
    if (bytes[2] != 'M') return -1;
    if (count < 6) return 0;
    // A position beyond 223 has no byte of its own: such a report is at no cell.
    const int code = bytes[3] - 32, column = bytes[4] - 33, line = bytes[5] - 33;
    report = MouseReport{code < 0 ? MouseAction::other : action_of(code, false), line, column};
    return 6;
}

bool to_mouse_event(const MouseReport& report, int first_row, int64_t time_ms, MouseEvent& event) {
    const int row = report.line + first_row;
    if (row < 0 || row >= screen_rows || report.column < 0 || report.column >= screen_columns) return false;
    event = MouseEvent{report.action, static_cast<uint8_t>(row), static_cast<uint8_t>(report.column), time_ms};
    return true;
}

}  // namespace rovat::term
