// The day window: its first visible day and the F3/F4 moves, which stop at
// the edges.
#include <gtest/gtest.h>

#include "report/days.h"

namespace rovat {
namespace {

TEST(DayWindow, MovesOneStepAndStopsAtTheEdges) {
    struct Case {
        DayWindow window;
        int first_day;
        DayWindow left;
        DayWindow right;
    };
    using enum DayWindow;
    const Case cases[] = {
        {left, 0, left, middle},
        {middle, 1, left, right},
        {right, 2, middle, right},
        {static_cast<DayWindow>(7), 0, left, middle},  // anything else counts as the leftmost window
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_visible_day(c.window), c.first_day) << int(c.window);
        EXPECT_EQ(shift_window_left(c.window), c.left) << int(c.window);
        EXPECT_EQ(shift_window_right(c.window), c.right) << int(c.window);
    }
}

}  // namespace
}  // namespace rovat
