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

constexpr size_t longest_sgr = 3 + 3 * 5 + 2 + 1;  // five digits a number

}  // namespace

int SgrReader::take(uint8_t byte, size_t position, MouseReport& report) {
    if (byte >= '0' && byte <= '9') {
        if (++digits_ > 5) return -1;
        numbers_[index_] = numbers_[index_] * 10 + (byte - '0');
        // Past the longest report nothing can complete it.
        return position + 1 < longest_sgr ? 0 : -1;
    }
    if (digits_ == 0) return -1;
    if (byte == ';' && index_ < 2) {
        ++index_;
        digits_ = 0;
        return position + 1 < longest_sgr ? 0 : -1;
    }
    if ((byte != 'M' && byte != 'm') || index_ != 2) return -1;
    report = MouseReport{action_of(numbers_[0], byte == 'm'), numbers_[2] - 1, numbers_[1] - 1};
    return static_cast<int>(position + 1);
}

namespace {

// ESC [ < b ; x ; y M|m with 1-based x and y.
int parse_sgr(const uint8_t* bytes, size_t count, MouseReport& report) {
    SgrReader reader;
    for (size_t i = 3; i < count; ++i)
        if (const int taken = reader.take(bytes[i], i, report); taken != 0) return taken;
    return count < longest_sgr ? 0 : -1;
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
