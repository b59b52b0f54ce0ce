// The dot-matrix printer's language (the 24-pin ESC/P family, IBM character
// table): text, pitch, line spacing, margins and tabs are followed; graphics
// and the other commands are skipped by their own lengths.
#include <algorithm>
#include <string_view>

#include "vprint/interpreters.h"
#include "vprint/page_builder.h"
#include "vprint/printer_glyphs.h"

namespace rovat::vprint {

namespace {

constexpr uint8_t esc = 0x1B;
constexpr float point_per_inch = 72;
constexpr float font_height = 10;
// Slack in points for comparing positions built up by repeated float additions, so that a rounding
// error neither wraps a full line early nor skips a tab stop.
constexpr float touch = 0.01f;
constexpr int max_tabs = 32;

// The commands of fixed length, by the bytes each takes after ESC and its
// letter.
constexpr struct {
    // The groups share no letter, and escape() looks here before its own switch, so a letter
    // listed here never reaches a case there.
    std::string_view letters;
    int parameters;
} fixed_commands[] = {
    {.letters = "#012456789<=>@EFGHMOPTg\x0E\x0F", .parameters = 0},
    {.letters = " !%+-/3AIJNQRSUWahijklmpqrstwx\x19", .parameters = 1},
    {.letters = "$\\?cef", .parameters = 2},
    {.letters = ":X", .parameters = 3},
};

// Bytes a command takes after ESC and its letter, for those of fixed length
// (-1: not one of them).
int fixed_parameters(uint8_t c) {
    for (const auto& commands : fixed_commands)
        if (commands.letters.find(static_cast<char>(c)) != std::string_view::npos) return commands.parameters;
    return -1;
}

// Dots per inch and bytes per column of the ESC * graphics densities.
void graphics_mode(uint8_t m, float& dpi, int& bytes_per_column) {
    // clang-format off
    static constexpr struct {
        uint8_t mode;
        float dpi;
        int bytes;
    } modes[] = {
        {.mode = 0,  .dpi = 60,  .bytes = 1},
        {.mode = 1,  .dpi = 120, .bytes = 1},
        {.mode = 2,  .dpi = 120, .bytes = 1},
        {.mode = 3,  .dpi = 240, .bytes = 1},
        {.mode = 4,  .dpi = 80,  .bytes = 1},
        {.mode = 5,  .dpi = 72,  .bytes = 1},
        {.mode = 6,  .dpi = 90,  .bytes = 1},
        {.mode = 7,  .dpi = 144, .bytes = 1},
        {.mode = 32, .dpi = 60,  .bytes = 3},
        {.mode = 33, .dpi = 120, .bytes = 3},
        {.mode = 38, .dpi = 90,  .bytes = 3},
        {.mode = 39, .dpi = 180, .bytes = 3},
        {.mode = 40, .dpi = 360, .bytes = 3},
        {.mode = 64, .dpi = 60,  .bytes = 6},
        {.mode = 65, .dpi = 120, .bytes = 6},
        {.mode = 70, .dpi = 90,  .bytes = 6},
        {.mode = 71, .dpi = 180, .bytes = 6},
        {.mode = 72, .dpi = 360, .bytes = 6},
        {.mode = 73, .dpi = 360, .bytes = 6},
    };
    // clang-format on
    for (const auto& entry : modes) {
        if (entry.mode == m) {
            dpi = entry.dpi;
            bytes_per_column = entry.bytes;
            return;
        }
    }
    // An unlisted mode is measured like mode 0, so its data is still stepped over at one byte per
    // column.
    dpi = 60;
    bytes_per_column = 1;
}

// Keeps the head position and the print modes while bytes arrive, and hands finished cells to the
// page builder. Lengths are in points, and y_ is the top of the current line.
class EscpPrinter {
public:
    explicit EscpPrinter(Document& document) : builder_(document) {
        // reset() leaves y_ alone, because ESC @ in the middle of a sheet must not move the paper;
        // the first line's position is therefore set separately.
        reset();
        y_ = geometry::escp_top;
    }

