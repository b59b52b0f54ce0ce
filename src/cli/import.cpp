// Each object is checked member by member against what the field editor
// stores, into a cleared record; only a report whose every member passes is
// written, through a temporary file, never through a link.
#include "cli/import.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "app/report_files.h"
#include "cli/json.h"
#include "cli/report_files.h"
#include "core/cp437.h"
#include "platform/files.h"
#include "report/digits.h"
#include "report/exact.h"
#include "report/record.h"
#include "report/totals.h"

namespace rovat::cli {

namespace {

using json::Type;
using json::Value;

// The order is the key: entry k names field::expense_lines[k] when a report is read and element k
// of total::line_totals when its totals are compared. Moving a name alone would put amounts under
// another expense line without any error.
constexpr const char* line_names[14] = {
    "hotel",      "breakfast",     "lunch",    "dinner",    "air_rail_bus",         "cab_limo",
    "rental_car", "parking_tolls", "gasoline", "telephone", "business_conferences", "other_a",
    "other_b",    "other_c"};

// The index is zero-based, so the third element of hotel is reported as hotel[2].
std::string indexed(const std::string& member, int index) { return member + "[" + std::to_string(index) + "]"; }

// Builds the biggest value the field can hold by filling its whole length with nines: a field of
// six digits gives 999999, which format_exact then writes with the field's decimals. The length it
// returns ends the string, so no terminator is relied on.
std::string largest(Slice s) {
    uint8_t nines[exact_text_size];
    std::memset(nines, '9', s.length);
    char text[exact_text_size];
    return std::string(text, static_cast<size_t>(format_exact(nines, s.length, s.decimals, text)));
}

// Decodes one character of valid UTF-8 (the parser checked it) at i.
char32_t next_character(const std::string& s, size_t& i) {
    // Leaves i on the first byte of the next character. There is no bounds check here; a sequence
    // cut short would read past the end, so the text must already have passed the parser.
    const auto lead = static_cast<uint8_t>(s[i++]);
    if (lead < 0x80) return lead;
    const int n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The mask drops the length marker from the lead byte: it keeps five bits for n = 2, four for
    // n = 3 and three for n = 4. For the bytes C3 A9, n is 2, C3 & 1F gives 3, and 3 << 6 | 29
    // gives E9, the letter é.
    char32_t c = lead & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(s[i++]) & 0x3F);
    return c;
}

// The values of one object into a record, or the first member that the
// field editor would not have stored, and why.
class RecordReader {
public:
    // The record is cleared as soon as the reader is made, so whatever it held is gone even when
    // read fails later. clear_report also wants totals to clear; those are thrown away, since
    // totals are computed from the finished record.
    explicit RecordReader(ReportRecord& record) : record_(record) {
        ReportTotals unused{};
        clear_report(record_, unused);
    }

    bool read(const Value& report);
    // The member and reason mean something only after read has returned false; before that both
    // are empty.
    const std::string& member() const { return member_; }
    const std::string& reason() const { return reason_; }

private:
    // Returns false so that a check can record its refusal and leave in one statement. A second
    // call would overwrite the first, so callers must stop at the first refusal.
    bool refuse(const std::string& member, const std::string& reason) {
        member_ = member;
        reason_ = reason;
        return false;
    }

    // Must come before any use of v: a null pointer stands for a member the object does not have,
    // and after true v can be dereferenced and has the wanted type.
    bool present(const Value* v, const std::string& member, Type type, const char* what) {
        if (v == nullptr) return refuse(member, "missing");
        if (v->type != type) return refuse(member, std::string("not ") + what);
        return true;
    }

