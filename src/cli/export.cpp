#include "cli/export.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/report_files.h"
#include "cli/report_files.h"
#include "core/cp437.h"
#include "platform/files.h"
#include "report/dates.h"
#include "report/days.h"
#include "report/format.h"
#include "report/record.h"
#include "report/totals.h"

namespace rovat::cli {

namespace {

constexpr std::string_view line_names[14] = {
    "hotel",      "breakfast",     "lunch",    "dinner",    "air_rail_bus",         "cab_limo",
    "rental_car", "parking_tolls", "gasoline", "telephone", "business_conferences", "other_a",
    "other_b",    "other_c"};
static_assert(std::size(line_names) == std::size(field::expense_lines));

// Standard output through one buffer: a report is a few hundred bytes.
class Output {
public:
    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void put(const char* text, size_t count) {
        if (count > sizeof buffer_ - used_) flush();
        if (count > sizeof buffer_) {
            write(text, count);
            return;
        }
        std::memcpy(buffer_ + used_, text, count);
        used_ += count;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put(std::string_view text) { put(text.data(), text.size()); }
    // Room for count bytes (at most the buffer's size) written in place,
    // then taken with advance.
    char* room(size_t count) {
        if (count > sizeof buffer_ - used_) flush();
        return buffer_ + used_;
    }
    void advance(size_t count) { used_ += count; }
    void flush() {
        write(buffer_, used_);
        used_ = 0;
    }
    bool failed() const { return failed_; }

private:
    void write(const char* bytes, size_t count) {
        if (!failed_ && count > 0) failed_ = !os::write_standard_output(bytes, count);
    }
    char buffer_[1 << 16];
    size_t used_ = 0;
    bool failed_ = false;
};

enum class Quoting : uint8_t { csv, json };

// One character's UTF-8 at p: a quote doubled (CSV) or escaped (JSON),
// as a backslash and a control character in JSON. Returns the end.
char* escaped(char* p, const char* bytes, size_t count, Quoting quoting) {
    const auto b = static_cast<uint8_t>(bytes[0]);
    if (b == '"') *p++ = quoting == Quoting::json ? '\\' : '"';
    if (quoting == Quoting::json && b == '\\') *p++ = '\\';
    if (quoting == Quoting::json && b < 0x20) {
        static constexpr char hex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 15]};
        for (const char c : escape) *p++ = c;
        return p;
    }
    for (size_t k = 0; k < count; ++k) *p++ = bytes[k];
    return p;
}

// Each code page 437 byte as the UTF-8 of the glyph the screen shows for it
// (control bytes become their pictures, so none reaches either format),
// already escaped for each format: a text field is one copy per byte.
struct TextTable {
    static constexpr size_t slot = 8;
    char bytes[2][256][slot];
    uint8_t length[2][256];
    TextTable() {
        for (const Quoting quoting : {Quoting::csv, Quoting::json})
            for (int code = 0; code < 256; ++code) {
                char utf8[4];
                const size_t n = encode_utf8(cp437_glyph(static_cast<uint8_t>(code)).unicode, utf8);
                const auto q = static_cast<size_t>(quoting);
                length[q][code] = static_cast<uint8_t>(escaped(bytes[q][code], utf8, n, quoting) - bytes[q][code]);
            }
    }
};

// Each byte as the digit it stands for in a digit string: itself, or '0'
// for a byte that is no digit. A lookup, since amounts are most of the output.
struct DigitTable {
    char of[256];
    constexpr DigitTable() : of{} {
        for (int b = 0; b < 256; ++b) of[b] = b >= '0' && b <= '9' ? static_cast<char>(b) : '0';
    }
};
constexpr DigitTable digit_table;

char digit(uint8_t byte) { return digit_table.of[byte]; }

// The week-ending date and the dates of its seven days, when it is a date.
struct WeekDates {
    bool valid = false;
    CalendarDate ending{};
    explicit WeekDates(const ReportRecord& record) {
        valid = date_from_digits(record.at(field::week_ending_date), ending);
    }
    CalendarDate day(int d) const { return day_of_week_ending(ending, d); }
};

class Writer {
public:
    explicit Writer(Output& out) : out_(out) {}

