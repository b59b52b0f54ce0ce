// Each report's totals are computed as everywhere else, then added into the
// period's sums with the same digit-string addition, wide enough that no
// sum of any number of reports a directory can hold wraps.
#include "cli/summary.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/report_files.h"
#include "platform/files.h"
#include "report/dates.h"
#include "report/digits.h"
#include "report/exact.h"
#include "report/record.h"
#include "report/totals.h"

namespace rovat::cli {

namespace {

// A summed value: its name in CSV and JSON, its heading in the table, and
// where each report's value is in its totals.
struct Column {
    const char* name;
    const char* heading;
    Slice slice;
};

// Cuts entry k out of the repeated line totals as a slice of its own, so that it can stand in
// columns beside the single totals.
constexpr Slice line_total(int k) {
    return Slice{total::line_totals.at(k), total::line_totals.length, 1, total::line_totals.decimals};
}

// The order here is the order of the output in all three forms, and an entry's index is also its
// row in Sums::values. A new entry widens both through column_count.
constexpr Column columns[] = {
    {"total_miles", "Miles", total::total_miles},
    {"mileage_total", "Mileage", total::mileage_total},
    {"hotel", "Hotel", line_total(0)},
    {"breakfast", "Breakfast", line_total(1)},
    {"lunch", "Lunch", line_total(2)},
    {"dinner", "Dinner", line_total(3)},
    {"air_rail_bus", "Air/rail/bus", line_total(4)},
    {"cab_limo", "Cab/limo", line_total(5)},
    {"rental_car", "Rental car", line_total(6)},
    {"parking_tolls", "Parking/tolls", line_total(7)},
    {"gasoline", "Gasoline", line_total(8)},
    {"telephone", "Telephone", line_total(9)},
    {"business_conferences", "Conferences", line_total(10)},
    {"other_a", "Other A", line_total(11)},
    {"other_b", "Other B", line_total(12)},
    {"other_c", "Other C", line_total(13)},
    {"total_expenses", "Expenses", total::total_expenses},
    {"total_advances", "Advances", total::total_advances},
    {"balance_due_company", "Due company", total::balance_due_company},
    {"balance_due_employee", "Due employee", total::balance_due_employee},
};
constexpr int column_count = static_cast<int>(std::size(columns));
// 10^18 hundredths: more than a directory of reports can add up to.
constexpr int sum_width = 20;

struct Sums {
    long reports = 0;
    uint8_t values[column_count][sum_width];
    // The sums are ASCII digits, so zero is a row of '0' characters and not zero bytes. sizeof
    // serves as the element count because each element is one byte.
    Sums() { std::fill(&values[0][0], &values[0][0] + sizeof values, static_cast<uint8_t>('0')); }
    // The running sum is both an operand and the destination; the report's value is the other
    // operand, at its own shorter length.
    void add(const ReportTotals& totals) {
        ++reports;
        for (int c = 0; c < column_count; ++c)
            add_digits(values[c], sum_width, totals.at(columns[c].slice), columns[c].slice.length, values[c],
                       sum_width);
    }
    // Adds a finished period to the grand total, so that reports need not be gone through again.
    void add(const Sums& other) {
        reports += other.reports;
        for (int c = 0; c < column_count; ++c)
            add_digits(values[c], sum_width, other.values[c], sum_width, values[c], sum_width);
    }
    std::string text(int c) const {
        char out[exact_text_size];
        return std::string(out,
                           static_cast<size_t>(format_exact(values[c], sum_width, columns[c].slice.decimals, out)));
    }
};

// A period as a number that sorts as the periods do, and its label.
int period_key(SummaryPeriod period, CalendarDate date) {
    switch (period) {
        case SummaryPeriod::month: return date.year * 100 + date.month;
        // Months 1 to 3 give quarter 1 and 10 to 12 give 4: May 2024 is (5 + 2) / 3 = 2, so the
        // key is 20242.
        case SummaryPeriod::quarter: return date.year * 10 + (date.month + 2) / 3;
        case SummaryPeriod::year: return date.year;
        case SummaryPeriod::week: {
            // The year must come from the ISO week and not from the date: 30 December 2024 lies in
            // week 1 of 2025, key 202501.
            const IsoWeek week = iso_week(date);
            return week.year * 100 + week.week;
        }
    }
    return 0;
}

// Takes the key apart with the same factor that period_key used, 100 or 10, so the two must change
// together. 20242 becomes 2024-Q2.
std::string period_label(SummaryPeriod period, int key) {
    char text[16];
    switch (period) {
        case SummaryPeriod::month: std::snprintf(text, sizeof text, "%04d-%02d", key / 100, key % 100); break;
        case SummaryPeriod::quarter: std::snprintf(text, sizeof text, "%04d-Q%d", key / 10, key % 10); break;
        case SummaryPeriod::year: std::snprintf(text, sizeof text, "%04d", key); break;
        case SummaryPeriod::week: std::snprintf(text, sizeof text, "%04d-W%02d", key / 100, key % 100); break;
    }
    return text;
}

struct Row {
    std::string period;
    // Not owned: the Sums must stay in place until the rows have been written out.
    const Sums* sums;
};

// ---- the three forms

constexpr int table_width = 132;
constexpr int gap = 2;

// width must be at least the length of text, since the unsigned difference would otherwise wrap.
// table ensures this by measuring every cell first.
void pad(std::string& out, const std::string& text, size_t width, bool left) {
    if (!left) out.append(width - text.size(), ' ');
    out += text;
    if (left) out.append(width - text.size(), ' ');
}

// Columns as wide as their widest cell; as many beside the period as fit
// in 132, the rest in further blocks below, each with the period again.
std::string table(const std::vector<Row>& rows) {
    const int cells = column_count + 1;  // the report count, then the sums
    std::vector<size_t> width(cells);
    size_t period_width = std::strlen("Period");
    for (const Row& r : rows) period_width = std::max(period_width, r.period.size());
    for (int c = 0; c < cells; ++c) {
        // Cell 0 is the report count, so cell c shows columns[c - 1].
        width[c] = std::strlen(c == 0 ? "Reports" : columns[c - 1].heading);
        for (const Row& r : rows)
            width[c] = std::max(width[c], c == 0 ? std::to_string(r.sums->reports).size() : r.sums->text(c - 1).size());
    }
    std::string out;
    for (int first = 0; first < cells;) {
        int end = first;
        // The length of a line in this block: the period, then a gap and a width for each cell
        // taken. The loop takes at least one cell even if it is too wide, so first advances and
        // the outer loop ends.
        size_t used = period_width;
        while (end < cells && (end == first || used + gap + width[end] <= table_width)) used += gap + width[end++];
        if (first > 0) out += "\n";
        // Headings and data rows go through the same lambda with a different cell function, which
        // keeps them aligned.
        auto line = [&](const std::string& period, auto cell) {
            pad(out, period, period_width, true);
            for (int c = first; c < end; ++c) {
                out.append(gap, ' ');
                pad(out, cell(c), width[c], false);
            }
            out += "\n";
        };
        line("Period", [](int c) { return std::string(c == 0 ? "Reports" : columns[c - 1].heading); });
        for (const Row& r : rows) {
            // The rule goes above the last row, found by its address, so the caller has to put the
            // total there. It is as long as the block is wide.
            if (&r == &rows.back()) out.append(used, '-').append("\n");
            line(r.period, [&](int c) { return c == 0 ? std::to_string(r.sums->reports) : r.sums->text(c - 1); });
        }
        first = end;
    }
    return out;
}

// Nothing is quoted: the period labels and column names contain no comma or quotation mark.
std::string csv(const std::vector<Row>& rows) {
    std::string out = "period,reports";
    for (const Column& c : columns) out.append(",").append(c.name);
    out += "\r\n";
    for (const Row& r : rows) {
        out.append(r.period).append(",").append(std::to_string(r.sums->reports));
        for (int c = 0; c < column_count; ++c) out.append(",").append(r.sums->text(c));
        out += "\r\n";
    }
    return out;
}

std::string json(const std::vector<Row>& rows) {
    std::string out = "[";
    for (const Row& r : rows) {
        // The separator goes before each object, so that no comma follows the last one.
        out += &r == &rows.front() ? "\n" : ",\n";
        out.append("{\"period\":\"").append(r.period).append("\",\"reports\":").append(std::to_string(r.sums->reports));
        for (int c = 0; c < column_count; ++c)
            out.append(",\"").append(columns[c].name).append("\":").append(r.sums->text(c));
        out += "}";
    }
    out += rows.empty() ? "]\n" : "\n]\n";
    return out;
}

void say_undated(const char* name, const ReportRecord& record) {
    write_error_start(name);
    os::write_standard_error(": no valid week-ending date (");
    // Six characters and a terminator. Bytes that are not digits become '?', so that a damaged
    // date cannot put control characters on the terminal.
    char digits[7];
    for (int i = 0; i < 6; ++i) {
        const uint8_t b = record.at(field::week_ending_date)[i];
        digits[i] = b >= '0' && b <= '9' ? static_cast<char>(b) : '?';
    }
    digits[6] = '\0';
    os::write_standard_error(digits);
    os::write_standard_error("); summed as undated\n");
}

// Everything gathered over one run. record and totals are working space that each report
// overwrites; only the sums and the refused flag carry over from one to the next.
struct Summary {
    SummaryPeriod period;
    // Ordered by key, which puts the periods in the order of time when they are read back.
    std::map<int, Sums> periods;
    Sums undated;
    bool refused = false;
    os::ImageReader reader;
    ReportRecord record{};
    ReportTotals totals{};

