// The laser printer's language (PCL 5 text): page size, orientation, line
// spacing, margins, cursor moves and font selection are followed; raster,
// downloads and vector graphics are skipped by their own grammar.
#include <algorithm>
#include <cmath>

#include "vprint/interpreters.h"
#include "vprint/page_builder.h"
#include "vprint/printer_glyphs.h"

namespace rovat::vprint {

namespace {

// Reads a byte stream once from front to back, turning printable bytes into placed characters and
// escape sequences into changes of layout state. The loop in run hands each ESC to escape, which
// measures the sequence and passes its parts to command, while other bytes go to control_or_print.
// All of them share one cursor, margins and font settings, kept in points, and print gives
// PageBuilder the finished cell. Because a new sheet also applies to the page being filled, that
// page is ejected before reset or apply_sheet changes the sheet. A parser result of 0 means the
// stream ended too early, which stops the loop, and the last page is still ejected.
constexpr uint8_t esc = 0x1B;
// Slack for sums of float widths: eighty steps of 7.2 may land a hair beyond 576, and the last
// column must still count as inside the margin.
constexpr float touch = 0.01f;
constexpr float bottom_margin = 36;  // the default half inch below the text

bool is_parameterized(uint8_t c) { return c >= 0x21 && c <= 0x2F; }
// The same range serves twice: as the optional group letter after the first character, and as a
// lower-case ending that says another value follows in the same sequence.
bool is_group(uint8_t c) { return c >= 0x60 && c <= 0x7E; }
bool is_terminator(uint8_t c) { return c >= 0x40 && c <= 0x5E; }

// A value field: optional sign, digits, optional fraction.
struct Value {
    float number = 0;
    // Kept apart from the number because "+5" and "5" differ: cursor commands take the first as a
    // distance and the second as a position.
    bool is_signed = false;
};

enum class CharacterSet { pc8, latin1, ascii };

// Sizes are given upright; apply_sheet swaps them for landscape.
struct SheetSize {
    int code;
    float width, height;
};
// clang-format off
constexpr SheetSize sheet_sizes[] = {
    {.code = 1,  .width = 522,                    .height = 756},                     // executive
    {.code = 2,  .width = geometry::letter_width, .height = geometry::letter_height},  // letter
    {.code = 3,  .width = 612,                    .height = 1008},                    // legal
    {.code = 26, .width = 595.3f,                 .height = 841.9f},                  // A4
};
// clang-format on

class PclPrinter {
public:
    // The reset in the body gives the builder its sheet and derives the margins, which the field
    // initializers leave at zero.
    explicit PclPrinter(Document& document) : builder_(document) { reset(); }

    void run(const uint8_t* p, size_t n) {
        size_t i = 0;
        while (i < n) {
            // Tested before ESC, and again after each skipped line, so a run of job lines is
            // consumed whole. The first bytes that are not such a line clear the flag and are then
            // read normally.
            if (job_language_lines_) {
                const size_t used = skip_job_language_line(p + i, n - i);
                if (used == 0) break;
                if (used != skip_none) {
                    i += used;
                    continue;
                }
                job_language_lines_ = false;
            }
            const uint8_t b = p[i];
            if (b == esc) {
                const size_t used = escape(p + i, n - i);
                if (used == 0) break;  // the stream ends inside the sequence
                i += used;
                continue;
            }
            // In vector graphics plain bytes are dropped, but sequences still go through escape,
            // since one of them is the way back to text.
            if (!vector_graphics_) control_or_print(b);
            ++i;
        }
        builder_.eject();
    }

private:
    static constexpr size_t skip_none = static_cast<size_t>(-1);

    // Leaves job_language_lines_ alone. The sheet code and orientation must be set before
    // apply_sheet, which reads them.
    void reset() {
        sheet_code_ = 2;
        landscape_ = false;
        vmi_ = 12;
        pitch_cpi_ = 10;
        height_ = 12;
        bold_ = italic_ = false;
        hmi_ = 72 / pitch_cpi_;
        set_ = CharacterSet::pc8;
        line_termination_ = 0;
        perforation_skip_ = true;
        wrap_ = false;
        units_per_inch_ = 300;
        vector_graphics_ = false;
        apply_sheet();
    }