    // Text without its trailing blanks (a byte 0 shows as a blank too).
    void text(const uint8_t* bytes, int length, Quoting quoting) {
        length = trimmed_length(bytes, length);
        const bool quoted = quoting == Quoting::json ||
                            std::any_of(bytes, bytes + length, [](uint8_t b) { return b == '"' || b == ','; });
        // Each byte is at most three bytes of UTF-8, or six of an escape;
        // each copy is of a whole slot.
        char* const start = out_.room(static_cast<size_t>(length) * max_escaped + 2 + TextTable::slot);
        char* p = start;
        if (quoted) *p++ = '"';
        const auto q = static_cast<size_t>(quoting);
        for (int i = 0; i < length; ++i) {
            std::memcpy(p, text_.bytes[q][bytes[i]], TextTable::slot);
            p += text_.length[q][bytes[i]];
        }
        if (quoted) *p++ = '"';
        out_.advance(static_cast<size_t>(p - start));
    }

    // A native file name: well-formed UTF-8 as it is; each ill-formed
    // sequence (a stray byte, a surrogate, a value above U+10FFFF, an
    // overlong form, a cut-off character: its longest start that could
    // still have become a character) as U+FFFD, as decoders replace them.
    void native(const char* name, Quoting quoting) {
        const auto* p = reinterpret_cast<const uint8_t*>(name);
        const size_t length = std::strlen(name);
        const bool quoted = quoting == Quoting::json || std::any_of(p, p + length, [](uint8_t b) {
                                return b == '"' || b == ',' || b == '\r' || b == '\n';
                            });
        if (quoted) out_.put('"');
        for (size_t i = 0; i < length;) {
            const Utf8Step step = utf8_step(p + i, length - i);
            if (step.well_formed)
                put_escaped(reinterpret_cast<const char*>(p + i), step.length, quoting);
            else
                out_.put("\xEF\xBF\xBD", 3);
            i += step.length;
        }
        if (quoted) out_.put('"');
    }

    // An exact decimal: the integer digits without leading zeros (at least
    // one), the point and the stored decimals; after the separator before,
    // when it is one (numbers come in long runs).
    void number(const uint8_t* digits, int width, int decimals, char before = '\0') {
        char* const text = out_.room(static_cast<size_t>(width) + 3);
        int n = 0;
        if (before != '\0') text[n++] = before;
        const int integer = width - decimals;
        int i = 0;
        while (i < integer - 1 && digit(digits[i]) == '0') ++i;
        if (integer <= 0) text[n++] = '0';
        for (; i < integer; ++i) text[n++] = digit(digits[i]);
        if (decimals > 0) {
            text[n++] = '.';
            for (int k = integer; k < width; ++k) text[n++] = digit(digits[k]);
        }
        out_.advance(static_cast<size_t>(n));
    }

    // The digits as stored, a byte that is none as '0'.
    void digits(const uint8_t* bytes, int width, bool quoted) {
        char* const start = out_.room(static_cast<size_t>(width) + 2);
        char* p = start;
        if (quoted) *p++ = '"';
        for (int i = 0; i < width; ++i) *p++ = digit(bytes[i]);
        if (quoted) *p++ = '"';
        out_.advance(static_cast<size_t>(p - start));
    }

    // "2026-12-19", or nothing (an empty string in JSON) for no date.
    void iso_date(bool valid, CalendarDate date, Quoting quoting) {
        if (quoting == Quoting::json) out_.put('"');
        if (valid) {
            char text[iso_date_length];
            format_iso_date(date, text);
            out_.put(text, sizeof text);
        }
        if (quoting == Quoting::json) out_.put('"');
    }

    Output& out() { return out_; }

private:
    static constexpr size_t max_escaped = 6;

