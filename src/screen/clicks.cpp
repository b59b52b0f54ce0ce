/*
 * Turns raw mouse events into gestures, one event at a time. A press is stored, a release on the
 * same cell completes a click, and a click is kept so that the next can pair with it. Wheel events
 * leave this state alone.
 */
#include "screen/clicks.h"

namespace rovat {

namespace {
bool same_cell(const MouseEvent& a, const MouseEvent& b) { return a.row == b.row && a.column == b.column; }
}  // namespace

Gesture ClickTracker::feed(const MouseEvent& event) {
    switch (event.action) {
        case MouseAction::press:
            pressed_ = true;
            press_ = event;
            return Gesture::none;
        case MouseAction::release: {
            const bool click = pressed_ && same_cell(press_, event);
            pressed_ = false;
            if (!click) {
                // A drag to another cell also ends a pending pair.
                clicked_ = false;
                return Gesture::none;
            }
            // Two clicks make one double click; a third starts afresh.
            if (clicked_ && same_cell(click_, event) && event.time_ms - click_.time_ms <= double_click_ms) {
                clicked_ = false;
                return Gesture::double_click;
            }
            // Releases at 1000, 1401 and 1700 ms on one cell give click, click, double click.
            clicked_ = true;
            click_ = event;
            return Gesture::click;
        }
        case MouseAction::wheel_up: return Gesture::wheel_up;
        case MouseAction::wheel_down: return Gesture::wheel_down;
        case MouseAction::other: break;
    }
    return Gesture::none;
}

}  // namespace rovat