    // A new sheet size or orientation: the margins start again from their defaults.
    void apply_sheet() {
        float w = geometry::letter_width, h = geometry::letter_height;
        for (const auto& s : sheet_sizes) {
            if (s.code == sheet_code_) {
                w = s.width;
                h = s.height;
            }
        }
        if (landscape_) std::swap(w, h);
        builder_.set_sheet(w, h);
        logical_left_ = landscape_ ? geometry::pcl_left_landscape : geometry::pcl_left_portrait;
        logical_width_ = w - 2 * logical_left_;
        top_margin_ = geometry::pcl_top_margin;
        // On upright letter paper this is 792 - 36 - 36 = 720 points, or 60 lines at the default
        // 12-point spacing.
        text_length_ = h - top_margin_ - bottom_margin;
        left_margin_ = 0;
        right_margin_ = logical_width_;
        x_ = 0;
        y_ = top_margin_;
    }

    // Line spacing may be set to zero so that lines overprint; the font height then stands in, so
    // a cell keeps a height and a baseline.
    float line_box() const { return vmi_ > 0 ? vmi_ : height_; }

    void print(uint8_t b) {
        // Without wrapping, a character beyond the right margin is dropped but the cursor still
        // advances, so later relative moves start from the right column. With wrapping, the line
        // feed may also begin a new page before the character is placed.
        if (x_ + hmi_ > right_margin_ + touch) {
            if (!wrap_) {
                x_ += hmi_;
                return;
            }
            x_ = left_margin_;
            line_feed();
        }
        const char32_t code = set_ == CharacterSet::pc8      ? cp437_to_unicode(b)
                              : set_ == CharacterSet::latin1 ? latin1_to_unicode(b)
                                                             : (b < 0x80 ? cp437_to_unicode(b) : 0);
        const uint16_t font = builder_.font_index({hmi_, height_, bold_, italic_});
        // Box characters are ruled only where the set has them.
        const uint8_t shown = set_ == CharacterSet::pc8 ? b : static_cast<uint8_t>(b < 0x80 ? b : 0);
        builder_.put(shown, code, {logical_left_ + x_, y_, hmi_, line_box()}, font);
        x_ += hmi_;
    }

    void line_feed() {
        y_ += vmi_;
        // Here y_ is the top of the next line. From a top margin of 36, the 60th feed of 12 points
        // reaches 720 and turns the page. With the perforation skip off, only the sheet's bottom
        // edge does.
        const bool past_text = perforation_skip_ && y_ - top_margin_ >= text_length_ - touch;
        if (past_text || y_ + line_box() > builder_.sheet_height() + touch) next_page();
    }

    // The column is kept, so a caller that wants the left margin sets x_ itself. On an empty page
    // the eject adds nothing, and two form feeds in a row leave no blank sheet.
    void next_page() {
        builder_.eject();
        y_ = top_margin_;
    }

    void control_or_print(uint8_t b) {
        switch (b) {
            case 0x08: x_ = std::max(0.f, x_ - hmi_); return;
            case 0x09: {
                const float step = 8 * hmi_;
                // Stops lie every eight columns from the left margin. From column 3 at 7.2 points,
                // 21.6 / 57.6 floors to 0, so the next stop is 57.6, column 8. The slack makes a
                // position just short of a stop count as on it, and the tab moves to the following
                // one.
                if (step > 0) x_ = (std::floor((x_ - left_margin_) / step + touch) + 1) * step + left_margin_;
                return;
            }
            case 0x0A:
                if (line_termination_ >= 2) x_ = left_margin_;
                line_feed();
                return;
            case 0x0C:
                if (line_termination_ >= 2) x_ = left_margin_;
                next_page();
                return;
            case 0x0D:
                x_ = left_margin_;
                if (line_termination_ == 1 || line_termination_ == 3) line_feed();
                return;
            default:
                if (b >= 0x20 && b != 0x7F) print(b);
                return;
        }
    }