    // Most text fields are mostly blank: whole words of blanks go at once.
    static int trimmed_length(const uint8_t* bytes, int length) {
        constexpr uint64_t blanks = 0x2020202020202020u;
        while (length >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + length - 8, sizeof word);
            if (word != blanks && word != 0) break;
            length -= 8;
        }
        while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == 0)) --length;
        return length;
    }

    void put_escaped(const char* bytes, size_t count, Quoting quoting) {
        char* const start = out_.room(max_escaped);
        out_.advance(static_cast<size_t>(escaped(start, bytes, count, quoting) - start));
    }

    struct Utf8Step {
        size_t length;
        bool well_formed;
    };
    // The character at p as the well-formed byte sequences of UTF-8 allow
    // it (the second byte's narrower range after E0, ED, F0 and F4 keeps out
    // overlong forms, surrogates and values above U+10FFFF); otherwise the
    // bytes up to where it went wrong, at least one.
    static Utf8Step utf8_step(const uint8_t* p, size_t available) {
        const uint8_t lead = p[0];
        if (lead < 0x80) return {1, true};
        size_t n = 0;
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            n = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            n = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            n = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return {1, false};
        }
        size_t k = 1;
        for (; k < n && k < available; ++k) {
            if (p[k] < low || p[k] > high) break;
            low = 0x80;
            high = 0xBF;
        }
        return {k, k == n};
    }

    Output& out_;
    TextTable text_;
};

struct Report {
    const char* file;
    const ReportRecord& record;
    const ReportTotals& totals;
};

// ---- CSV

constexpr const char* csv_header =
    "file,employee_name,location,week_ending_date,week_ending,trip_purpose,total_miles,mileage_rate,"
    "mileage_total,hotel,breakfast,lunch,dinner,air_rail_bus,cab_limo,rental_car,parking_tolls,gasoline,"
    "telephone,business_conferences,other_a,other_b,other_c,total_expenses,advance_cash,advance_air_fare,"
    "advance_other,total_advances,balance_due_company,balance_due_employee,week_ending_iso\r\n";

void put_csv_row(Writer& w, const Report& report) {
    const ReportRecord& r = report.record;
    const ReportTotals& t = report.totals;
    Output& out = w.out();
    auto text = [&](Slice s) { w.text(r.at(s), s.length, Quoting::csv); };
    // Each amount after its comma.
    auto amount = [&](const uint8_t* digits, Slice s) { w.number(digits, s.length, s.decimals, ','); };

    w.native(report.file, Quoting::csv);
    out.put(',');
    text(field::employee_name);
    out.put(',');
    text(field::location);
    out.put(',');
    w.digits(r.at(field::week_ending_date), field::week_ending_date.length, false);
    out.put(',');
    // The date as page 1 shows it, without the blanks around it.
    uint8_t stored[6], shown[8];
    for (int i = 0; i < 6; ++i) stored[i] = static_cast<uint8_t>(digit(r.at(field::week_ending_date)[i]));
    format_date(stored, shown);
    int first = 0, end = 8;
    while (first < end && shown[first] == ' ') ++first;
    while (end > first && shown[end - 1] == ' ') --end;
    w.text(shown + first, end - first, Quoting::csv);
    out.put(',');
    text(field::trip_purpose);
    amount(t.at(total::total_miles), total::total_miles);
    amount(r.at(field::mileage_rate), field::mileage_rate);
    amount(t.at(total::mileage_total), total::mileage_total);
    for (int k = 0; k < 14; ++k) amount(t.at(total::line_totals, k), total::line_totals);
    amount(t.at(total::total_expenses), total::total_expenses);
    for (Slice s : {field::advance_cash, field::advance_air_fare, field::advance_other}) amount(r.at(s), s);
    for (Slice s : {total::total_advances, total::balance_due_company, total::balance_due_employee}) amount(t.at(s), s);
    out.put(',');
    const WeekDates week(r);
    w.iso_date(week.valid, week.ending, Quoting::csv);
    out.put("\r\n", 2);
}

// ---- JSON

// Keys and their separators: the first of an object or array gets no comma.
class JsonObject {
public:
    explicit JsonObject(Output& out) : out_(out) { out_.put('{'); }
    ~JsonObject() { out_.put('}'); }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;
    // The separator, the quoted name and the colon at once.
    void key(std::string_view name) {
        char* const start = out_.room(name.size() + 4);
        char* p = start;
        if (!first_) *p++ = ',';
        first_ = false;
        *p++ = '"';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '"';
        *p++ = ':';
        out_.advance(static_cast<size_t>(p - start));
    }

private:
    Output& out_;
    bool first_ = true;
};

