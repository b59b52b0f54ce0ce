#include "cli/export.h"

#include <algorithm>
#include <array>
#include <bit>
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
#include "report/digits.h"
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
// for a byte that is no digit. A lookup, where digits go one at a time.
struct DigitTable {
    char of[256];
    constexpr DigitTable() : of{} {
        for (int b = 0; b < 256; ++b) of[b] = b >= '0' && b <= '9' ? static_cast<char>(b) : '0';
    }
};
constexpr DigitTable digit_table;

char digit(uint8_t byte) { return digit_table.of[byte]; }

// Amounts are most of the output, so their digits go eight bytes at a time:
// a word's lowest byte is the first in memory, whatever the machine's order.
uint64_t in_memory_order(uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(word);
    return word;
}
// Width bytes as a word, the rest 0, read in whole loads of 4, 2 and 1
// (read back from a word in memory, a narrower copy would stall the load).
template <int Width>
uint64_t load_bytes(const uint8_t* bytes) {
    static_assert(Width >= 0 && Width <= 8);
    if constexpr (Width == 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        return in_memory_order(word);
    } else if constexpr (Width >= 4) {
        uint32_t first = 0;
        std::memcpy(&first, bytes, sizeof first);
        if constexpr (std::endian::native == std::endian::big) first = __builtin_bswap32(first);
        return first | load_bytes<Width - 4>(bytes + 4) << 32;
    } else if constexpr (Width >= 2) {
        uint16_t first = 0;
        std::memcpy(&first, bytes, sizeof first);
        if constexpr (std::endian::native == std::endian::big) first = __builtin_bswap16(first);
        return first | load_bytes<Width - 2>(bytes + 2) << 16;
    } else if constexpr (Width == 1) {
        return bytes[0];
    } else {
        return 0;
    }
}
// Writes all eight bytes; the caller advances over those it means.
void store_word(char* p, uint64_t word) {
    word = in_memory_order(word);
    std::memcpy(p, &word, sizeof word);
}

constexpr uint64_t each_byte(uint8_t b) { return 0x0101010101010101u * b; }

// Each byte that is a digit as it is, every other byte as '0' (as digit()).
uint64_t digit_text(uint64_t word) {
    const uint64_t low = word & each_byte(0x7F);
    // The top bit of each byte: set where the low seven bits reach '0',
    // reach past '9', and where the byte is above 0x7F.
    const uint64_t from_zero = (low + each_byte(0x80 - '0')) & each_byte(0x80);
    const uint64_t past_nine = (low + each_byte(0x80 - '9' - 1)) & each_byte(0x80);
    const uint64_t is_digit = from_zero & ~past_nine & ~word & each_byte(0x80);
    const uint64_t keep = (is_digit >> 7) * 0xFF;
    return (word & keep) | (each_byte('0') & ~keep);
}

// Width bytes of a digit string as eight digits (any beyond Width '0').
// Stored bytes are nearly always digits already: each byte's high half is
// 3 and its low half stays below 16 with 6 added exactly when it is one
// (a carry out of a byte comes only from a byte whose high half is not 3).
template <int Width>
uint64_t digit_word(const uint8_t* digits) {
    constexpr uint64_t padding = Width == 8 ? 0 : each_byte('0') << (8 * (Width % 8));
    const uint64_t word = load_bytes<Width>(digits) | padding;
    const uint64_t high = word & each_byte(0xF0), raised = (word + each_byte(0x06)) & each_byte(0xF0);
    if ((high | raised >> 4) == each_byte(0x33)) return word;
    return digit_text(word);
}