    // Each pass consumes at least one byte: escape() returns the length of a whole sequence, two
    // or more, or 0 when it is cut short. The rest is then dropped, but what was printed before it
    // still reaches the document.
    void run(const uint8_t* p, size_t n) {
        size_t i = 0;
        while (i < n) {
            const uint8_t b = p[i];
            if (b == esc) {
                const size_t used = escape(p + i, n - i);
                if (used == 0) break;  // the stream ends inside the sequence
                i += used;
                continue;
            }
            control_or_print(b);
            ++i;
        }
        // The last sheet needs no form feed; an empty one adds no page.
        builder_.eject();
    }

private:
    // Width of one character cell. 10 cpi gives 7.2 points, or 4.2 condensed (72 x 7 / 120); 12
    // cpi gives 6, or 3.6 condensed; 15 cpi ignores condensed. The two double-width modes do not
    // multiply: both together still double once.
    float pitch() const {
        float cpi = static_cast<float>(base_cpi_);
        if (condensed_) {
            if (base_cpi_ == 10) cpi = 120.f / 7.f;
            if (base_cpi_ == 12) cpi = 20;
        }
        const float p = point_per_inch / cpi;
        return (double_width_ || one_line_double_) ? 2 * p : p;
    }

    void reset() {
        base_cpi_ = 10;
        condensed_ = double_width_ = one_line_double_ = false;
        bold_ = italic_ = false;
        spacing_ = point_per_inch / 6;
        left_margin_ = geometry::escp_left;
        right_limit_ = geometry::escp_left + geometry::escp_line_width;
        default_tabs_ = true;
        // The old stops stay in tabs_, but a count of 0 hides them.
        tab_count_ = 0;
        x_ = left_margin_;
    }

    void print(uint8_t b) {
        const float w = pitch();
        // A cell that would cross the right limit starts a new line first. This may also eject the
        // sheet, so x_ and y_ are read only afterwards.
        if (x_ + w > right_limit_ + touch) line_feed(spacing_);
        const uint16_t font = builder_.font_index({w, font_height, bold_, italic_});
        builder_.put(b, cp437_to_unicode(b), {x_, y_, w, spacing_}, font);
        x_ += w;
    }

    // Paper moves up; the head returns to the left margin, as this printer's
    // line feed does. A line that would not fit above the sheet's bottom
    // margin goes to the top of the next sheet.
    void line_feed(float distance, bool return_head = true) {
        y_ += distance;
        // ESC J feeds paper without returning the head, so the column and the one-line double
        // width both survive it.
        if (return_head) {
            x_ = left_margin_;
            one_line_double_ = false;
        }
        // The room asked for is at least one point, even when the line spacing is 0.
        if (y_ + std::max(spacing_, 1.f) > builder_.sheet_height() - geometry::escp_bottom_margin) next_sheet();
    }

    // Leaves x_ to the caller. Ejecting an empty page adds nothing, so repeated form feeds make no
    // blank sheets.
    void next_sheet() {
        builder_.eject();
        y_ = geometry::escp_top;
    }

    void horizontal_tab() {
        const float w = pitch();
        float stop = -1;
        if (default_tabs_) {
            const float step = 8 * w;
            const float columns = (x_ - left_margin_) / step;
            // The next multiple of eight columns past the head. At 10 cpi the step is 57.6 points:
            // from column 3 the quotient 0.375 truncates to 0 and the stop is one step in; from
            // column 8 it is two steps in. Without touch, a quotient of 0.99999 would give the
            // stop the head already stands on.
            stop = left_margin_ + (static_cast<float>(static_cast<int>(columns + touch)) + 1) * step;
        } else {
            for (int t = 0; t < tab_count_; ++t) {
                if (tabs_[t] > x_ + touch) {
                    stop = tabs_[t];
                    break;
                }
            }
        }
        // With no stop to the right, or one at or past the right limit, the head stays where it
        // is.
        if (stop > 0 && stop < right_limit_) x_ = stop;
    }