    // Text as code page 437, the export's glyphs for control bytes back to
    // those bytes; trailing blanks are the field's padding.
    bool text(const Value* v, const std::string& member, Slice s, int index) {
        if (!present(v, member, Type::string, "a string")) return false;
        uint8_t bytes[256];
        int n = 0;
        for (size_t i = 0; i < v->text.size();) {
            const char32_t c = next_character(v->text, i);
            const int code = cp437_from_unicode(c);
            // A negative code means that code page 437 has no place for the character, as with the
            // euro sign, reported as U+20AC. The report is refused rather than stored with a
            // substitute.
            if (code < 0) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
                return refuse(member, std::string("the character ") + hex + " is not in code page 437");
            }
            // Characters beyond the buffer are counted but not stored, so n stays the true length
            // and the check against the field below refuses the text instead of cutting it.
            if (n < static_cast<int>(sizeof bytes)) bytes[n] = static_cast<uint8_t>(code);
            ++n;
        }
        while (n > 0 && n <= static_cast<int>(sizeof bytes) && bytes[n - 1] == ' ') --n;
        // Compared after the trailing blanks are gone, so a text padded with blanks to more than
        // the field's width, but within the buffer, still fits.
        if (n > s.length) return refuse(member, "longer than its " + std::to_string(s.length) + " characters");
        // Only the n characters are copied; the rest of the field keeps what clear_report put
        // there.
        std::memcpy(record_.at(s, index), bytes, static_cast<size_t>(n));
        return true;
    }

    // A plain, non-negative decimal that fits the field as the field
    // editor would store it.
    bool number(const Value* v, const std::string& member, Slice s, int index) {
        // The type check also guards t[0] below, because a JSON number has at least one character.
        if (!present(v, member, Type::number, "a number")) return false;
        const std::string& t = v->text;
        // Only the sign is looked at, so -0 is refused as well.
        if (t[0] == '-') return refuse(member, t + " is negative");
        // 1e2 is a valid JSON number, but the digits are taken from the text as it was typed, with
        // no step that would apply an exponent.
        if (t.find_first_of("eE") != std::string::npos)
            return refuse(member, t + " has an exponent; a plain decimal is needed");
        const auto* bytes = reinterpret_cast<const uint8_t*>(t.data());
        const int length = static_cast<int>(t.size());
        // The fit is settled before parse_typed_number writes into the record, so a number that is
        // too large is refused with the field's limit in the message.
        if (!typed_number_fits(bytes, length, s.length, s.decimals))
            return refuse(member, t + " does not fit the field (" + largest(s) + " at most)");
        parse_typed_number(bytes, length, record_.at(s, index), s.length, s.decimals);
        return true;
    }

    // A date or a day: all digits, exactly the field's number of them.
    bool digits(const Value* v, const std::string& member, Slice s, int index) {
        // A string and not a number, because JSON numbers cannot start with a zero and a value
        // such as 0105 would lose its first digit.
        if (!present(v, member, Type::string, "a string of digits")) return false;
        const std::string& t = v->text;
        // The exact length matters twice: it refuses shorter and empty strings, and it makes the
        // copy of s.length bytes below stay within the text.
        const bool all_digits = t.size() == s.length && t.find_first_not_of("0123456789") == std::string::npos;
        if (!all_digits) return refuse(member, "not " + std::to_string(s.length) + " digits");
        std::memcpy(record_.at(s, index), t.data(), s.length);
        return true;
    }

    // Null means that the refusal is already recorded and the caller has only to return false.
    // After a non-null result, items 0 to count - 1 can be read without further checks.
    const Value* array(const Value* v, const std::string& member, int count) {
        if (!present(v, member, Type::array, "an array")) return nullptr;
        if (static_cast<int>(v->items.size()) != count) {
            // The false from refuse is dropped because this function answers with a pointer.
            refuse(member, std::to_string(v->items.size()) + " elements, not " + std::to_string(count));
            return nullptr;
        }
        return v;
    }

    using Reading = bool (RecordReader::*)(const Value*, const std::string&, Slice, int);

