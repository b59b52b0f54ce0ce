// Every computed value, rebuilt from the record after every entry.
#pragma once

#include "report/record.h"

namespace rovat {

struct Program;

// Recomputes all of ReportTotals from the record (no screen work).
void compute_totals(const ReportRecord& record, ReportTotals& totals);
// compute_totals, then show_totals: what the field editor and the page
// display run.
void recalculate_totals(Program& program);
// Writes the totals of the current page for the current day window.
void show_totals(Program& program);

}  // namespace rovat