// An exact decimal of a Width-digit string with Decimals implied, its
// digits in text (the first in the lowest byte): the integer digits without
// leading zeros (at least one), the point and the stored decimals. Writes
// up to eight bytes past the end it returns.
template <int Width, int Decimals>
char* put_number_text(char* p, uint64_t text) {
    constexpr int integer = Width - Decimals;
    if constexpr (integer <= 0) {
        *p++ = '0';
    } else {
        int skip = 0;
        if constexpr (integer > 1) {
            // The first digit other than '0' among all but the last integer digit.
            constexpr uint64_t last = uint64_t{0xFF} << (8 * (integer - 1));
            skip = std::countr_zero(((text ^ each_byte('0')) & (last - 1)) | last) / 8;
        }
        store_word(p, text >> (8 * skip));
        p += integer - skip;
    }
    if constexpr (Decimals > 0) {
        *p = '.';
        store_word(p + 1, text >> (8 * integer));
        p += 1 + Decimals;
    }
    return p;
}
// The number of a stored digit string.
template <int Width, int Decimals>
char* put_number(char* p, const uint8_t* digits) {
    return put_number_text<Width, Decimals>(p, digit_word<Width>(digits));
}
// The number of digits already made digits, with eight bytes to read.
template <int Width, int Decimals>
char* put_clean_number(char* p, const uint8_t* digits) {
    return put_number_text<Width, Decimals>(p, load_bytes<8>(digits));
}

// Digits already made digits, with eight bytes to read, as they are.
template <int Width>
char* put_clean_digits(char* p, const uint8_t* digits) {
    store_word(p, load_bytes<8>(digits));
    return p + Width;
}

// What follows a piece of fixed text in a report's layout: the value of a
// field (read from the record or the totals), or nothing at the end.
enum class Value : uint8_t {
    none,
    json_text,
    csv_text,
    number_5_0,  // width and decimals
    number_3_3,
    number_6_2,
    number_8_2,
    digits_6,
    digits_2,
    week_ending_iso,
    day_iso,  // the week's days, as many as the count
    week_ending_shown,
};

// The number value for a digits field's width and decimals.
constexpr Value number_value(Slice s) {
    if (s.length == 5 && s.decimals == 0) return Value::number_5_0;
    if (s.length == 3 && s.decimals == 3) return Value::number_3_3;
    if (s.length == 6 && s.decimals == 2) return Value::number_6_2;
    if (s.length == 8 && s.decimals == 2) return Value::number_8_2;
    return Value::none;
}

// The number of a digits field of any shape: those of the record's fields
// eight digits at a time, any other a digit at a time.
char* put_number(char* p, Slice shape, const uint8_t* digits) {
    switch (number_value(shape)) {
        case Value::number_5_0: return put_number<5, 0>(p, digits);
        case Value::number_3_3: return put_number<3, 3>(p, digits);
        case Value::number_6_2: return put_number<6, 2>(p, digits);
        case Value::number_8_2: return put_number<8, 2>(p, digits);
        default: break;
    }
    const int integer = shape.length - shape.decimals;
    int i = 0;
    while (i < integer - 1 && digit(digits[i]) == '0') ++i;
    if (integer <= 0) *p++ = '0';
    for (; i < integer; ++i) *p++ = digit(digits[i]);
    if (shape.decimals > 0) {
        *p++ = '.';
        for (int k = integer; k < shape.length; ++k) *p++ = digit(digits[k]);
    }
    return p;
}

// The week-ending date and the dates of its seven days, when it is a date.
struct WeekDates {
    bool valid = false;
    CalendarDate ending{};
    explicit WeekDates(const ReportRecord& record) {
        valid = date_from_digits(record.at(field::week_ending_date), ending);
    }
    CalendarDate day(int d) const { return day_of_week_ending(ending, d); }
};

constexpr size_t max_escaped = 6;  // the longest escape of one byte

// The top bit of each byte that is 0.
constexpr uint64_t zero_bytes(uint64_t word) {
    return ~(((word & each_byte(0x7F)) + each_byte(0x7F)) | word) & each_byte(0x80);
}