    // After a universal exit, the job-language lines (@PJL ... LF) are not
    // text. Returns the line's length, skip_none when the bytes are not such
    // a line, 0 when the stream ends before it can tell.
    size_t skip_job_language_line(const uint8_t* p, size_t avail) {
        static constexpr char prefix[] = "@PJL";
        for (size_t k = 0; k < 4; ++k) {
            if (k >= avail) return 0;
            if (p[k] != static_cast<uint8_t>(prefix[k])) return skip_none;
        }
        for (size_t k = 4; k < avail; ++k)
            if (p[k] == 0x0A) return k + 1;
        return 0;
    }

    // Length of the sequence at p (p[0] is ESC); 0 when the stream ends
    // before it does.
    size_t escape(const uint8_t* p, size_t avail) {
        if (avail < 2) return 0;
        const uint8_t c = p[1];
        if (!is_parameterized(c)) {
            if (c >= 0x30 && c <= 0x7E) {
                two_character(c);
                return 2;
            }
            return 1;  // a stray ESC: the byte after it is read again
        }
        // Commands can be chained under one group: in ESC &l1o2E the "o" is read as O with value
        // 1, then E takes value 2 and ends the sequence. Each part takes effect as it is read,
        // even if a later one is malformed or cut off.
        size_t i = 2;
        uint8_t group = 0;
        if (i < avail && is_group(p[i])) group = p[i++];
        for (;;) {
            Value value;
            if (!read_value(p, avail, i, value)) return 0;
            if (i >= avail) return 0;
            const uint8_t f = p[i];
            const bool last = is_terminator(f);
            if (!last && !is_group(f)) return i;  // malformed: ends before this byte
            ++i;
            const uint8_t letter = static_cast<uint8_t>(last ? f : f - 0x20);
            // These commands are followed by as many raw bytes as their value says. They must be
            // stepped over by count, because an ESC or a line feed among them is data.
            const bool data = letter == 'W' || (c == '*' && group == 'b' && letter == 'V') ||
                              (c == '&' && group == 'p' && letter == 'X');
            if (data) {
                const size_t length = static_cast<size_t>(std::max(0.f, value.number));
                if (avail - i < length) return 0;
                if (c == '&' && group == 'p' && !vector_graphics_)
                    for (size_t k = 0; k < length; ++k) print(p[i + k]);
                i += length;
            } else {
                command(c, group, letter, value);
            }
            if (last) return i;
        }
    }

    static bool read_value(const uint8_t* p, size_t avail, size_t& i, Value& value) {
        float sign = 1;
        if (i < avail && (p[i] == '+' || p[i] == '-')) {
            value.is_signed = true;
            if (p[i] == '-') sign = -1;
            ++i;
        }
        double number = 0;
        while (i < avail && p[i] >= '0' && p[i] <= '9') {
            // Capped while digits arrive so an endless number stays finite; the final clamp then
            // keeps it small enough to convert to int. A field without digits reads as 0.
            number = std::min(number * 10 + (p[i] - '0'), 1e9);
            ++i;
        }
        if (i < avail && p[i] == '.') {
            ++i;
            double scale = 0.1;
            while (i < avail && p[i] >= '0' && p[i] <= '9') {
                number += scale * (p[i] - '0');
                scale /= 10;
                ++i;
            }
        }
        value.number = sign * static_cast<float>(std::min(number, 32767.9999));
        return i < avail;
    }

    void two_character(uint8_t c) {
        // The page is ejected first, because reset sets the sheet for whatever page is being
        // filled.
        if (c == 'E') {
            builder_.eject();
            reset();
            return;
        }
        if (vector_graphics_) return;
        if (c == '9') {
            left_margin_ = 0;
            right_margin_ = logical_width_;
        } else if (c == '=') {
            y_ += vmi_ / 2;
        }
    }

    // Moves a position: relative when the value was signed.
    static float moved(float from, const Value& v, float unit) {
        return v.is_signed ? from + v.number * unit : v.number * unit;
    }