    void control_or_print(uint8_t b) {
        switch (b) {
            case 0x08: x_ = std::max(left_margin_, x_ - pitch()); return;
            case 0x09: horizontal_tab(); return;
            case 0x0A:
            case 0x0B: line_feed(spacing_); return;
            case 0x0C:
                next_sheet();
                x_ = left_margin_;
                return;
            case 0x0D: x_ = left_margin_; return;
            case 0x0E: one_line_double_ = true; return;
            case 0x0F: condensed_ = true; return;
            case 0x12: condensed_ = false; return;
            case 0x14: one_line_double_ = false; return;
            case 0x7F: return;
            default:
                // Bytes from 0x80 up print as characters of the IBM table; the remaining control
                // codes are ignored.
                if (b >= 0x20) print(b);
                return;
        }
    }

    // Tab stops given in columns of the current pitch, ending at NUL.
    size_t set_tabs(const uint8_t* p, size_t avail, int limit) {
        // ESC D followed at once by NUL thus clears all stops, and a tab then does nothing until a
        // reset brings the default ones back.
        tab_count_ = 0;
        default_tabs_ = false;
        size_t i = 2;
        float last = -1;
        for (int k = 0; k < limit; ++k, ++i) {
            if (i >= avail) return 0;
            if (p[i] == 0) return i + 1;
            const float stop = left_margin_ + static_cast<float>(p[i]) * pitch();
            // Stops are kept in points, so a later change of pitch does not move them. Values that
            // do not rise are dropped, which keeps the table sorted for horizontal_tab(). At 10
            // cpi, ESC D 8 16 NUL stores 57.6 and 115.2 points past the margin and takes 5 bytes.
            if (stop > last) tabs_[tab_count_++] = last = stop;
        }
        return i;
    }

    // Length of the sequence at p (p[0] is ESC), acting on those that shape
    // the text; 0 when the stream ends before the sequence does.
    size_t escape(const uint8_t* p, size_t avail) {
        if (avail < 2) return 0;
        const uint8_t c = p[1];
        // Parameter k counts from the byte after the letter. Neither helper checks the length, so
        // each case compares avail before using them.
        auto arg = [&](size_t k) { return static_cast<unsigned>(p[2 + k]); };
        auto word = [&](size_t k) { return arg(k) + 256u * arg(k + 1); };
        const int fixed = fixed_parameters(c);
        if (fixed >= 0) {
            if (avail < 2 + static_cast<size_t>(fixed)) return 0;
            apply(c, p, avail);
            return 2 + static_cast<size_t>(fixed);
        }
        switch (c) {
            case 'C':  // page length in lines, or NUL and inches
                if (avail < 3) return 0;
                // Only the length matters: a nonzero line count is one byte, NUL is followed by a
                // second. The sheet height does not change.
                if (arg(0) != 0) return 3;
                return avail < 4 ? 0 : 4;
            case 'D': return set_tabs(p, avail, max_tabs);
            case 'B': return skip_until_nul(p, avail, 2, 16);
            case 'b': return avail < 3 ? 0 : skip_until_nul(p, avail, 3, 16);
            case '*': {
                if (avail < 5) return 0;
                float dpi;
                int per_column;
                graphics_mode(static_cast<uint8_t>(arg(0)), dpi, per_column);
                // The count is low byte first: 40 and 1 mean 40 + 256 = 296 columns. In mode 39
                // that is 5 + 296 x 3 = 893 bytes, and the head moves 296 x 72 / 180 = 118.4
                // points.
                const unsigned columns = word(1);
                return graphics(avail, 5, columns, static_cast<size_t>(per_column), dpi);
            }
            case 'K':
            case 'L':
            case 'Y':
            case 'Z': {
                if (avail < 4) return 0;
                // Here the letter itself sets the density, and the column count follows it
                // directly.
                const float dpi = c == 'K' ? 60.f : c == 'Z' ? 240.f : 120.f;
                return graphics(avail, 4, word(0), 1, dpi);
            }
            case '^': {
                if (avail < 5) return 0;
                return graphics(avail, 5, word(1), 2, arg(0) == 0 ? 60.f : 120.f);
            }
            case '(': {  // a letter, a two-byte length, that many bytes
                if (avail < 5) return 0;
                const size_t length = word(1);
                if (avail < 5 + length) return 0;
                // These bytes go straight to print(), so a value such as 0x0C is printed as a
                // character instead of being obeyed.
                if (arg(0) == '^')
                    for (size_t k = 0; k < length; ++k) print(p[5 + k]);
                return 5 + length;
            }
            case '&': return user_characters(p, avail);
            case '.': return raster(p, avail);
            // Two bytes are still consumed, so run() moves on; whatever follows is read as text.
            default: return 2;  // unknown: the letter alone
        }
    }

