#include "report/record.h"

#include <cstring>

namespace rovat {

void clear_report(ReportRecord& record, ReportTotals& totals) {
    std::memset(record.bytes, '0', sizeof record.bytes);
    std::memset(totals.bytes, '0', sizeof totals.bytes);
    std::memset(record.bytes + 0, ' ', 35);  // employee_name, location
    std::memset(record.bytes + 41, ' ', 40);  // trip_purpose
    std::memset(record.bytes + 81, ' ', 112);  // both itinerary arrays
    std::memset(record.bytes + 897, ' ', 450);  // conference places, names, purposes
    std::memset(record.bytes + 1407, ' ', 130);  // the four note lines, in two runs
    std::memset(record.bytes + 1537, ' ', 130);
}

void load_report_image(ReportRecord& record, const uint8_t* image, long size) {
    if (size <= 0) return;
    size_t count = size < report_record_size ? static_cast<size_t>(size) : report_record_size;
    std::memcpy(record.bytes, image, count);
}

}  // namespace rovat
