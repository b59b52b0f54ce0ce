#include "report/record.h"

#include <cstring>

namespace rovat {

namespace {
// The text fields, blank in a new report; every other field holds digits.
constexpr Slice text_fields[] = {field::employee_name,    field::location,           field::trip_purpose,
                                 field::itinerary_from,   field::itinerary_to,       field::conference_place,
                                 field::conference_names, field::conference_purpose, field::notes};
}  // namespace

void clear_report(ReportRecord& record, ReportTotals& totals) {
    std::memset(record.bytes, '0', sizeof record.bytes);
    std::memset(totals.bytes, '0', sizeof totals.bytes);
    for (const Slice& s : text_fields) std::memset(record.at(s), ' ', static_cast<size_t>(s.end() - s.offset));
}

void load_report_image(ReportRecord& record, const uint8_t* image, long size) {
    if (size <= 0) return;
    size_t count = size < report_record_size ? static_cast<size_t>(size) : report_record_size;
    std::memcpy(record.bytes, image, count);
}

}  // namespace rovat