// Text without its trailing blanks (a byte 0 shows as a blank too).
int trimmed_length(const uint8_t* bytes, int length) {
    if (length < 8) {
        while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == 0)) --length;
        return length;
    }
    // Most text fields are mostly blank: eight bytes at a time from the end,
    // the last of them the field's first eight, cut at what is left.
    auto last_shown = [](uint64_t word) { return (63 - std::countl_zero(word)) / 8 + 1; };
    auto shown = [](uint64_t word) {
        return ~(zero_bytes(word) | zero_bytes(word ^ each_byte(' '))) & each_byte(0x80);
    };
    int end = length;
    for (; end >= 8; end -= 8) {
        const uint64_t word = load_bytes<8>(bytes + end - 8);
        if (word == each_byte(' ') || word == 0) continue;
        if (const uint64_t in_word = shown(word); in_word != 0) return end - 8 + last_shown(in_word);
    }
    if (end == 0) return 0;
    const uint64_t first = load_bytes<8>(bytes), left = (uint64_t{1} << (8 * end)) - 1;
    if (((first ^ each_byte(' ')) & left) == 0 || (first & left) == 0) return 0;
    const uint64_t in_first = shown(first) & left;
    return in_first != 0 ? last_shown(in_first) : 0;
}

// Trimmed text through the table, quoted when the format asks for it: JSON
// always (its quotes are the caller's), CSV when it holds a quote or a comma.
// Each copy is of a whole slot.
char* put_text(char* p, const TextTable& table, const uint8_t* bytes, int length, Quoting quoting) {
    length = trimmed_length(bytes, length);
    const bool quoted =
        quoting == Quoting::csv && std::any_of(bytes, bytes + length, [](uint8_t b) { return b == '"' || b == ','; });
    if (quoted) *p++ = '"';
    const auto q = static_cast<size_t>(quoting);
    for (int i = 0; i < length; ++i) {
        std::memcpy(p, table.bytes[q][bytes[i]], TextTable::slot);
        p += table.length[q][bytes[i]];
    }
    if (quoted) *p++ = '"';
    return p;
}
// A text field of a layout: most are blank, which a look at each of its
// words tells without a call (a word of blanks and 0 bytes mixed takes the
// whole way, which trims it as well).
template <int Length, Quoting quoting>
[[gnu::always_inline]] inline char* put_text_field(char* p, const TextTable& table, const uint8_t* bytes) {
    if constexpr (Length >= 8) {
        bool blank = true;
        for (int at = 0; at < Length; at += 8) {
            const uint64_t word = load_bytes<8>(bytes + std::min(at, Length - 8));
            blank = blank && (word == each_byte(' ') || word == 0);
        }
        if (blank) return p;
    }
    return put_text(p, table, bytes, Length, quoting);
}
// The most put_text writes for length bytes, with what its copies overrun.
constexpr size_t most_text_bytes(size_t length) { return length * max_escaped + 2 + TextTable::slot; }

// "2026-12-19", or nothing for no date.
char* put_iso_date(char* p, bool valid, CalendarDate date) {
    if (!valid) return p;
    format_iso_date(date, p);
    return p + iso_date_length;
}

// The record and the totals with every byte of a digits field a digit
// (any other byte '0'), and room after each for reads of a whole word.
struct CleanDigits {
    uint8_t record[report_record_size + sizeof(uint64_t)];
    uint8_t totals[report_totals_size + sizeof(uint64_t)];
};

// What a report's values are read from: text from the record, numbers and
// dates from its clean digits.
struct Sources {
    const ReportRecord& record;
    const CleanDigits& digits;
    const WeekDates& week;
    const TextTable& text;
};

// A format's report as a fixed list of pieces: fixed text (keys,
// separators, brackets), each followed by one value or by the elements of
// an array, separated. Built while compiling, so that writing a report is
// straight code: one copy and one run of values per piece, into room
// reserved once, every offset, length and count a constant.
class Layout {
public:
    enum class Block : uint8_t { record, totals };
    static constexpr size_t literal_copy = 32;

    struct Piece {
        uint16_t literal;  // in the pool
        uint8_t literal_length;
        Value value;
        Block block;
        uint8_t length;  // of each field, the next this far on
        uint16_t offset;
        uint8_t count;
        uint8_t separator_length;
        char separator[4];  // copied whole
    };
    struct Range {
        int begin;
        int end;
    };