    // A field by its member name: one value, or an array of its elements.
    bool field(const Value& report, const char* name, Slice s, Reading reading) {
        // v may be null here; it is passed on so that the reading itself reports the member as
        // missing.
        const Value* v = report.member(name);
        // The parsed object keeps repeated members, so a name given twice is refused instead of
        // one of its values being picked silently.
        if (report.count(name) > 1) return refuse(name, "given more than once");
        // A slice with a single element is a plain value in the input and keeps its bare name in
        // messages; one with more must be an array of exactly s.count elements.
        if (s.count == 1) return (this->*reading)(v, name, s, 0);
        const Value* elements = array(v, name, s.count);
        if (elements == nullptr) return false;
        for (int i = 0; i < s.count; ++i)
            if (!(this->*reading)(&elements->items[i], indexed(name, i), s, i)) return false;
        return true;
    }

    bool conferences(const Value& report);

    ReportRecord& record_;
    std::string member_;
    std::string reason_;
};

// Spells out the member pointer type because RecordReader::Reading is private. The tables of these
// rows stand inside members of RecordReader for the same reason: the readings they point to are
// private too.
struct NamedField {
    const char* name;
    Slice slice;
    bool (RecordReader::*reading)(const Value*, const std::string&, Slice, int);
};

// The input has one object per conference, while the record has one array per column, so field
// cannot be used here. Row i fills element i of each column: conferences[2].amount goes to element
// 2 of conference_amount.
bool RecordReader::conferences(const Value& report) {
    const NamedField columns[] = {
        {"date", field::conference_date, &RecordReader::digits},
        {"place", field::conference_place, &RecordReader::text},
        {"names", field::conference_names, &RecordReader::text},
        {"purpose", field::conference_purpose, &RecordReader::text},
        {"amount", field::conference_amount, &RecordReader::number},
    };
    // The number of rows comes from the date column, so the other four columns must have at least
    // as many elements. Unused rows cannot be left out of the input, as the array must have the
    // full count.
    const Value* rows = array(report.member("conferences"), "conferences", field::conference_date.count);
    if (rows == nullptr) return false;
    for (int i = 0; i < field::conference_date.count; ++i) {
        const Value& row = rows->items[i];
        const std::string at = indexed("conferences", i);
        if (!present(&row, at, Type::object, "an object")) return false;
        for (const NamedField& c : columns)
            if (!(this->*c.reading)(row.member(c.name), at + "." + c.name, c.slice, i)) return false;
    }
    return true;
}

// Members are looked up by name, so their order in the input is free and members not asked for,
// such as file and totals, do not make it fail. The order of the tables decides which fault is
// reported when there are several. After a refusal the record is partly filled and must not be
// used.
bool RecordReader::read(const Value& report) {
    const NamedField head[] = {
        {"employee_name", field::employee_name, &RecordReader::text},
        {"location", field::location, &RecordReader::text},
        {"week_ending_date", field::week_ending_date, &RecordReader::digits},
        {"trip_purpose", field::trip_purpose, &RecordReader::text},
        {"itinerary_from", field::itinerary_from, &RecordReader::text},
        {"itinerary_to", field::itinerary_to, &RecordReader::text},
        {"allowable_miles", field::allowable_miles, &RecordReader::number},
        {"mileage_rate", field::mileage_rate, &RecordReader::number},
    };
    const NamedField tail[] = {
        {"advance_cash", field::advance_cash, &RecordReader::number},
        {"advance_air_fare", field::advance_air_fare, &RecordReader::number},
        {"advance_other", field::advance_other, &RecordReader::number},
        {"notes", field::notes, &RecordReader::text},
        {"day_of_month", field::day_of_month, &RecordReader::digits},
    };
    for (const NamedField& f : head)
        if (!field(report, f.name, f.slice, f.reading)) return false;
    // Expense lines go through field too, so one whose slice has several elements is read as an
    // array, with messages such as lunch[3].
    for (int k = 0; k < 14; ++k)
        if (!field(report, line_names[k], field::expense_lines[k], &RecordReader::number)) return false;
    for (const NamedField& f : tail)
        if (!field(report, f.name, f.slice, f.reading)) return false;
    return conferences(report);
}

