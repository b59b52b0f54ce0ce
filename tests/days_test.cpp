// The day window: its first visible day and the F3/F4 moves, which stop at
// the edges.
#include <gtest/gtest.h>

#include "report/days.h"

namespace rovat {
namespace {

TEST(DayWindow, MovesOneStepAndStopsAtTheEdges) {
    struct Case {
        char window;
        int first_day;
        char left;
        char right;
    };
    const Case cases[] = {
        {'l', 0, 'l', 'm'},
        {'m', 1, 'l', 'r'},
        {'r', 2, 'm', 'r'},
        {'\0', 0, 'l', 'm'},  // anything else counts as the leftmost window
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_visible_day(c.window), c.first_day) << int(c.window);
        EXPECT_EQ(shift_window_left(c.window), c.left) << int(c.window);
        EXPECT_EQ(shift_window_right(c.window), c.right) << int(c.window);
    }
}

}  // namespace
}  // namespace rovat