    // One parameterized command: c the character after ESC, group the
    // lower-case group letter (0 for none), letter its upper-case terminator.
    void command(uint8_t c, uint8_t group, uint8_t letter, const Value& v) {
        // Handled ahead of the vector graphics test, as leaving that mode is itself one of these
        // commands.
        if (c == '%') {
            job_control(letter);
            return;
        }
        if (vector_graphics_) return;
        const float n = v.number;
        if (c == '&' && group == 'l')
            page_control(letter, n);
        else if (c == '&' && group == 'a')
            cursor_move(letter, v);
        else if (c == '*' && group == 'p')
            dot_move(letter, v);
        else if (c == '&' && group == 'u' && letter == 'D' && n > 0)
            units_per_inch_ = n;
        else if (c == '&' && group == 'k')
            horizontal_spacing(letter, n);
        else if (c == '&' && group == 's' && letter == 'C')
            wrap_ = n == 0;
        else if (c == '(' && group == 0)
            symbol_set(letter, n);
        else if (c == '(' && group == 's')
            font(letter, n);
    }

    // ESC % : vector graphics in and out, and the universal exit.
    void job_control(uint8_t letter) {
        if (letter == 'B') vector_graphics_ = true;
        if (letter == 'A') vector_graphics_ = false;
        if (letter == 'X') {  // a new job, perhaps with job-language lines
            builder_.eject();
            // The flag is raised after the reset and stays up until run meets bytes that are not a
            // job line.
            reset();
            job_language_lines_ = true;
        }
    }

    // ESC & l : sheet, orientation, line spacing, top margin and text length.
    void page_control(uint8_t letter, float n) {
        switch (letter) {
            case 'A': change_sheet(static_cast<int>(n), landscape_); break;
            // Odd values are landscape, so 1 and 3 lay out alike, as do 0 and 2.
            case 'O': change_sheet(sheet_code_, static_cast<int>(n) % 2 == 1); break;
            case 'C':
                // The value counts 1/48 inch, so 8 gives 12 points. Zero is accepted here, unlike
                // the lines-per-inch form below, which divides by it.
                if (n >= 0) vmi_ = n * 1.5f;
                break;
            case 'D':
                if (n > 0) vmi_ = 72 / n;
                break;
            case 'E':
                // Counted in lines at the spacing in force now; a later spacing change does not
                // move the margin. Six lines of 12 points give 72, leaving 792 - 72 - 36 = 684 for
                // text on letter paper.
                top_margin_ = std::clamp(n * vmi_, 0.f, builder_.sheet_height());
                text_length_ = std::max(0.f, builder_.sheet_height() - top_margin_ - bottom_margin);
                break;
            case 'F':
                if (n > 0) text_length_ = n * vmi_;
                break;
            case 'L': perforation_skip_ = n != 0; break;
            case 'H':
                if (n == 0) next_page();
                break;
            default: break;
        }
    }

    // ESC & a : the cursor by columns, decipoints and rows; the side margins.
    void cursor_move(uint8_t letter, const Value& v) {
        const float n = v.number;
        switch (letter) {
            case 'C': x_ = std::max(0.f, moved(x_, v, hmi_)); break;
            case 'H': x_ = std::max(0.f, moved(x_, v, 0.1f)); break;
            // Rows address the top of the line box, so no baseline conversion is needed: row 3 at
            // 12 points is 36 + 36 = 72.
            case 'R': y_ = std::max(0.f, v.is_signed ? y_ + n * vmi_ : top_margin_ + n * vmi_); break;
            case 'V': y_ = std::max(0.f, baseline_move(v, 0.1f)); break;
            case 'L':
                // A left margin at or beyond the right one is ignored, as is the reverse below, so
                // the text area keeps some width.
                if (n * hmi_ < right_margin_) left_margin_ = std::max(0.f, n * hmi_);
                break;
            case 'M':
                // The named column is still printable, hence the + 1: column 79 at 7.2 points puts
                // the margin at 576.
                if ((n + 1) * hmi_ > left_margin_) right_margin_ = std::min(logical_width_, (n + 1) * hmi_);
                break;
            default: break;
        }
    }