constexpr Slice element(Slice s, int index) { return Slice{s.at(index), s.length, 1, s.decimals}; }

template <class Value>
void json_array(Output& out, int count, Value value) {
    out.put('[');
    for (int i = 0; i < count; ++i) {
        if (i > 0) out.put(',');
        value(i);
    }
    out.put(']');
}

// How a slice is written: text as a string, digits as an exact number,
// dates as a string of their digits.
enum class Kind : uint8_t { text, number, date };
struct JsonField {
    std::string_view name;
    Slice slice;
    Kind kind;
};

// The record's fields in record order; the expense lines come between the
// rate and the advances. A slice of several elements is an array.
// week_ending_iso follows the head.
constexpr JsonField head_fields[] = {
    {"employee_name", field::employee_name, Kind::text},
    {"location", field::location, Kind::text},
    {"week_ending_date", field::week_ending_date, Kind::date},
};
constexpr JsonField trip_fields[] = {
    {"trip_purpose", field::trip_purpose, Kind::text},   {"itinerary_from", field::itinerary_from, Kind::text},
    {"itinerary_to", field::itinerary_to, Kind::text},   {"allowable_miles", field::allowable_miles, Kind::number},
    {"mileage_rate", field::mileage_rate, Kind::number},
};
constexpr JsonField advance_fields[] = {
    {"advance_cash", field::advance_cash, Kind::number},
    {"advance_air_fare", field::advance_air_fare, Kind::number},
    {"advance_other", field::advance_other, Kind::number},
};
constexpr JsonField conference_fields[] = {
    {"date", field::conference_date, Kind::date},       {"place", field::conference_place, Kind::text},
    {"names", field::conference_names, Kind::text},     {"purpose", field::conference_purpose, Kind::text},
    {"amount", field::conference_amount, Kind::number},
};
constexpr JsonField tail_fields[] = {
    {"notes", field::notes, Kind::text},
    {"day_of_month", field::day_of_month, Kind::date},
};
// The totals before and after the line totals.
constexpr JsonField first_totals[] = {
    {"total_miles", total::total_miles, Kind::number},
    {"mileage_amount", total::mileage_amount, Kind::number},
    {"mileage_total", total::mileage_total, Kind::number},
};
constexpr JsonField last_totals[] = {
    {"total_expenses", total::total_expenses, Kind::number},
    {"total_advances", total::total_advances, Kind::number},
    {"balance_due_company", total::balance_due_company, Kind::number},
    {"balance_due_employee", total::balance_due_employee, Kind::number},
    {"daily_totals", total::daily_totals, Kind::number},
};

void put_value(Writer& w, const uint8_t* bytes, const JsonField& f) {
    switch (f.kind) {
        case Kind::text: w.text(bytes, f.slice.length, Quoting::json); break;
        case Kind::number: w.number(bytes, f.slice.length, f.slice.decimals); break;
        case Kind::date: w.digits(bytes, f.slice.length, true); break;
    }
}

// Each field as a key, its value read from block (the record's or the
// totals' bytes); element is the one element of an array of objects.
template <size_t N>
void put_fields(Writer& w, JsonObject& o, const uint8_t* block, const JsonField (&fields)[N], int element = -1) {
    for (const JsonField& f : fields) {
        o.key(f.name);
        if (element >= 0 || f.slice.count == 1) {
            put_value(w, block + f.slice.at(element < 0 ? 0 : element), f);
            continue;
        }
        if (f.kind != Kind::number) {
            json_array(w.out(), f.slice.count, [&](int i) { put_value(w, block + f.slice.at(i), f); });
            continue;
        }
        // Most arrays are of amounts: each after its separator, in one loop.
        w.out().put('[');
        for (int i = 0; i < f.slice.count; ++i)
            w.number(block + f.slice.at(i), f.slice.length, f.slice.decimals, i > 0 ? ',' : '\0');
        w.out().put(']');
    }
}

