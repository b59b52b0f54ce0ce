/*
 * Fills a cleared record from a fixed table of texts, each placed by its slice and index, then
 * puts the tag in and returns the record's raw bytes as a string.
 */
#include "support/sample_report.h"

#include <cstring>

#include "report/record.h"
#include "report/totals.h"

namespace rovat::test {

std::string sample_report(char tag) {
    ReportRecord record{};
    ReportTotals totals{};
    clear_report(record, totals);
    struct Value {
        Slice slice;
        int index;
        const char* text;
    };
    static const Value values[] = {
        {field::employee_name, 0, "Ann Example"},
        {field::week_ending_date, 0, "061294"},
        {field::allowable_miles, 1, "00120"},
        {field::mileage_rate, 0, "275"},
        {field::hotel, 1, "008950"},
        {field::lunch, 3, "001250"},
        {field::dinner, 6, "002475"},
        {field::parking_tolls, 5, "000700"},
        {field::other_c, 3, "012345"},
        {field::advance_cash, 0, "010000"},
        {field::conference_amount, 9, "004400"},
        {field::notes, 3, "last line of the notes"},
        {field::day_of_month, 6, "18"},
    };
    // Copies strlen bytes without the terminator, so the rest of each field keeps what
    // clear_report left there. A text longer than its slice would run over the bytes behind it.
    for (const Value& v : values) std::memcpy(record.at(v.slice, v.index), v.text, std::strlen(v.text));
    record.at(field::employee_name)[field::employee_name.length - 1] = static_cast<uint8_t>(tag);
    return std::string(reinterpret_cast<char*>(record.bytes), report_record_size);
}

}  // namespace rovat::test
