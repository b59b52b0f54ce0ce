// Every computed value, rebuilt from the record after every entry.
#pragma once

#include "report/record.h"

namespace rovat {

// Recomputes all of ReportTotals from the record (no screen work).
void compute_totals(const ReportRecord& record, ReportTotals& totals);

}  // namespace rovat
