// Temporary definitions until the numbers land; remove when replaced.
#include "app/program.h"
#include "report/days.h"
#include "report/digits.h"
#include "report/format.h"
#include "report/totals.h"

namespace rovat {
// Codes other than 'm' and 'r' count as the left window, starting at day 0.
int first_visible_day(char w) { return w == 'm' ? 1 : w == 'r' ? 2 : 0; }
char shift_window_left(char w) { return w == 'r' ? 'm' : 'l'; }
// Only 'l' moves to 'm'; 'r' stays at its edge, and an unknown code also ends up there.
char shift_window_right(char w) { return w == 'l' ? 'm' : 'r'; }
void compute_totals(const ReportRecord&, ReportTotals&) {}
void recalculate_totals(Program& p) { compute_totals(p.record, p.totals); show_totals(p); }
void show_totals(Program&) {}
}  // namespace rovat
