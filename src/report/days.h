// The day model: seven weekdays, Sunday first, of which pages 1 and 2 show
// five through the day window.
#pragma once

namespace rovat {

inline constexpr char day_names[22] = "SUNMONTUEWEDTHUFRISAT";
// First visible weekday of a window: 'l' 0, 'm' 1, 'r' 2; any other value as 'l'.
int first_visible_day(char day_window);
// F3 and F4: the window one step left or right; the same window at the edge.
char shift_window_left(char day_window);
char shift_window_right(char day_window);
// Screen column of day slot s (0 to 4) for a cell whose slot-0 column is base.
constexpr int slot_column(int base, int slot) { return base + 11 * slot; }

}  // namespace rovat