    // ESC * p : the cursor in units of ESC & u (300 to the inch unless set).
    void dot_move(uint8_t letter, const Value& v) {
        const float unit = 72 / units_per_inch_;
        if (letter == 'X') x_ = std::max(0.f, moved(x_, v, unit));
        if (letter == 'Y') y_ = std::max(0.f, baseline_move(v, unit));
    }

    // ESC & k : the column width, line termination and the pitch by mode.
    void horizontal_spacing(uint8_t letter, float n) {
        // The value counts 1/120 inch: 12 gives 7.2 points, ten characters to the inch.
        if (letter == 'H' && n > 0) hmi_ = n * 0.6f;
        if (letter == 'G') line_termination_ = static_cast<int>(n) & 3;
        if (letter == 'S') set_pitch(n == 2 ? 16.67f : n == 4 ? 12.f : 10.f);
    }

    // ESC ( : the symbol set.
    void symbol_set(uint8_t letter, float n) {
        // Other U and N codes fall back to PC-8; any other letter leaves the set as it was.
        if (letter == 'U' && (n == 0))
            set_ = CharacterSet::ascii;
        else if ((letter == 'N' && n == 0) || (letter == 'U' && n == 19))
            set_ = CharacterSet::latin1;
        else if (letter == 'U' || letter == 'N')
            set_ = CharacterSet::pc8;
    }

    // ESC ( s : pitch, height, style and weight.
    void font(uint8_t letter, float n) {
        switch (letter) {
            case 'H':
                if (n > 0) set_pitch(n);
                break;
            case 'V':
                if (n > 0) height_ = std::min(n, 999.75f);
                break;
            case 'S': italic_ = (static_cast<int>(n) & 3) != 0; break;
            case 'B': bold_ = n > 0; break;
            default: break;  // spacing and typeface: every face is the monospaced one
        }
    }

    // Vertical positions address the baseline, from the top margin.
    float baseline_move(const Value& v, float unit) const {
        const float baseline = y_ + geometry::baseline_fraction * line_box();
        const float to = v.is_signed ? baseline + v.number * unit : top_margin_ + v.number * unit;
        return to - geometry::baseline_fraction * line_box();
    }

    void set_pitch(float cpi) {
        // Callers pass a positive pitch; the cap keeps a column at least 0.125 points wide.
        pitch_cpi_ = std::min(cpi, 576.f);
        hmi_ = 72 / pitch_cpi_;
    }

    void change_sheet(int code, bool landscape) {
        bool known = false;
        for (const auto& s : sheet_sizes) known = known || s.code == code;
        if (!known) return;
        // Repeating the current setting must not end the page or reset the margins, so it stops
        // here.
        if (code == sheet_code_ && landscape == landscape_) return;
        builder_.eject();
        sheet_code_ = code;
        landscape_ = landscape;
        apply_sheet();
    }

    PageBuilder builder_;
    int sheet_code_ = 2;
    bool landscape_ = false;
    float logical_left_ = 0, logical_width_ = 0;
    float top_margin_ = 0, text_length_ = 0;
    float left_margin_ = 0, right_margin_ = 0;
    // The cursor is the top left of the next cell: x_ from the logical page's left edge, which
    // print adds, and y_ from the top of the sheet.
    float x_ = 0, y_ = 0;
    float vmi_ = 12, hmi_ = 7.2f;
    float pitch_cpi_ = 10, height_ = 12;
    bool bold_ = false, italic_ = false;
    CharacterSet set_ = CharacterSet::pc8;
    // Two bits: 1 makes a carriage return also feed a line, 2 makes line and form feeds also
    // return to the left margin, 3 does both.
    int line_termination_ = 0;
    bool perforation_skip_ = true, wrap_ = false;
    float units_per_inch_ = 300;
    bool vector_graphics_ = false;
    bool job_language_lines_ = false;
};

}  // namespace

void run_pcl(const uint8_t* bytes, size_t count, Document& document) {
    PclPrinter printer(document);
    printer.run(bytes, count);
}

}  // namespace rovat::vprint
