// The computed totals on pages 1 and 2.
#pragma once

#include "app/state.h"
#include "report/days.h"
#include "report/record.h"

namespace rovat {

struct Program;
class Screen;

// Writes the totals of a page (page 3 shows none) for the day window.
void show_totals(Screen& screen, const ReportTotals& totals, Page page, DayWindow day_window);
// compute_totals, then show_totals for the current page and window: what the
// field editor and the page display run.
void recalculate_totals(Program& program);

}  // namespace rovat