// ---- the totals given, against those rovat computes

struct TotalsCheck {
    // Counts each difference, while first describes only the earliest one found.
    int differing = 0;
    std::string first;  // "totals.hotel: 10.00, rovat computes 12.00"

    // A total that is absent is no difference; one of the wrong type is. Both sides are compared
    // as stored digits, not as text, so the input's spelling of the number does not count.
    void compare(const Value* given, const std::string& member, const uint8_t* computed, Slice s) {
        if (given == nullptr) return;
        uint8_t digits[exact_text_size];
        const std::string& t = given->text;
        const auto* bytes = reinterpret_cast<const uint8_t*>(t.data());
        const int length = static_cast<int>(t.size());
        // These are the conditions number sets for a field, tested here without a refusal. Their
        // order matters: t[0] is read only for a number, and only a value that fits is parsed into
        // digits.
        bool same = given->type == Type::number && t[0] != '-' && t.find_first_of("eE") == std::string::npos &&
                    typed_number_fits(bytes, length, s.length, s.decimals);
        if (same) {
            parse_typed_number(bytes, length, digits, s.length, s.decimals);
            same = std::memcmp(digits, computed, s.length) == 0;
        }
        if (same) return;
        // The count goes up before the test, so later differences are still counted though their
        // text is not built.
        if (differing++ > 0) return;
        char text[exact_text_size];
        const std::string shown = given->type == Type::number   ? t
                                  : given->type == Type::string ? "\"" + t + "\""
                                                                : "not a number";
        first = member + ": " + shown + ", rovat computes " +
                std::string(text, static_cast<size_t>(format_exact(computed, s.length, s.decimals, text)));
    }
    // Takes a total of one element or of several; absence is checked here first because given is
    // dereferenced below.
    void compare_each(const Value* given, const std::string& member, const ReportTotals& totals, Slice s) {
        if (given == nullptr) return;
        if (s.count == 1) {
            compare(given, member, totals.at(s), s);
            return;
        }
        for (int i = 0; i < s.count; ++i) {
            // When the value is not an array of the right size, it stands in for each element. A
            // string given for daily_totals therefore counts as s.count differences, the first
            // reported under index 0.
            const Value* element = given->type == Type::array && static_cast<int>(given->items.size()) == s.count
                                       ? &given->items[i]
                                       : given;
            compare(element, indexed(member, i), totals.at(s, i), s);
        }
    }
};

struct NamedTotal {
    const char* name;
    Slice slice;
};
// The line totals are not in this table because the input gives them as an object keyed by
// line_names, not as an array; warn_about_totals goes through them separately.
constexpr NamedTotal named_totals[] = {
    {"total_miles", total::total_miles},
    {"mileage_amount", total::mileage_amount},
    {"mileage_total", total::mileage_total},
    {"total_expenses", total::total_expenses},
    {"total_advances", total::total_advances},
    {"balance_due_company", total::balance_due_company},
    {"balance_due_employee", total::balance_due_employee},
    {"daily_totals", total::daily_totals},
};

// The report's own totals are kept whatever the input says; a difference
// is worth a warning, since the input was then not what rovat exported.
void warn_about_totals(const Value* given, const ReportRecord& record, const std::string& name) {
    // Nothing is returned, so a difference cannot stop the import. The record must be completely
    // read before this call, since the totals are computed from it.
    if (given == nullptr) return;
    ReportTotals totals{};
    compute_totals(record, totals);
    TotalsCheck check;
    if (given->type != Type::object) {
        check.differing = 1;
        check.first = "totals: not an object";
    } else {
        for (const NamedTotal& t : named_totals)
            check.compare_each(given->member(t.name), std::string("totals.") + t.name, totals, t.slice);
        const Value* lines = given->member("line_totals");
        for (int k = 0; k < 14 && lines != nullptr; ++k) {
            // A slice for line k alone: it starts at that line's place and has a count of 1, so
            // that totals.at and compare can treat it as a single total.
            const Slice s{total::line_totals.at(k), total::line_totals.length, 1, total::line_totals.decimals};
            check.compare(lines->member(line_names[k]), std::string("totals.line_totals.") + line_names[k],
                          totals.at(s), s);
        }
    }
    if (check.differing == 0) return;
    write_error_start(name.c_str());
    os::write_standard_error(": warning: ");
    // This part can quote a string from the input, so it goes through a different writer from the
    // fixed text around it.
    os::write_standard_error_shown(check.first.c_str());
    // The first difference is already described, so three differences end in "(and 2 more)".
    if (check.differing > 1) {
        os::write_standard_error(" (and ");
        os::write_standard_error(std::to_string(check.differing - 1).c_str());
        os::write_standard_error(" more)");
    }
    os::write_standard_error("; its own totals are kept\n");
}

