// The day model: seven weekdays, Sunday first, of which pages 1 and 2 show
// five through the day window.
#pragma once
#include <cstdint>

namespace rovat {

// Sunday to Thursday, Monday to Friday, Tuesday to Saturday.
enum class DayWindow : uint8_t { left, middle, right };

inline constexpr char day_names[22] = "SUNMONTUEWEDTHUFRISAT";
// First visible weekday of a window: 0, 1 or 2; any other value as the left window.
int first_visible_day(DayWindow window);
// F3 and F4: the window one step left or right; the same window at the edge.
DayWindow shift_window_left(DayWindow window);
DayWindow shift_window_right(DayWindow window);
// Screen column of day slot s (0 to 4) for a cell whose slot-0 column is base.
inline constexpr int day_column_width = 11;  // from one day's rule to the next
constexpr int slot_column(int base, int slot) { return base + day_column_width * slot; }

}  // namespace rovat