void put_json_report(Writer& w, const Report& report) {
    const uint8_t* record = report.record.bytes;
    const uint8_t* totals = report.totals.bytes;
    Output& out = w.out();

    JsonObject o(out);
    o.key("file");
    w.native(report.file, Quoting::json);
    put_fields(w, o, record, head_fields);
    const WeekDates week(report.record);
    o.key("week_ending_iso");
    w.iso_date(week.valid, week.ending, Quoting::json);
    put_fields(w, o, record, trip_fields);
    for (int k = 0; k < 14; ++k) {
        const JsonField line[] = {{line_names[k], field::expense_lines[k], Kind::number}};
        put_fields(w, o, record, line);
    }
    put_fields(w, o, record, advance_fields);
    o.key("conferences");
    json_array(out, field::conference_date.count, [&](int i) {
        JsonObject c(out);
        put_fields(w, c, record, conference_fields, i);
    });
    put_fields(w, o, record, tail_fields);
    o.key("dates_iso");
    json_array(out, 7,
               [&](int d) { w.iso_date(week.valid, week.valid ? week.day(d) : CalendarDate{}, Quoting::json); });

    o.key("totals");
    JsonObject t(out);
    put_fields(w, t, totals, first_totals);
    t.key("line_totals");
    {
        JsonObject lines(out);
        for (int k = 0; k < 14; ++k) {
            const JsonField line[] = {{line_names[k], element(total::line_totals, k), Kind::number}};
            put_fields(w, lines, totals, line);
        }
    }
    put_fields(w, t, totals, last_totals);
}

// ---- CSV, one row per expense

constexpr const char* lines_header =
    "file,employee_name,week_ending_iso,day,date_iso,line,miles,amount,description\r\n";

bool is_zero(const uint8_t* digits, int width) {
    return std::all_of(digits, digits + width, [](uint8_t b) { return digit(b) == '0'; });
}

// Text pieces without their trailing blanks, joined by a separator, for
// one CSV field; room for all ten conferences.
class Joined {
public:
    explicit Joined(const char* separator) : separator_(separator) {}
    void add(const uint8_t* text, int length) {
        while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == 0)) --length;
        if (length == 0) return;
        if (used_ > 0) append(reinterpret_cast<const uint8_t*>(separator_), static_cast<int>(std::strlen(separator_)));
        append(text, length);
    }
    void add(const ReportRecord& record, Slice s, int index) { add(record.at(s, index), s.length); }
    const uint8_t* bytes() const { return bytes_; }
    int length() const { return used_; }

private:
    void append(const uint8_t* text, int length) {
        const int n = std::min(length, static_cast<int>(sizeof bytes_) - used_);
        std::memcpy(bytes_ + used_, text, static_cast<size_t>(n));
        used_ += n;
    }
    const char* separator_;
    uint8_t bytes_[1024];
    int used_ = 0;
};

// What a conference-line amount of day d was for: the conference-table
// entries dated that day.
Joined conferences_of_day(const ReportRecord& r, const WeekDates& week, int d) {
    Joined all(" | ");
    if (!week.valid) return all;
    const CalendarDate day = week.day(d);
    for (int i = 0; i < field::conference_date.count; ++i) {
        CalendarDate date{};
        if (!date_from_digits(r.at(field::conference_date, i), date) || date.year != day.year ||
            date.month != day.month || date.day != day.day)
            continue;
        Joined one(" - ");
        for (Slice s : {field::conference_place, field::conference_names, field::conference_purpose}) one.add(r, s, i);
        all.add(one.bytes(), one.length());
    }
    return all;
}

// The other expenses are explained in the notes.
Joined notes_of(const ReportRecord& r) {
    Joined notes(" | ");
    for (int i = 0; i < field::notes.count; ++i) notes.add(r, field::notes, i);
    return notes;
}

struct LineRow {
    std::string_view line;
    int day;  // -1 for none
    const uint8_t* miles;  // only the mileage
    const uint8_t* amount;
    Slice amount_slice;
    const Joined* description;
};