// ---- names and files

// The reason a file member cannot name a report here, or nullptr.
const char* name_problem(const std::string& name) {
    // The first test that matches gives the reason, and the order matters: the empty name must be
    // caught before name[0] is read, and "." and ".." before the test for hidden names, which
    // would also match them.
    if (name.empty()) return "an empty name";
    if (name.size() >= 256) return "a name of 256 bytes or more";
    if (name.find('/') != std::string::npos) return "a name with a directory part";
    if (name == "." || name == "..") return "the directory itself or its parent, not a file name";
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<uint8_t>(name[i]);
        // In UTF-8 the control characters U+0080 to U+009F are the byte C2 followed by 80 to 9F.
        // No lower bound is needed, because in valid UTF-8 the byte after C2 is at least 80.
        const bool c1 = b == 0xC2 && i + 1 < name.size() && static_cast<uint8_t>(name[i + 1]) <= 0x9F;
        // This also catches a zero byte inside the name. The later calls take name.c_str() and
        // would otherwise work with a shorter name than the one checked.
        if (b < 0x20 || b == 0x7F || c1) return "a control character in the name";
    }
    if (name[0] == '.') return "a hidden name, which open-Old does not list";
    if (!is_report_name(name.c_str())) return "a program's name (.exe, .com, .bat), which open-Old does not list";
    return nullptr;
}

// The caller's text brings its own leading colon and blank. Callers turn errno into detail before
// the call, so the writes in here cannot change the error that is reported.
void say(const std::string& name, const char* what, const char* detail = nullptr) {
    write_error_start(name.c_str());
    os::write_standard_error(what);
    if (detail != nullptr) {
        os::write_standard_error(" (");
        os::write_standard_error(detail);
        os::write_standard_error(")");
    }
    os::write_standard_error("\n");
}

// True when the file now holds the record.
bool write_report(const std::string& name, const ReportRecord& record, bool replace) {
    const char* n = name.c_str();
    // The kind of the existing name decides the path: a missing file is created, a regular one is
    // compared first, and anything else is refused even with replace set.
    switch (os::kind_of_name(os::current_directory_handle, n)) {
        case os::NameKind::missing:
            if (os::create_file_whole(os::current_directory_handle, n, record.bytes, sizeof record.bytes)) return true;
            // The file can appear between the look and the creation. If it is now a regular file,
            // it is handled below like one that was there from the start, so it is not overwritten
            // without replace.
            if (os::kind_of_name(os::current_directory_handle, n) == os::NameKind::regular)
                break;  // made meanwhile: as any existing file
            say(name, ": cannot be written", std::strerror(errno));
            return false;
        case os::NameKind::regular: break;
        case os::NameKind::symbolic_link: say(name, ": a symbolic link, which import does not follow"); return false;
        case os::NameKind::other: say(name, ": exists and is not a regular file"); return false;
        case os::NameKind::unknown: say(name, ": cannot be looked at", std::strerror(errno)); return false;
    }
    uint8_t old[report_record_size];
    // A file that cannot be read as a whole record counts as different and is not an error by
    // itself: it is then replaced, or refused when replace is not set.
    const bool same =
        os::read_file_image(os::current_directory_handle, n, old, sizeof old).failure == os::ImageFailure::none &&
        std::memcmp(old, record.bytes, sizeof old) == 0;
    // An identical file is success even without replace, so importing the same input a second time
    // still succeeds and writes nothing.
    if (same) return true;
    if (!replace) {
        say(name, ": exists; --force replaces it");
        return false;
    }
    if (write_report_file(os::current_directory_handle, record, n)) return true;
    say(name, ": cannot be replaced", std::strerror(errno));
    return false;
}