    constexpr void literal(std::string_view text) {
        for (const char c : text) pool_[pool_size_++] = c;
    }
    // count values from the field at offset, each length bytes after the
    // last, with separator between them.
    constexpr void add(Value value, Block block, int offset, int length, int count = 1,
                       std::string_view separator = {}) {
        // Fixed text longer than one copy goes in pieces of its own.
        while (pool_size_ - literal_start_ > literal_copy) close(Piece{}, literal_copy);
        Piece piece{};
        piece.value = value;
        piece.block = block;
        piece.length = static_cast<uint8_t>(length);
        piece.offset = static_cast<uint16_t>(offset);
        piece.count = static_cast<uint8_t>(count);
        piece.separator_length = static_cast<uint8_t>(separator.size());
        for (size_t i = 0; i < separator.size(); ++i) piece.separator[i] = separator[i];
        close(piece, pool_size_ - literal_start_);
        if (value >= Value::number_5_0 && value <= Value::digits_2) {
            auto& ranges = digit_ranges_[static_cast<size_t>(block)];
            ranges.items[ranges.count++] = {offset, offset + length * count};
        }
    }
    // Element index of s, or count elements from it.
    constexpr void add(Value value, Block block, Slice s, int index, int count = 1, std::string_view separator = {}) {
        add(value, block, s.at(index), s.length, count, separator);
    }
    // After the last value: the fixed text that ends the report.
    constexpr void finish() {
        add(Value::none, Block::record, 0, 0);
        pool_size_ += literal_copy;  // each copy reads a whole literal_copy (zeros)
        merge(digit_ranges_[0], report_record_size);
        merge(digit_ranges_[1], report_totals_size);
    }

    // The clean digits of the fields the layout reads as numbers or dates.
    void clean(const ReportRecord& record, const ReportTotals& totals, CleanDigits& digits) const {
        const Ranges& in_record = digit_ranges_[static_cast<size_t>(Block::record)];
        for (int i = 0; i < in_record.count; ++i) {
            const Range r = in_record.items[i];
            digits_or_zero(record.bytes + r.begin, r.end - r.begin, '0', digits.record + r.begin);
        }
        // The totals are digits as computed: a copy is clean.
        if (digit_ranges_[static_cast<size_t>(Block::totals)].count > 0)
            std::memcpy(digits.totals, totals.bytes, sizeof totals.bytes);
    }

    // The most one report writes, with what the last copies overrun.
    constexpr size_t most_bytes() const { return most_bytes_ + literal_copy + sizeof(uint64_t); }

    constexpr size_t size() const { return piece_count_; }
    constexpr const Piece& piece(size_t i) const { return pieces_[i]; }
    constexpr const char* pool() const { return pool_; }

private:
    static constexpr size_t pool_capacity = 4096, piece_capacity = 256, range_capacity = 256;

    constexpr void close(const Piece& value, size_t literal_length) {
        Piece piece = value;
        piece.literal = static_cast<uint16_t>(literal_start_);
        piece.literal_length = static_cast<uint8_t>(literal_length);
        pieces_[piece_count_++] = piece;
        literal_start_ += literal_length;
        const size_t count = piece.count;
        most_bytes_ += literal_length + count * most_value_bytes(piece.value, piece.length) +
                       (count > 0 ? count - 1 : 0) * piece.separator_length;
    }

    static constexpr size_t most_value_bytes(Value value, size_t length) {
        switch (value) {
            case Value::none: return 0;
            case Value::json_text:
            case Value::csv_text: return most_text_bytes(length);
            case Value::week_ending_iso:
            case Value::day_iso: return iso_date_length;
            case Value::week_ending_shown: return most_text_bytes(8);
            default: return length + 2;  // a number's point and leading '0'
        }
    }

    struct Ranges {
        Range items[range_capacity];
        int count;
    };
    // The ranges in order, those that overlap or nearly meet joined, each
    // at least a vector long inside the block: a few bytes more cost less
    // to clean than another call or a byte at a time.
    static constexpr void merge(Ranges& ranges, int block_size) {
        constexpr int vector = 16;
        Range* const first = ranges.items;
        Range* const last = ranges.items + ranges.count;
        for (Range* r = first; r != last; ++r) {
            r->end = std::min(std::max(r->end, r->begin + vector), block_size);
            r->begin = std::max(std::min(r->begin, r->end - vector), 0);
        }
        std::sort(first, last, [](Range a, Range b) { return a.begin < b.begin; });
        int joined = 0;
        for (const Range* r = first; r != last; ++r)
            if (joined > 0 && r->begin <= ranges.items[joined - 1].end + vector)
                ranges.items[joined - 1].end = std::max(ranges.items[joined - 1].end, r->end);
            else
                ranges.items[joined++] = *r;
        ranges.count = joined;
    }

