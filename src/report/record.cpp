#include "report/record.h"

#include <cstring>

#include "platform/files.h"

namespace rovat {

void clear_report(ReportRecord& record, ReportTotals& totals) {
    std::memset(record.bytes, '0', sizeof record.bytes);
    std::memset(totals.bytes, '0', sizeof totals.bytes);
    std::memset(record.bytes + 0, ' ', 35);     // employee_name, location
    std::memset(record.bytes + 41, ' ', 40);    // trip_purpose
    std::memset(record.bytes + 81, ' ', 112);   // both itinerary arrays
    std::memset(record.bytes + 897, ' ', 450);  // conference places, names, purposes
    std::memset(record.bytes + 1407, ' ', 130);  // the four note lines, in two runs
    std::memset(record.bytes + 1537, ' ', 130);
}

void load_report_image(ReportRecord& record, const uint8_t* image, long size) {
    if (size <= 0) return;
    size_t count = size < report_record_size ? static_cast<size_t>(size) : report_record_size;
    std::memcpy(record.bytes, image, count);
}

bool read_report_file(ReportRecord& record, const char* name) {
    // Read-only: a read-only report can be opened, and reading needs no more.
    os::File file;
    if (!file.open_read(name)) return false;
    uint8_t image[report_record_size];
    long got = file.read(image, sizeof image);
    if (got < 0) return false;
    load_report_image(record, image, got);
    return true;
}

bool write_report_file(const ReportRecord& record, const char* name) {
    return os::save_file_atomically(name, record.bytes, sizeof record.bytes);
}

}  // namespace rovat
