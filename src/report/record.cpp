/*
 * Fills the record's raw bytes, either with the blank state of a new report or with a stored image
 * copied over what is there.
 */
#include "report/record.h"

#include <cstring>

namespace rovat {

void clear_report(ReportRecord& record, ReportTotals& totals) {
    std::memset(record.bytes, '0', sizeof record.bytes);
    std::memset(totals.bytes, '0', sizeof totals.bytes);
    // Must follow the '0' fill, which would overwrite these blanks; the length spans every element
    // of a repeated field.
    for (const Slice& s : field::text_fields) std::memset(record.at(s), ' ', static_cast<size_t>(s.end() - s.offset));
}

void load_report_image(ReportRecord& record, const uint8_t* image, long size) {
    if (size <= 0) return;
    // A shorter image leaves the record's remaining bytes as they were.
    size_t count = size < report_record_size ? static_cast<size_t>(size) : report_record_size;
    std::memcpy(record.bytes, image, count);
}

}  // namespace rovat