    // Called only once escape() has found all the parameter bytes present, so arg() may read them
    // unchecked. Letters without a case are skipped with no effect.
    void apply(uint8_t c, const uint8_t* p, size_t avail) {
        auto arg = [&](size_t k) { return static_cast<unsigned>(p[2 + k]); };
        (void)avail;
        switch (c) {
            case '@': reset(); break;
            case 0x0F: condensed_ = true; break;
            case 0x0E: one_line_double_ = true; break;
            // Emphasised and double-strike both show as bold, so either cancel command ends both.
            case 'E':
            case 'G': bold_ = true; break;
            case 'F':
            case 'H': bold_ = false; break;
            case '4': italic_ = true; break;
            case '5': italic_ = false; break;
            case 'M': base_cpi_ = 12; break;
            case 'P': base_cpi_ = 10; break;
            case 'g': base_cpi_ = 15; break;
            case '0': spacing_ = point_per_inch / 8; break;
            case '1': spacing_ = 7; break;
            case '2': spacing_ = point_per_inch / 6; break;
            // The three settable spacings differ only in unit: 12 points is 30 here, 10 for ESC A
            // and 60 for ESC +.
            case '3': spacing_ = static_cast<float>(arg(0)) * point_per_inch / 180; break;
            case 'A': spacing_ = static_cast<float>(arg(0)) * point_per_inch / 60; break;
            case '+': spacing_ = static_cast<float>(arg(0)) * point_per_inch / 360; break;
            case 'J': line_feed(static_cast<float>(arg(0)) * point_per_inch / 180, false); break;
            // Testing the low bit accepts the digits '0' and '1' as well as the values 0 and 1.
            case 'W': double_width_ = (arg(0) & 1) != 0; break;
            case '!': {
                const unsigned n = arg(0);
                // Every mode here is set or cleared at once, whatever it was: 0x21 gives 12 cpi
                // and double width, with condensed, bold and italic off.
                base_cpi_ = (n & 1) ? 12 : 10;
                condensed_ = (n & 4) != 0;
                bold_ = (n & 0x18) != 0;
                double_width_ = (n & 0x20) != 0;
                italic_ = (n & 0x40) != 0;
                break;
            }
            case 'l': {
                // Counted from the fixed left edge, not the present margin, so repeated commands
                // do not add up. A margin that leaves no room for one character is ignored.
                const float margin = geometry::escp_left + static_cast<float>(arg(0)) * pitch();
                if (margin + pitch() <= right_limit_) left_margin_ = x_ = margin;
                break;
            }
            case 'Q': {
                const float limit = geometry::escp_left + static_cast<float>(arg(0)) * pitch();
                // The limit must leave at least one column after the left margin and cannot pass
                // the full line width.
                if (limit >= left_margin_ + pitch() && limit <= geometry::escp_left + geometry::escp_line_width + touch)
                    right_limit_ = limit;
                break;
            }
            case '$': {
                const float to = left_margin_ + static_cast<float>(arg(0) + 256u * arg(1)) * point_per_inch / 60;
                if (to < right_limit_) x_ = to;
                break;
            }
            case '\\': {
                // The offset is a signed 16-bit number: 0xFFF4 is -12, which moves 7.2 points
                // left, one column at 10 cpi. A target outside the margins is ignored.
                const auto units = static_cast<int16_t>(static_cast<uint16_t>(arg(0) + 256u * arg(1)));
                const float to = x_ + static_cast<float>(units) * point_per_inch / 120;
                if (to >= left_margin_ && to < right_limit_) x_ = to;
                break;
            }
            default: break;
        }
    }

