// Clicks made of the platform's mouse events: a left press and release on
// the same cell is a click, a second click on that cell soon after is a
// double click. The timing is the program's own, from the events' stamps.
#pragma once
#include <cstdint>

#include "core/input.h"

namespace rovat {

enum class Gesture : uint8_t { none, click, double_click, wheel_up, wheel_down };

// One thing the person did: a key, or a mouse gesture at a cell.
struct Action {
    bool is_key;
    Key key;
    Gesture gesture;
    int row;
    int column;

    bool clicked() const { return gesture == Gesture::click || gesture == Gesture::double_click; }
    // A click inside the run of count cells from (r, c).
    bool clicked_in(int r, int c, int count) const {
        return clicked() && row == r && column >= c && column < c + count;
    }
};

// The wheel turns as Up and Down do: false for any other action.
inline bool wheel_key(const Action& action, Key& key) {
    if (action.gesture != Gesture::wheel_up && action.gesture != Gesture::wheel_down) return false;
    key = Key{0, action.gesture == Gesture::wheel_up ? scan::up : scan::down};
    return true;
}

class ClickTracker {
public:
    static constexpr int64_t double_click_ms = 400;
    // The gesture an event completes; none for a press and anything unpaired.
    Gesture feed(const MouseEvent& event);

private:
    bool pressed_ = false;
    MouseEvent press_{};
    bool clicked_ = false;
    MouseEvent click_{};
};

}  // namespace rovat