// One element of the input: true when its file holds it afterwards.
bool import_one(const Value& report, int position, bool replace) {
    // Messages use the position, counted from 1, until the file name is known to be usable as a
    // label.
    const std::string label = "report " + std::to_string(position);
    if (report.type != Type::object) {
        say(label, ": not an object");
        return false;
    }
    const Value* file = report.member("file");
    if (file == nullptr || file->type != Type::string) {
        say(label, file == nullptr ? ": file: missing" : ": file: not a string");
        return false;
    }
    const std::string& name = file->text;
    if (const char* problem = name_problem(name)) {
        say(name, (std::string(": file: ") + problem).c_str());
        return false;
    }
    auto record = std::make_unique<ReportRecord>();
    std::string member, reason;
    // Nothing touches the disk before this has passed. The warning about totals follows because it
    // needs the full record, and it appears even if the file is then not written.
    if (!record_from_json(report, *record, member, reason)) {
        say(name, (": " + member + ": " + reason).c_str());
        return false;
    }
    warn_about_totals(report.member("totals"), *record, name);
    return write_report(name, *record, replace);
}

bool read_all(const char* source, std::string& text) {
    os::File in;
    // A single hyphen selects standard input, so a file with that name has to be given as ./-
    // instead.
    const bool standard_input = std::strcmp(source, "-") == 0;
    if (!(standard_input ? in.open_standard_input() : in.open_read(source))) {
        say(source, errno == ENOENT ? ": no such file" : ": cannot be read",
            errno == ENOENT ? nullptr : std::strerror(errno));
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        // A negative result is an error and 0 is the end of the input; a short read is neither, so
        // the loop goes on until one of the two.
        const long n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            say(source, ": cannot be read", std::strerror(errno));
            return false;
        }
        if (n == 0) return true;
        text.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

// The record is cleared first in either case. When the result is false it may be partly filled;
// when it is true, member and reason are left as the caller had them.
bool record_from_json(const Value& report, ReportRecord& record, std::string& member, std::string& reason) {
    RecordReader reader(record);
    if (reader.read(report)) return true;
    member = reader.member();
    reason = reader.reason();
    return false;
}

int import_reports(const char* source, bool replace) {
    std::string text;
    if (!read_all(source, text)) return 1;
    Value document;
    json::Error error;
    // The whole input is parsed before the first report is handled, so a syntax error in the last
    // report keeps the earlier ones from being written too.
    if (!json::parse(text, document, error)) {
        const std::string where = ": line " + std::to_string(error.line) + ", column " + std::to_string(error.column) +
                                  ": " + error.message + "; nothing imported";
        say(source, where.c_str());
        return 1;
    }
    // A single report needs no array around it and is labelled as report 1.
    if (document.type == Type::object) return import_one(document, 1, replace) ? 0 : 1;
    if (document.type != Type::array) {
        say(source, ": not a report or an array of reports; nothing imported");
        return 1;
    }
    bool all = true;
    // import_one stands to the left of && so that it runs for each element; with the operands
    // swapped, the first failure would skip the remaining reports. An empty array imports nothing
    // and gives status 0.
    for (size_t i = 0; i < document.items.size(); ++i)
        all = import_one(document.items[i], static_cast<int>(i + 1), replace) && all;
    return all ? 0 : 1;
}

}  // namespace rovat::cli
