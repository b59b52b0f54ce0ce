// The day window: which five of the seven weekdays pages 1 and 2 show.
#include "report/days.h"

namespace rovat {

int first_visible_day(DayWindow window) {
    switch (window) {
        case DayWindow::middle: return 1;
        case DayWindow::right: return 2;
        default: return 0;
    }
}

DayWindow shift_window_left(DayWindow window) {
    return window == DayWindow::right ? DayWindow::middle : DayWindow::left;
}

DayWindow shift_window_right(DayWindow window) {
    return window == DayWindow::middle || window == DayWindow::right ? DayWindow::right : DayWindow::middle;
}

}  // namespace rovat