    size_t skip_until_nul(const uint8_t* p, size_t avail, size_t start, int limit) {
        size_t i = start;
        for (int k = 0; k < limit; ++k, ++i) {
            if (i >= avail) return 0;
            if (p[i] == 0) return i + 1;
        }
        // Without a NUL the list ends after limit bytes, and the next byte is ordinary data again.
        return i;
    }

    // Bit-image data is not drawn, but the head moves across it.
    size_t graphics(size_t avail, size_t header, size_t columns, size_t per_column, float dpi) {
        const size_t length = header + columns * per_column;
        if (avail < length) return 0;
        // Stopping at the right limit makes a character after a wide picture wrap to the next
        // line.
        x_ = std::min(x_ + static_cast<float>(columns) * point_per_inch / dpi, right_limit_);
        return length;
    }

    // ESC & NUL n m, then for each character a0 a1 a2 and 3 x a1 bytes.
    size_t user_characters(const uint8_t* p, size_t avail) {
        if (avail < 5) return 0;
        size_t i = 5;
        const unsigned first = p[3], last = p[4];
        // The counter is wider than a byte, so the loop also ends when last is 255. If first
        // exceeds last, only the five header bytes are taken.
        for (unsigned ch = first; ch <= last; ++ch) {
            if (avail < i + 3) return 0;
            i += 3 + 3u * p[i + 1];
        }
        return avail < i ? 0 : i;
    }

    // ESC . c v h m nL nH: raster graphics, plain (c 0) or run-length coded (c 1).
    size_t raster(const uint8_t* p, size_t avail) {
        if (avail < 8) return 0;
        const size_t rows = p[5];
        const size_t dots = p[6] + 256u * p[7];
        // Each row is padded to whole bytes: 24 rows of 100 dots take 24 x 13 = 312.
        const size_t total = rows * ((dots + 7) / 8);
        size_t i = 8;
        if (p[2] == 1) {
            size_t produced = 0;
            while (produced < total) {
                if (i >= avail) return 0;
                const uint8_t counter = p[i++];
                // A counter below 128 precedes counter + 1 literal bytes; a higher one repeats the
                // next byte 257 - counter times. So 2 copies three bytes, and 254 repeats one byte
                // three times.
                if (counter < 128) {
                    produced += counter + 1u;
                    i += counter + 1u;
                } else {
                    produced += 257u - counter;
                    i += 1;
                }
            }
        } else if (p[2] == 0) {
            i += total;
        }
        // A literal run or plain data may have carried i past the end, which counts as a cut-off
        // sequence.
        if (avail < i) return 0;
        x_ = std::min(x_ + static_cast<float>(dots) * point_per_inch / (p[4] == 10 ? 360.f : 180.f), right_limit_);
        return i;
    }

    PageBuilder builder_;
    float x_ = 0, y_ = 0;
    int base_cpi_ = 10;
    bool condensed_ = false, double_width_ = false, one_line_double_ = false;
    bool bold_ = false, italic_ = false;
    float spacing_ = 12;
    float left_margin_ = 0, right_limit_ = 0;
    bool default_tabs_ = true;
    // In rising order; set_tabs() reads at most max_tabs values, so it cannot overrun the array.
    float tabs_[max_tabs] = {};
    int tab_count_ = 0;
};

}  // namespace

void run_escp(const uint8_t* bytes, size_t count, Document& document) {
    EscpPrinter printer(document);
    printer.run(bytes, count);
}

}  // namespace rovat::vprint
