/*
 * Builds report records from a caller's random generator and writes them to files, so the same
 * seed gives the same reports again. random_record clears a record and fills its text and digits
 * fields by shape; the date is then written over the week-ending field separately.
 * write_random_reports combines both, fixing the shapes and kinds of date by index so that even a
 * small set covers the edge cases.
 */
#include "support/random_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace rovat::test {

namespace {

// From 0 to n - 1; n must be at least 1.
int below(std::mt19937& random, int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

// Any code page 437 byte but NUL; blanks inside, and some at the end.
void fill_text(uint8_t* bytes, int length, std::mt19937& random) {
    std::memset(bytes, ' ', static_cast<size_t>(length));
    const int kind = below(random, 4);
    // One field in four stays blank and one uses the full width; the other two use 1 to length
    // bytes, the rest remaining blanks.
    const int used = kind == 0 ? 0 : kind == 1 ? length : 1 + below(random, length);
    for (int i = 0; i < used; ++i)
        bytes[i] = static_cast<uint8_t>(below(random, 6) == 0 ? ' ' : 1 + below(random, 255));
}

void fill_digits(uint8_t* bytes, int length, std::mt19937& random) {
    const int kind = below(random, 5);
    for (int i = 0; i < length; ++i) {
        // Kind 0 is all zeros, 1 all nines, 2 zeros before a random last digit, such as 0007, and
        // the others wholly random.
        const int d = kind == 0 ? 0 : kind == 1 ? 9 : kind == 2 && i < length - 1 ? 0 : below(random, 10);
        bytes[i] = static_cast<uint8_t>('0' + d);
    }
}

}  // namespace

ReportRecord random_record(std::mt19937& random, RecordShape shape) {
    ReportRecord record{};
    ReportTotals totals{};
    // The totals are required by the call but not used further.
    clear_report(record, totals);
    if (shape == RecordShape::all_zero) return record;
    for (Slice s : field::text_fields)
        for (int i = 0; i < s.count; ++i) {
            if (shape == RecordShape::full) {
                for (int k = 0; k < s.length; ++k) record.at(s, i)[k] = static_cast<uint8_t>(1 + below(random, 255));
                // 0x21 plus at most 0xDE gives 0x21 to 0xFF, so the last byte is neither a blank
                // nor a control code below it.
                record.at(s, i)[s.length - 1] =
                    static_cast<uint8_t>(0x21 + below(random, 0xDF));  // no blank at the end
            } else {
                fill_text(record.at(s, i), s.length, random);
            }
        }
    for (Slice s : field::digits_fields)
        for (int i = 0; i < s.count; ++i) {
            if (shape == RecordShape::full)
                std::memset(record.at(s, i), '9', s.length);
            else
                fill_digits(record.at(s, i), s.length, random);
        }
    return record;
}

namespace {

void put_date(ReportRecord& record, std::mt19937& random, int year, bool year_first) {
    // February has 28 days here, so the date is valid whatever the year.
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = 1 + below(random, 12);
    const int day = 1 + below(random, lengths[month - 1]);
    char six[40];
    if (year_first)
        std::snprintf(six, sizeof six, "%02d%02d%02d", year % 100, month, day);
    else
        std::snprintf(six, sizeof six, "%02d%02d%02d", month, day, year % 100);
    // Only the six digits are copied; the terminating NUL stays out of the record.
    std::memcpy(record.at(field::week_ending_date), six, 6);
}

}  // namespace

void put_week_ending(ReportRecord& record, std::mt19937& random, int year) { put_date(record, random, year, false); }

std::vector<std::string> write_random_reports(const std::string& directory, std::mt19937& random, int count, int year) {
    // None is a date in either order: 022925 is 29 February of a common year, or month 29 when
    // read as YYMMDD; 133126 has month 13 or 31.
    static constexpr const char* undated[] = {"000000", "022925", "133126", "310026"};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const RecordShape shape = i == 0 ? RecordShape::all_zero : i == 1 ? RecordShape::full : RecordShape::random;
        ReportRecord record = random_record(random, shape);
        // Indexes 3, 10, 17 and 24 take the four entries in turn, and 31 starts again. Among the
        // others, 4, 9 and 14 are year-first, but only if year is above 12, so that its digits
        // cannot pass for a month.
        if (i % 7 == 3)
            std::memcpy(record.at(field::week_ending_date), undated[(i / 7) % 4], 6);
        else
            put_date(record, random, year + i % 2, i % 5 == 4 && year % 100 > 12);
        char name[16];
        std::snprintf(name, sizeof name, "r%03d", i);
        names.emplace_back(name);
        const std::string image = record_image(record);
        FILE* f = std::fopen((directory + "/" + name).c_str(), "wb");
        // A missing or short file would mislead the test using it, so the run ends here.
        if (f == nullptr || std::fwrite(image.data(), 1, image.size(), f) != image.size()) std::abort();
        std::fclose(f);
    }
    return names;
}

std::string record_image(const ReportRecord& record) {
    // The explicit size keeps NUL bytes, where a plain C string would stop.
    return std::string(reinterpret_cast<const char*>(record.bytes), report_record_size);
}

}  // namespace rovat::test
