// The printed page: the form as stored with every value written into its
// cells, framed by the chosen printer's control sequences.
#include "print/print_stream.h"

#include <array>
#include <cstring>

#include "print/printer.h"
#include "report/format.h"

namespace rovat {

namespace {
#include "print/print_template.inc"
static_assert(sizeof print_template_image == print_template_rows * print_columns);

constexpr int blank_ruled_row = 16, spacer_row = 60;
constexpr char heading[] = "WEEKLY EXPENSE REPORT";

enum class Form : uint8_t { text, miles, amount, signed_amount, total, signed_total, date, rate };
enum class Source : uint8_t { record, totals };

// One value of the form; a slice of several elements goes down the rows
// (row_step) or across the day columns (column_step).
struct PrintValue {
    uint8_t row, column;
    Source source;
    Slice slice;
    Form form;
    uint8_t row_step = 0, column_step = 0;
};

constexpr int day_step = 11;
constexpr Slice element(Slice s, int index) { return Slice{s.at(index), s.length, 1, s.decimals}; }

// How a slice of several elements is laid out: one value, or its elements
// down the rows or across the day columns.
enum class Spread : uint8_t { one, down, across };

constexpr uint8_t expense_rows[14] = {15, 18, 19, 20, 23, 24, 25, 26, 27, 29, 31, 34, 35, 36};

constexpr auto make_value_table() {
    using enum Form;
    using enum Spread;
    constexpr Source rec = Source::record, tot = Source::totals;
    struct Table {
        PrintValue values[26 + 2 * 14];
        int count = 0;
        constexpr void add(PrintValue v, Spread spread = Spread::one) {
            if (spread == Spread::down) v.row_step = 1;
            if (spread == Spread::across) v.column_step = day_step;
            values[count++] = v;
        }
    } t{};
    // clang-format off
    t.add({.row = 1,  .column = 8,   .source = rec, .slice = field::employee_name,        .form = text});
    t.add({.row = 1,  .column = 46,  .source = rec, .slice = field::location,             .form = text});
    t.add({.row = 1,  .column = 118, .source = rec, .slice = field::week_ending_date,     .form = date});
    t.add({.row = 3,  .column = 25,  .source = rec, .slice = field::trip_purpose,         .form = text});
    t.add({.row = 5,  .column = 49,  .source = rec, .slice = field::day_of_month,         .form = text},          across);
    t.add({.row = 7,  .column = 44,  .source = rec, .slice = field::itinerary_from,       .form = text},          across);
    t.add({.row = 9,  .column = 44,  .source = rec, .slice = field::itinerary_to,         .form = text},          across);
    t.add({.row = 11, .column = 47,  .source = rec, .slice = field::allowable_miles,      .form = miles},         across);
    t.add({.row = 11, .column = 125, .source = tot, .slice = total::total_miles,          .form = miles});
    t.add({.row = 13, .column = 10,  .source = rec, .slice = field::mileage_rate,         .form = rate});
    t.add({.row = 13, .column = 45,  .source = tot, .slice = total::mileage_amount,       .form = signed_amount}, across);
    t.add({.row = 13, .column = 122, .source = tot, .slice = total::mileage_total,        .form = signed_total});
    for (int k = 0; k < 14; ++k) {
        const uint8_t row = expense_rows[k];
        const Slice line_total = element(total::line_totals, k);
        t.add({.row = row, .column = 45,  .source = rec, .slice = field::expense_lines[k], .form = amount}, across);
        t.add({.row = row, .column = 122, .source = tot, .slice = line_total,              .form = total});
    }
    t.add({.row = 38, .column = 44,  .source = tot, .slice = total::daily_totals,         .form = total},         across);
    t.add({.row = 38, .column = 122, .source = tot, .slice = total::total_expenses,       .form = total});
    t.add({.row = 40, .column = 111, .source = rec, .slice = field::advance_cash,         .form = amount});
    t.add({.row = 41, .column = 111, .source = rec, .slice = field::advance_air_fare,     .form = amount});
    t.add({.row = 42, .column = 111, .source = rec, .slice = field::advance_other,        .form = amount});
    t.add({.row = 42, .column = 122, .source = tot, .slice = total::total_advances,       .form = total});
    t.add({.row = 43, .column = 2,   .source = rec, .slice = field::conference_date,      .form = date},          down);
    t.add({.row = 43, .column = 13,  .source = rec, .slice = field::conference_place,     .form = text},          down);
    t.add({.row = 43, .column = 26,  .source = rec, .slice = field::conference_names,     .form = text},          down);
    t.add({.row = 43, .column = 48,  .source = rec, .slice = field::conference_purpose,   .form = text},          down);
    t.add({.row = 43, .column = 65,  .source = rec, .slice = field::conference_amount,    .form = amount},        down);
    t.add({.row = 44, .column = 122, .source = tot, .slice = total::balance_due_company,  .form = total});
    t.add({.row = 45, .column = 122, .source = tot, .slice = total::balance_due_employee, .form = total});
    t.add({.row = 55, .column = 5,   .source = rec, .slice = field::notes,                .form = text},          down);
    // clang-format on
    return t;
}
constexpr auto value_table = make_value_table();
static_assert(value_table.count == sizeof value_table.values / sizeof value_table.values[0]);

void write_value(uint8_t* line, int column, Form form, const uint8_t* digits, int length) {
    uint8_t* at = line + column;
    switch (form) {
        case Form::text: std::memcpy(at, digits, length); break;
        case Form::miles: format_amount(digits, 5, 0, at); break;
        case Form::amount: format_amount(digits, 6, 2, at); break;
        case Form::signed_amount: format_signed_amount(digits, 6, 2, at); break;
        // The 8-digit totals print their seven low digits: the top digit is
        // dropped, and the sign is read from the first printed digit.
        case Form::total: format_amount(digits + 1, 7, 2, at); break;
        case Form::signed_total: format_signed_amount(digits + 1, 7, 2, at); break;
        case Form::date: format_date(digits, at); break;
        case Form::rate:
            at[0] = '.';
            std::memcpy(at + 1, digits, 3);
            break;
    }
}

// A printer takes control bytes in a value as commands: an ESC sequence from
// a report would reprogram it, CR, LF and FF would break the page, and NUL
// (a record not yet cleared, blank on the screen) would be dropped and pull
// the rest of the line out of its columns. They print as blanks; code page
// 437 characters from 0x80 up print as they are.
constexpr bool is_control(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }
constexpr auto printed_byte = [] {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = is_control(static_cast<uint8_t>(b)) ? ' ' : static_cast<uint8_t>(b);
    return table;
}();
void blank_controls(uint8_t* text, size_t count) {
    for (size_t i = 0; i < count; ++i) text[i] = printed_byte[text[i]];
}

// Only the values can bring control bytes onto the page.
constexpr bool template_prints_as_stored() {
    for (uint8_t byte : print_template_image)
        if (is_control(byte)) return false;
    return true;
}
static_assert(template_prints_as_stored());

// The cells write_value fills for a form.
constexpr int printed_width(Form form, int length) {
    switch (form) {
        case Form::text: return length;
        case Form::miles: return 5;
        case Form::amount: return 7;
        case Form::signed_amount:  // with its sign
        case Form::total:
        case Form::date: return 8;
        case Form::signed_total: return 9;
        case Form::rate: return 4;
    }
    return print_columns + 1;
}

// Every value is written once into the whole page, so each must stay in its
// own row and on the page.
constexpr bool values_fit_their_rows() {
    for (int v = 0; v < value_table.count; ++v) {
        const PrintValue& value = value_table.values[v];
        const int last = value.slice.count - 1;
        if (value.row + last * value.row_step >= print_template_rows ||
            value.column + last * value.column_step + printed_width(value.form, value.slice.length) > print_columns)
            return false;
    }
    return true;
}
static_assert(values_fit_their_rows());

// The form as stored with every value written in, rows 0 to 60.
using FormPage = uint8_t[print_template_rows * print_columns];

void build_page(const PrintedReport& report, FormPage& page) {
    std::memcpy(page, print_template_image, sizeof page);
    for (int v = 0; v < value_table.count; ++v) {
        const PrintValue& value = value_table.values[v];
        for (int i = 0; i < value.slice.count; ++i) {
            const uint8_t* digits =
                value.source == Source::record ? report.record.at(value.slice, i) : report.totals.at(value.slice, i);
            uint8_t* line = page + (value.row + i * value.row_step) * print_columns;
            const int column = value.column + i * value.column_step;
            write_value(line, column, value.form, digits, value.slice.length);
            blank_controls(line + column, static_cast<size_t>(printed_width(value.form, value.slice.length)));
        }
    }
}

// Appends while there is room; the count says how much was written.
struct Stream {
    uint8_t* out;
    size_t capacity;
    size_t count = 0;
    void put(const void* bytes, size_t n) {
        if (n > capacity - count) n = capacity - count;
        std::memcpy(out + count, bytes, n);
        count += n;
    }
    void put(uint8_t byte) { put(&byte, 1); }
};

void put_form_row(const FormPage& page, Stream& stream, int row) {
    static constexpr uint8_t line_end[] = {10, 13};  // LF, then CR
    stream.put(page + row * print_columns, print_columns);
    stream.put(line_end, sizeof line_end);
}

// Columns 0-29 the name, the heading at 56 (Epson) or 58 (LaserJet, with a
// blank after it), then CR LF.
void put_title_line(const PrintedReport& report, Stream& stream, bool laserjet) {
    uint8_t line[82];
    const size_t heading_column = laserjet ? 58 : 56;
    const size_t text_length = heading_column + sizeof heading - 1 + (laserjet ? 1 : 0);
    std::memset(line, ' ', sizeof line);
    std::memcpy(line, report.name, printed_name_width);
    blank_controls(line, printed_name_width);
    std::memcpy(line + heading_column, heading, sizeof heading - 1);
    line[text_length] = 13;
    line[text_length + 1] = 10;
    stream.put(line, text_length + 2);
}

// The LaserJet's taller page gets extra blank ruled rows in the day columns.
bool doubled_on_laserjet(int row) {
    return row == 16 || row == 20 || row == 27 || row == 29 || row == 31 || row == 33 || row == 36;
}

}  // namespace

size_t build_print_stream(const PrintedReport& report, uint8_t* out, size_t capacity) {
    Stream stream{out, capacity};
    const bool laserjet = report.printer == PrinterType::laserjet;
    stream.put(13);
    stream.put(10);
    if (laserjet) {
        stream.put(laserjet_start, sizeof laserjet_start);
        stream.put(title_font, sizeof title_font);
        put_title_line(report, stream, true);
        stream.put(body_font, sizeof body_font);
    } else {
        put_title_line(report, stream, false);
        stream.put(condensed_on, sizeof condensed_on);
    }
    FormPage page;
    build_page(report, page);
    for (int row = 0; row < 60; ++row) {
        if (laserjet && row == 59)
            for (int n = 0; n < 3; ++n) put_form_row(page, stream, spacer_row);
        put_form_row(page, stream, row);
        if (laserjet && doubled_on_laserjet(row)) put_form_row(page, stream, blank_ruled_row);
    }
    if (laserjet)
        stream.put(laserjet_end, sizeof laserjet_end);
    else
        stream.put(epson_end, sizeof epson_end);
    return stream.count;
}

const uint8_t* print_template_row(int row) { return print_template_image + row * print_columns; }

}  // namespace rovat