    char pool_[pool_capacity]{};
    size_t pool_size_ = 0;
    size_t literal_start_ = 0;
    Piece pieces_[piece_capacity]{};
    size_t piece_count_ = 0;
    size_t most_bytes_ = 0;
    Ranges digit_ranges_[2]{};  // of the record and of the totals
};
using Block = Layout::Block;

// Each of the piece's values, the separator between them.
template <const Layout::Piece& piece, class Put>
char* each(char* p, const uint8_t* x, Put put) {
    p = put(p, x);
    for (int i = 1; i < piece.count; ++i) {
        std::memcpy(p, piece.separator, sizeof piece.separator);
        p = put(p + piece.separator_length, x + i * piece.length);
    }
    return p;
}
template <const Layout::Piece& piece, char* (*put)(char*, const uint8_t*)>
char* each(char* p, const uint8_t* x) {
    return each<piece>(p, x, [](char* q, const uint8_t* y) { return put(q, y); });
}

// The dates of the week's days, for the piece's count of days.
template <const Layout::Piece& piece>
char* put_days(char* p, const WeekDates& week) {
    for (int d = 0; d < piece.count; ++d) {
        if (d > 0) {
            std::memcpy(p, piece.separator, sizeof piece.separator);
            p += piece.separator_length;
        }
        p = put_iso_date(p, week.valid, week.valid ? week.day(d) : CalendarDate{});
    }
    return p;
}

// The date as page 1 shows it, without the blanks around it.
char* put_shown_date(char* p, const Sources& s) {
    uint8_t stored[6], shown[8];
    for (int i = 0; i < 6; ++i) stored[i] = static_cast<uint8_t>(digit(s.record.at(field::week_ending_date)[i]));
    format_date(stored, shown);
    int first = 0, end = 8;
    while (first < end && shown[first] == ' ') ++first;
    while (end > first && shown[end - 1] == ' ') --end;
    return put_text(p, s.text, shown + first, end - first, Quoting::csv);
}

// Piece I of layout L: its fixed text, then its values. The bytes of the
// record and of its clean digits come as pointers of their own, so that
// what p writes cannot make them be read again.
template <const Layout& L, size_t I>
[[gnu::always_inline]] inline char* put_piece(char* p, const Sources& s, const uint8_t* record,
                                              const uint8_t* clean_record, const uint8_t* clean_totals) {
    static constexpr Layout::Piece piece = L.piece(I);
    std::memcpy(p, L.pool() + piece.literal, Layout::literal_copy);
    p += piece.literal_length;
    const uint8_t* const text = record + piece.offset;
    const uint8_t* const x = (piece.block == Block::record ? clean_record : clean_totals) + piece.offset;
    if constexpr (piece.value == Value::json_text)
        return each<piece>(p, text, [&s](char* q, const uint8_t* y) {
            return put_text_field<piece.length, Quoting::json>(q, s.text, y);
        });
    else if constexpr (piece.value == Value::csv_text)
        return put_text_field<piece.length, Quoting::csv>(p, s.text, text);
    else if constexpr (piece.value == Value::number_5_0)
        return each<piece, put_clean_number<5, 0>>(p, x);
    else if constexpr (piece.value == Value::number_3_3)
        return each<piece, put_clean_number<3, 3>>(p, x);
    else if constexpr (piece.value == Value::number_6_2)
        return each<piece, put_clean_number<6, 2>>(p, x);
    else if constexpr (piece.value == Value::number_8_2)
        return each<piece, put_clean_number<8, 2>>(p, x);
    else if constexpr (piece.value == Value::digits_6)
        return each<piece, put_clean_digits<6>>(p, x);
    else if constexpr (piece.value == Value::digits_2)
        return each<piece, put_clean_digits<2>>(p, x);
    else if constexpr (piece.value == Value::week_ending_iso)
        return put_iso_date(p, s.week.valid, s.week.ending);
    else if constexpr (piece.value == Value::day_iso)
        return put_days<piece>(p, s.week);
    else if constexpr (piece.value == Value::week_ending_shown)
        return put_shown_date(p, s);
    else
        return p;
}

