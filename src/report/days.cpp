// The day window: which five of the seven weekdays pages 1 and 2 show.
#include "report/days.h"

namespace rovat {

int first_visible_day(char day_window) {
    switch (day_window) {
        case 'm':
            return 1;
        case 'r':
            return 2;
        default:
            return 0;
    }
}

char shift_window_left(char day_window) { return day_window == 'r' ? 'm' : 'l'; }

char shift_window_right(char day_window) { return day_window == 'm' || day_window == 'r' ? 'r' : 'm'; }

}  // namespace rovat