    void add(const char* name, bool listed) {
        if (!take_report(name, listed, record, refused, reader)) return;
        compute_totals(record, totals);
        CalendarDate date{};
        if (!date_from_digits(record.at(field::week_ending_date), date)) {
            say_undated(name, record);
            // The report still counts in full towards the grand total, and refused stays as it
            // was, so a missing date alone does not change the exit status.
            undated.add(totals);
            return;
        }
        // A key seen for the first time creates a Sums that starts at zero.
        periods[period_key(period, date)].add(totals);
    }
};

}  // namespace

int summarise_reports(SummaryPeriod period, SummaryFormat format, const char* const* names, int count) {
    auto summary = std::make_unique<Summary>();
    summary->period = period;
    if (count > 0) {
        // A name given twice is added twice; nothing here looks for duplicates.
        for (int i = 0; i < count; ++i) summary->add(names[i], false);
    } else {
        os::NameList listed;
        if (!list_directory_reports(listed)) return 1;
        for (size_t i = 0; i < listed.size(); ++i) summary->add(listed.name(i), true);
    }
    auto grand = std::make_unique<Sums>();
    std::vector<Row> rows;
    for (const auto& [key, sums] : summary->periods) {
        // Points into the map, whose elements stay where they are; summary outlives rows.
        rows.push_back({period_label(period, key), &sums});
        grand->add(sums);
    }
    // The undated row comes after the dated ones and appears only when it holds a report.
    if (summary->undated.reports > 0) {
        rows.push_back({"undated", &summary->undated});
        grand->add(summary->undated);
    }
    // Added even when no report was read, so the output then consists of a total of zero reports,
    // and rows is never empty.
    rows.push_back({"total", grand.get()});
    const std::string out = format == SummaryFormat::table ? table(rows)
                            : format == SummaryFormat::csv ? csv(rows)
                                                           : json(rows);
    const bool written = os::write_standard_output(out.data(), out.size());
    if (!written) os::write_standard_error("rovat: standard output could not be written\n");
    // The sums of the reports that could be read are written even if others were refused; the
    // status alone tells the difference.
    return summary->refused || !written ? 1 : 0;
}

}  // namespace rovat::cli