// A report of layout L, after its file name; returns the end of what it wrote.
template <const Layout& L>
char* write_layout(char* p, const Sources& s) {
    const uint8_t* const record = s.record.bytes;
    const uint8_t* const clean_record = s.digits.record;
    const uint8_t* const clean_totals = s.digits.totals;
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((p = put_piece<L, I>(p, s, record, clean_record, clean_totals)), ...);
    }
    (std::make_index_sequence<L.size()>{});
    return p;
}
using LayoutWriter = char* (*)(char* p, const Sources& s);

class Writer {
public:
    explicit Writer(Output& out) : out_(out) {}

    void text(const uint8_t* bytes, int length, Quoting quoting) {
        char* const start = out_.room(most_text_bytes(static_cast<size_t>(length)));
        char* p = start;
        if (quoting == Quoting::json) *p++ = '"';
        p = put_text(p, text_, bytes, length, quoting);
        if (quoting == Quoting::json) *p++ = '"';
        out_.advance(static_cast<size_t>(p - start));
    }

    // A native file name: well-formed UTF-8 as it is; each ill-formed
    // sequence (a stray byte, a surrogate, a value above U+10FFFF, an
    // overlong form, a cut-off character: its longest start that could
    // still have become a character) as U+FFFD, as decoders replace them.
    void native(const char* name, Quoting quoting) {
        const auto* p = reinterpret_cast<const uint8_t*>(name);
        const size_t length = std::strlen(name);
        // Most names are plain ASCII that neither format changes or quotes
        // (a report file's name has fewer than PATH_MAX bytes).
        constexpr size_t longest_plain = 4096;
        if (length < longest_plain && std::all_of(p, p + length, [](uint8_t b) {
                return b >= ' ' && b <= 0x7F && b != '"' && b != '\\' && b != ',';
            })) {
            const bool json = quoting == Quoting::json;
            char* const start = out_.room(length + 2);
            char* q = start;
            if (json) *q++ = '"';
            q = std::copy_n(name, length, q);
            if (json) *q++ = '"';
            out_.advance(static_cast<size_t>(q - start));
            return;
        }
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

    // An exact decimal of a digits field's shape.
    void number(const uint8_t* digits, Slice shape) {
        char* const start = out_.room(shape.length + 2 + sizeof(uint64_t));
        out_.advance(static_cast<size_t>(put_number(start, shape, digits) - start));
    }

    // "2026-12-19", or nothing for no date.
    void iso_date(bool valid, CalendarDate date) {
        char* const start = out_.room(iso_date_length);
        out_.advance(static_cast<size_t>(put_iso_date(start, valid, date) - start));
    }

    // A report of a layout, after its file name.
    void report(const Layout& layout, LayoutWriter write, const Sources& s) {
        char* const start = out_.room(layout.most_bytes());
        out_.advance(static_cast<size_t>(write(start, s) - start));
    }

    const TextTable& table() const { return text_; }
    Output& out() { return out_; }

private:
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

// A row after its file name.
constexpr Layout csv_layout() {
    Layout l;
    for (Slice s : {field::employee_name, field::location}) {
        l.literal(",");
        l.add(Value::csv_text, Block::record, s, 0);
    }
    l.literal(",");
    l.add(Value::digits_6, Block::record, field::week_ending_date, 0);
    l.literal(",");
    l.add(Value::week_ending_shown, Block::record, 0, 0);
    l.literal(",");
    l.add(Value::csv_text, Block::record, field::trip_purpose, 0);
    // Each amount after its comma.
    auto amount = [&](Block block, Slice s, int index) {
        l.literal(",");
        l.add(number_value(s), block, s, index);
    };
    amount(Block::totals, total::total_miles, 0);
    amount(Block::record, field::mileage_rate, 0);
    amount(Block::totals, total::mileage_total, 0);
    for (int k = 0; k < 14; ++k) amount(Block::totals, total::line_totals, k);
    amount(Block::totals, total::total_expenses, 0);
    for (Slice s : {field::advance_cash, field::advance_air_fare, field::advance_other}) amount(Block::record, s, 0);
    for (Slice s : {total::total_advances, total::balance_due_company, total::balance_due_employee})
        amount(Block::totals, s, 0);
    l.literal(",");
    l.add(Value::week_ending_iso, Block::record, 0, 0);
    l.literal("\r\n");
    l.finish();
    return l;
}

// ---- JSON

constexpr Slice element(Slice s, int index) { return Slice{s.at(index), s.length, 1, s.decimals}; }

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

// Every number and date has a shape the layout writes.
constexpr bool shapes_known(const JsonField* first, const JsonField* last) {
    for (; first != last; ++first) {
        if (first->kind == Kind::number && number_value(first->slice) == Value::none) return false;
        if (first->kind == Kind::date && first->slice.length != 6 && first->slice.length != 2) return false;
    }
    return true;
}
#define ROVAT_SHAPES_KNOWN(fields) static_assert(shapes_known(std::begin(fields), std::end(fields)))
ROVAT_SHAPES_KNOWN(head_fields);
ROVAT_SHAPES_KNOWN(trip_fields);
ROVAT_SHAPES_KNOWN(advance_fields);
ROVAT_SHAPES_KNOWN(conference_fields);
ROVAT_SHAPES_KNOWN(tail_fields);
ROVAT_SHAPES_KNOWN(first_totals);
ROVAT_SHAPES_KNOWN(last_totals);
#undef ROVAT_SHAPES_KNOWN
static_assert(number_value(field::hotel) == Value::number_6_2 && number_value(total::line_totals) == Value::number_8_2);

// An object's keys: the separator, the quoted name and the colon; the
// first of an object gets no comma.
class JsonKeys {
public:
    constexpr JsonKeys(Layout& layout, bool first) : layout_(layout), first_(first) {}
    constexpr void key(std::string_view name) {
        if (!first_) layout_.literal(",");
        first_ = false;
        layout_.literal("\"");
        layout_.literal(name);
        layout_.literal("\":");
    }

private:
    Layout& layout_;
    bool first_;
};

// A field's value, or count of its elements as the items of an array.
constexpr void json_value(Layout& l, Block block, const JsonField& f, int index, int count = 1) {
    switch (f.kind) {
        case Kind::text:
            l.literal("\"");
            l.add(Value::json_text, block, f.slice, index, count, "\",\"");
            l.literal("\"");
            break;
        case Kind::number: l.add(number_value(f.slice), block, f.slice, index, count, ","); break;
        case Kind::date:
            l.literal("\"");
            l.add(f.slice.length == 6 ? Value::digits_6 : Value::digits_2, block, f.slice, index, count, "\",\"");
            l.literal("\"");
            break;
    }
}

// Each field as a key and its value; element is the one element of an
// array of objects; a slice of several elements otherwise an array.
template <size_t N>
constexpr void json_fields(Layout& l, JsonKeys& o, Block block, const JsonField (&fields)[N], int element = -1) {
    for (const JsonField& f : fields) {
        o.key(f.name);
        if (element >= 0 || f.slice.count == 1) {
            json_value(l, block, f, element < 0 ? 0 : element);
            continue;
        }
        l.literal("[");
        json_value(l, block, f, 0, f.slice.count);
        l.literal("]");
    }
}

template <class Element>
constexpr void json_array(Layout& l, int count, Element element) {
    l.literal("[");
    for (int i = 0; i < count; ++i) {
        if (i > 0) l.literal(",");
        element(i);
    }
    l.literal("]");
}

// A report's object after its first key, the file name.
constexpr Layout json_layout() {
    Layout l;
    JsonKeys o(l, false);
    json_fields(l, o, Block::record, head_fields);
    o.key("week_ending_iso");
    l.literal("\"");
    l.add(Value::week_ending_iso, Block::record, 0, 0);
    l.literal("\"");
    json_fields(l, o, Block::record, trip_fields);
    for (int k = 0; k < 14; ++k) {
        const JsonField line[] = {{line_names[k], field::expense_lines[k], Kind::number}};
        json_fields(l, o, Block::record, line);
    }
    json_fields(l, o, Block::record, advance_fields);
    o.key("conferences");
    json_array(l, field::conference_date.count, [&](int i) {
        l.literal("{");
        JsonKeys c(l, true);
        json_fields(l, c, Block::record, conference_fields, i);
        l.literal("}");
    });
    json_fields(l, o, Block::record, tail_fields);
    o.key("dates_iso");
    l.literal("[\"");
    l.add(Value::day_iso, Block::record, 0, 0, 7, "\",\"");
    l.literal("\"]");

    o.key("totals");
    l.literal("{");
    JsonKeys t(l, true);
    json_fields(l, t, Block::totals, first_totals);
    t.key("line_totals");
    l.literal("{");
    JsonKeys lines(l, true);
    for (int k = 0; k < 14; ++k) {
        const JsonField line[] = {{line_names[k], element(total::line_totals, k), Kind::number}};
        json_fields(l, lines, Block::totals, line);
    }
    l.literal("}");
    json_fields(l, t, Block::totals, last_totals);
    l.literal("}}");
    l.finish();
    return l;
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
    w.iso_date(week.valid, week.ending);
    out.put(',');
    if (row.day >= 0) out.put(day_names + 3 * row.day, 3);
    out.put(',');
    if (row.day >= 0) w.iso_date(week.valid, week.valid ? week.day(row.day) : CalendarDate{});
    out.put(',');
    out.put(row.line);
    out.put(',');
    if (row.miles != nullptr) w.number(row.miles, field::allowable_miles);
    out.put(',');
    w.number(row.amount, row.amount_slice);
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

constexpr Layout csv = csv_layout();
constexpr Layout json = json_layout();

struct Exporter {
    ExportFormat format;
    os::ImageReader reader;
    Output out;
    Writer writer{out};
    ReportRecord record{};
    ReportTotals totals{};
    // The layout of a report in CSV or JSON (none for the tidy rows).
    const Layout* layout = nullptr;
    LayoutWriter write_layout = nullptr;
    CleanDigits digits{};
    int written = 0;
    bool refused = false;

    void begin() {
        if (format == ExportFormat::csv) {
            layout = &csv;
            write_layout = cli::write_layout<csv>;
        }
        if (format == ExportFormat::json) {
            layout = &json;
            write_layout = cli::write_layout<json>;
        }
        out.put(format == ExportFormat::csv ? csv_header : format == ExportFormat::csv_lines ? lines_header : "[");
    }
    // A name of the directory's listing that turns out to be no report
    // file (a FIFO, another size) is left out without a word.
    void report(const char* name, bool listed) {
        if (!take_report(name, listed, record, refused, reader)) return;
        compute_totals(record, totals);
        if (format == ExportFormat::csv_lines) {
            put_line_rows(writer, Report{name, record, totals});
        } else {
            if (format == ExportFormat::json) out.put(written == 0 ? "\n{\"file\":" : ",\n{\"file\":");
            writer.native(name, format == ExportFormat::json ? Quoting::json : Quoting::csv);
            const WeekDates week(record);
            layout->clean(record, totals, digits);
            writer.report(*layout, write_layout, Sources{record, digits, week, writer.table()});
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
        for (size_t i = 0; i < listed.size(); ++i) {
            // The names lie in the order they were listed, not sorted, and
            // the reads in between push them out of the caches: the next
            // is fetched now rather than when its open copies it.
            if (i + 1 < listed.size()) __builtin_prefetch(listed.name(i + 1));
            exporter->report(listed.name(i), true);
        }
    exporter->end();
    if (exporter->out.failed()) os::write_standard_error("rovat: standard output could not be written\n");
    return exporter->refused || exporter->out.failed() ? 1 : 0;
}

}  // namespace rovat::cli