void put_line_row(Writer& w, const Report& report, const WeekDates& week, const LineRow& row) {
    Output& out = w.out();
    w.native(report.file, Quoting::csv);
    out.put(',');
    w.text(report.record.at(field::employee_name), field::employee_name.length, Quoting::csv);
    out.put(',');
    w.iso_date(week.valid, week.ending, Quoting::csv);
    out.put(',');
    if (row.day >= 0) out.put(day_names + 3 * row.day, 3);
    out.put(',');
    if (row.day >= 0) w.iso_date(week.valid, week.valid ? week.day(row.day) : CalendarDate{}, Quoting::csv);
    out.put(',');
    out.put(row.line);
    out.put(',');
    if (row.miles != nullptr) w.number(row.miles, field::allowable_miles.length, 0);
    out.put(',');
    w.number(row.amount, row.amount_slice.length, row.amount_slice.decimals);
    out.put(',');
    if (row.description != nullptr) w.text(row.description->bytes(), row.description->length(), Quoting::csv);
    out.put("\r\n", 2);
}

void put_line_rows(Writer& w, const Report& report) {
    const ReportRecord& r = report.record;
    const WeekDates week(r);
    const Joined notes = notes_of(r);
    for (int d = 0; d < 7; ++d) {
        const uint8_t* miles = r.at(field::allowable_miles, d);
        const uint8_t* mileage = report.totals.at(total::mileage_amount, d);
        if (!is_zero(miles, field::allowable_miles.length) || !is_zero(mileage, total::mileage_amount.length))
            put_line_row(w, report, week, {"mileage", d, miles, mileage, total::mileage_amount, nullptr});
        const Joined conferences = conferences_of_day(r, week, d);
        for (int k = 0; k < 14; ++k) {
            const Slice s = field::expense_lines[k];
            if (is_zero(r.at(s, d), s.length)) continue;
            const Joined* description = k == 10 ? &conferences : k >= 11 ? &notes : nullptr;
            put_line_row(w, report, week, {line_names[k], d, nullptr, r.at(s, d), s, description});
        }
    }
    for (const JsonField& f : advance_fields)
        if (!is_zero(r.at(f.slice), f.slice.length))
            put_line_row(w, report, week, {f.name, -1, nullptr, r.at(f.slice), f.slice, nullptr});
}

// ---- the run

struct Exporter {
    ExportFormat format;
    Output out;
    Writer writer{out};
    ReportRecord record{};
    ReportTotals totals{};
    int written = 0;
    bool refused = false;

    void begin() {
        out.put(format == ExportFormat::csv ? csv_header : format == ExportFormat::csv_lines ? lines_header : "[");
    }
    // A name of the directory's listing that turns out to be no report
    // file (a FIFO, another size) is left out without a word.
    void report(const char* name, bool listed) {
        if (!take_report(name, listed, record, refused)) return;
        compute_totals(record, totals);
        const Report r{name, record, totals};
        if (format == ExportFormat::csv) {
            put_csv_row(writer, r);
        } else if (format == ExportFormat::csv_lines) {
            put_line_rows(writer, r);
        } else {
            out.put(written == 0 ? "\n" : ",\n");
            put_json_report(writer, r);
        }
        ++written;
    }
    void end() {
        if (format == ExportFormat::json) out.put(written == 0 ? "]\n" : "\n]\n");
        out.flush();
    }
};

}  // namespace

int export_reports(ExportFormat format, const char* const* names, int count) {
    auto exporter = std::make_unique<Exporter>();
    exporter->format = format;
    os::NameList listed;
    if (count == 0 && !list_directory_reports(listed)) return 1;
    exporter->begin();
    if (count > 0)
        for (int i = 0; i < count; ++i) exporter->report(names[i], false);
    else
        for (size_t i = 0; i < listed.size(); ++i) exporter->report(listed.name(i), true);
    exporter->end();
    if (exporter->out.failed()) os::write_standard_error("rovat: standard output could not be written\n");
    return exporter->refused || exporter->out.failed() ? 1 : 0;
}

}  // namespace rovat::cli
