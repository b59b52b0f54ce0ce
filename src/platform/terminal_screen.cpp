/*
 * Keeps a key for each screen cell as the terminal shows it, and sends bytes where the wanted
 * cell's key differs. set_up has to run first, since it reads the capabilities and fills the table
 * of looks that the rest draws by. update repaints if the record is invalid, then walks the rows,
 * moving, styling and writing or erasing where cells differ. Cursor, style and character set are
 * tracked as known or unknown, and the choice of the shortest bytes relies on that record matching
 * the terminal.
 */
#include "platform/terminal_screen.h"

#include <curses.h>

#include <cstdio>
#include <cstring>

#include "core/cp437.h"

namespace rovat::term {
namespace {

// Equals no look that key_of gives, so cells recorded with it after a clear count as different and
// get drawn.
constexpr uint32_t default_look = 0x3FF;  // erased in the terminal's own colours
constexpr uint32_t blank_look = 0x100;  // a blank in a background colour (+ the colour)
constexpr uint32_t plain_look = 0x200;  // a blank without colours (+ underline, reverse)
// A run of this many blanks or more is erased rather than written.
constexpr int shortest_erase = 12;

bool is_blank(const Glyph& glyph) { return glyph.unicode == U' ' || glyph.unicode == 0; }

bool same(const Capability& c, const char* text) { return std::strcmp(c.text, text) == 0; }

// Whether a parameterised string expands as ECMA-48 SGR does.
bool expands_to(const Capability& c, int value, const char* text) {
    if (!c.present()) return false;
    const char* expanded = tiparm(c.text, value);
    return expanded != nullptr && std::strcmp(expanded, text) == 0;
}

}  // namespace

char ascii_line(char letter) {
    switch (letter) {
        case 'q': return '-';
        case 'x': return '|';
        case 'a':
        case '0': return '#';
        default: return '+';
    }
}

// On 24 lines first_row is 1 and top 0. On 30 lines top is (30 - 25) / 2 = 2, which leaves 3 lines
// below.
Placement place_screen(int lines, int columns) {
    Placement p{lines, columns, 0, 0, 0};
    if (lines < screen_rows) {
        p.first_row = screen_rows - lines;
    } else {
        p.top = (lines - screen_rows) / 2;
    }
    if (columns > screen_columns) p.left = (columns - screen_columns) / 2;
    return p;
}

void load_capability(Capability& into, const char* name) {
    into = Capability{};
    const char* text = tigetstr(name);
    // tigetstr gives null for a string the terminal lacks and -1 for a name that is no string
    // capability. Either way the result stays empty and present() is false.
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                // The loop's own ++p then steps past the '>'. A "$<" that is never closed is
                // copied as ordinary text.
                p = close;
                continue;
            }
        }
        // One byte stays zero so that text remains a C string for tiparm and strcmp: 63 bytes fit,
        // and a longer string counts as absent.
        if (into.length + 1 >= sizeof into.text) {
            into = Capability{};  // too long to be one we can use
            return;
        }
        into.text[into.length++] = *p;
    }
}

void ScreenWriter::set_up(int colours, bool utf8) {
    colours_ = colours;
    utf8_ = utf8;
    load_capability(clear_, "clear");
    load_capability(cup_, "cup");
    load_capability(cuf_, "cuf");
    load_capability(cub_, "cub");
    load_capability(ech_, "ech");
    load_capability(sgr0_, "sgr0");
    load_capability(bold_, "bold");
    load_capability(smul_, "smul");
    load_capability(rev_, "rev");
    load_capability(setaf_, "setaf");
    load_capability(setab_, "setab");
    load_capability(smacs_, "smacs");
    load_capability(rmacs_, "rmacs");
    bce_ = tigetflag("bce") > 0;
    // With automatic margins (am) and no delayed wrap (xenl), a character in the bottom-right cell
    // wraps at once and scrolls the screen.
    last_cell_ok_ = !(tigetflag("am") > 0) || tigetflag("xenl") > 0;
    ansi_ = same(bold_, "\033[1m") && same(smul_, "\033[4m") && same(rev_, "\033[7m") && sgr0_.present();
    if (colours_ >= 8) ansi_ = ansi_ && expands_to(setaf_, 1, "\033[31m") && expands_to(setab_, 1, "\033[41m");
    if (colours_ >= 16) ansi_ = ansi_ && expands_to(setaf_, 9, "\033[91m");
    Capability acsc;
    load_capability(acsc, "acsc");
    if (smacs_.present() && rmacs_.present()) {
        // acsc is a list of pairs, the VT100 letter and then the terminal's own character for it.
        // Letters without a pair stay '\0', which glyph_bytes takes as a cue for plain ASCII.
        for (size_t i = 0; i + 1 < acsc.length; i += 2) {
            const auto letter = static_cast<unsigned char>(acsc.text[i]);
            if (letter < sizeof acs_map_) acs_map_[letter] = acsc.text[i + 1];
        }
    }
    for (int a = 0; a < 256; ++a) {
        const CellStyle s = map_attribute(static_cast<uint8_t>(a), colours_);
        looks_[a] = Look{Style{s.foreground, s.background, s.bold, s.underline, s.reverse}, s.blank};
    }
    // The keys in shown_ depend on the colours and looks just set, so old ones cannot be compared
    // with new ones.
    valid_ = false;
}

// The look goes above the low 8 bits and the character into them. Blanks that look alike share a
// key whatever their character or foreground: with 8 colours, any erasable blank on background 4
// is 0x104 << 8 | 0x20 = 0x10420. For other characters the attribute's top bit is dropped, so 0x87
// and 0x07 compare equal.
uint32_t ScreenWriter::key_of(Cell cell) const {
    const Look& look = looks_[cell.attribute];
    if (look.blank || is_blank(cp437_glyph(cell.character))) {
        const Style& s = look.style;
        if (colours_ >= 8 && erasable(s)) return (blank_look + static_cast<uint32_t>(s.background)) << 8 | ' ';
        return (plain_look | (s.reverse ? 2U : 0U) | (s.underline ? 1U : 0U)) << 8 | ' ';
    }
    return static_cast<uint32_t>(cell.attribute & 0x7F) << 8 | cell.character;
}

size_t ScreenWriter::glyph_bytes(Cell cell, char* bytes, bool& line_drawing) const {
    line_drawing = false;
    const Glyph& glyph = cp437_glyph(cell.character);
    if (looks_[cell.attribute].blank || is_blank(glyph)) {
        bytes[0] = ' ';
        return 1;
    }
    if (utf8_) return static_cast<size_t>(encode_utf8(glyph.unicode, bytes));
    if (!glyph.line_drawing) {
        bytes[0] = glyph.fallback;
        return 1;
    }
    // For a line-drawing glyph, fallback holds the VT100 letter rather than a character to print.
    const auto letter = static_cast<unsigned char>(glyph.fallback);
    const char mapped = letter < sizeof acs_map_ ? acs_map_[letter] : '\0';
    if (mapped == '\0') {
        bytes[0] = ascii_line(glyph.fallback);
        return 1;
    }
    line_drawing = true;
    bytes[0] = mapped;
    return 1;
}

// True when the cell can go out under the style now in force. move_to depends on this to rewrite
// cells without an attribute or character set change slipping in.
bool ScreenWriter::writes_without_change(Cell cell) const {
    if (!style_known_) return false;
    const Look& look = looks_[cell.attribute];
    const bool blank = look.blank || is_blank(cp437_glyph(cell.character));
    if (!(look.style == current_)) {
        // A blank shows only its background.
        if (!blank || !erasable(look.style) || !erasable(current_)) return false;
        if (look.style.background != current_.background) return false;
    }
    if (utf8_ || blank) return true;
    char bytes[4];
    bool line_drawing = false;
    glyph_bytes(cell, bytes, line_drawing);
    return acs_known_ && acs_on_ == line_drawing;
}

// Builds one sequence holding just the differences, or everything wanted after a 0 when reset is
// set. From the normal style, bold with foreground 3 gives "\033[1;33m", and foreground 9 becomes
// 91. set_style calls it only when something must change, so the list is never empty, which a
// terminal would read as a reset.
void ScreenWriter::set_style_ansi(const Style& want, bool reset, Output& out) {
    char text[48] = "\033[";
    size_t n = 2;
    const auto param = [&](int value) {
        if (n > 2) text[n++] = ';';
        n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, "%d", value));
    };
    if (reset) param(0);
    if (want.bold && (reset || !current_.bold)) param(1);
    if (want.underline && (reset || !current_.underline)) param(4);
    if (want.reverse && (reset || !current_.reverse)) param(7);
    if (want.foreground >= 0 && (reset || want.foreground != current_.foreground))
        param(want.foreground < 8 ? 30 + want.foreground : 90 + want.foreground - 8);
    if (want.background >= 0 && (reset || want.background != current_.background))
        param(want.background < 8 ? 40 + want.background : 100 + want.background - 8);
    text[n++] = 'm';
    out.add(text, n);
}

void ScreenWriter::set_style(const Style& want, Output& out) {
    if (style_known_ && want == current_) return;
    // There are no strings here for switching off a single attribute or going back to the
    // terminal's own colour, so any such step resets first and then builds up again.
    const bool reset = !style_known_ || (current_.bold && !want.bold) || (current_.underline && !want.underline) ||
                       (current_.reverse && !want.reverse) || (want.foreground < 0 && current_.foreground >= 0) ||
                       (want.background < 0 && current_.background >= 0);
    if (ansi_) {
        set_style_ansi(want, reset, out);
    } else {
        if (reset) {
            out.add(sgr0_.text, sgr0_.length);
            acs_known_ = false;  // sgr0 may also leave the line-drawing set
            // Nothing is on after sgr0, so the comparisons below send every wanted attribute
            // again, including those that were on before.
            current_ = Style{};
        }
        if (want.bold && !current_.bold) out.add(bold_.text, bold_.length);
        if (want.underline && !current_.underline) out.add(smul_.text, smul_.length);
        if (want.reverse && !current_.reverse) out.add(rev_.text, rev_.length);
        if (want.foreground >= 0 && want.foreground != current_.foreground && setaf_.present())
            out.add(tiparm(setaf_.text, want.foreground));
        if (want.background >= 0 && want.background != current_.background && setab_.present())
            out.add(tiparm(setab_.text, want.background));
    }
    current_ = want;
    style_known_ = true;
}

void ScreenWriter::put(Cell cell, Output& out) {
    // The test also fails when just the character set differs. set_style then finds the style
    // unchanged and sends nothing, and the shift below does the work.
    if (!writes_without_change(cell)) set_style(looks_[cell.attribute].style, out);
    char bytes[4];
    bool line_drawing = false;
    const size_t n = glyph_bytes(cell, bytes, line_drawing);
    if (!utf8_ && (!acs_known_ || acs_on_ != line_drawing)) {
        const Capability& shift = line_drawing ? smacs_ : rmacs_;
        out.add(shift.text, shift.length);
        acs_on_ = line_drawing;
        acs_known_ = true;
    }
    out.add(bytes, n);
    ++column_;
}

// Erases count cells from the cursor in the current background; the cursor stays.
void ScreenWriter::erase(int count, Output& out) { out.add(tiparm(ech_.text, count)); }

void ScreenWriter::move_to(int line, int column, const Placement& place, const VideoBuffer& video, Output& out) {
    if (cursor_known_ && line == line_ && column == column_) return;
    char best[32];
    // tiparm returns a buffer that its next call overwrites, so the absolute move is copied into
    // best before the relative one is expanded.
    const char* cup = tiparm(cup_.text, line, column);
    size_t best_length = cup == nullptr ? 0 : std::strlen(cup);
    if (best_length >= sizeof best) best_length = 0;
    std::memcpy(best, cup == nullptr ? "" : cup, best_length);
    if (cursor_known_ && line == line_) {
        const Capability& step = column > column_ ? cuf_ : cub_;
        const char* relative =
            step.present() ? tiparm(step.text, column > column_ ? column - column_ : column_ - column) : nullptr;
        if (relative != nullptr && std::strlen(relative) < best_length) {
            best_length = std::strlen(relative);
            std::memcpy(best, relative, best_length);
        }
        // A carriage return is one byte and reaches column 0 of the same line.
        if (column == 0 && best_length > 1) {
            best[0] = '\r';
            best_length = 1;
        }
        // Cells on the way that already show what they should: written again,
        // when that is shorter than a move.
        if (column > column_ && column_ >= place.left && column <= place.left + screen_columns) {
            const int row = line - place.top + place.first_row;
            char bytes[32];
            size_t length = 0;
            bool fits = true;
            // Going from column 10 to 12 takes 4 bytes as "\033[2C" but 2 as two ASCII cells. One
            // cell that is out of date or needs another style rules this out.
            for (int c = column_; c < column && fits; ++c) {
                const Cell cell = video.cells[row * screen_columns + c - place.left];
                if (shown_[row * screen_columns + c - place.left] != key_of(cell) || !writes_without_change(cell)) {
                    fits = false;
                    break;
                }
                bool line_drawing = false;
                char glyph[4];
                const size_t n = glyph_bytes(cell, glyph, line_drawing);
                // Giving up as soon as it is no shorter also keeps length below best_length, and
                // so inside bytes.
                if (length + n >= best_length) {
                    fits = false;
                    break;
                }
                std::memcpy(bytes + length, glyph, n);
                length += n;
            }
            if (fits) {
                std::memcpy(best, bytes, length);
                best_length = length;
            }
        }
    }
    out.add(best, best_length);
    line_ = line;
    column_ = column;
    cursor_known_ = true;
}

void ScreenWriter::normal(Output& out) { set_style(Style{}, out); }

void ScreenWriter::append_reset(Output& out) const {
    // An unknown character set is treated as line drawing. The tracked state is left alone, so
    // set_up's user must invalidate before drawing again only if the record no longer holds.
    if (!acs_known_ || acs_on_) out.add(rmacs_.text, rmacs_.length);
    out.add(sgr0_.text, sgr0_.length);
}

// Clears the terminal and erases the screen's lines in the resting
// attribute, which then costs nothing to show; the rest of the terminal is
// blank in its normal attribute.
// Whether a line erased in the resting attribute first costs less than
// one drawn from blank: each run of resting blanks is then passed over with
// a move (about 4 bytes) instead of written, or erased (a long run), at the
// cost of the erase itself (about 5).
bool ScreenWriter::worth_erasing(const VideoBuffer& video, int row, uint32_t rest_key) const {
    // A run of 10 resting blanks saves 6 and is enough alone, while a run of 9 saves 5 and is not.
    // A line blank from end to end also counts just 5, and update erases it in its own pass.
    int saved = 0;
    for (int c = 0; c < screen_columns;) {
        int run = 0;
        while (c + run < screen_columns && key_of(video.cells[row * screen_columns + c + run]) == rest_key) ++run;
        if (run >= shortest_erase) {
            saved += 5;
        } else if (run > 4) {
            saved += run - 4;
        }
        c += run > 0 ? run : 1;
    }
    return saved > 5;
}

void ScreenWriter::repaint(const VideoBuffer& video, const Placement& place, uint8_t resting, Output& out) {
    const Look& rest = looks_[resting];
    // Clearing in the resting colour would also paint the area around the screen, so it is done
    // only when the screen covers the whole terminal.
    const bool fills =
        bce_ && erasable(rest.style) && place.lines <= screen_rows - place.first_row && place.columns == screen_columns;
    if (fills) {
        set_style(rest.style, out);
    } else {
        normal(out);
    }
    out.add(clear_.text, clear_.length);
    line_ = column_ = 0;
    cursor_known_ = true;
    const uint32_t cleared = fills           ? key_of(Cell{' ', resting})
                             : colours_ >= 8 ? default_look << 8 | ' '
                                             : plain_look << 8 | ' ';
    for (uint32_t& key : shown_) key = cleared;
    // Without bce the erase would not take the resting background, and after a filling clear the
    // lines already have it.
    if (fills || !bce_ || !ech_.present() || !erasable(rest.style)) return;
    const uint32_t rest_key = key_of(Cell{' ', resting});
    for (int row = place.first_row; row < screen_rows; ++row) {
        if (!worth_erasing(video, row, rest_key)) continue;
        // The empty buffer is never read: each move goes to another line, starts left of the
        // screen or has nowhere to go.
        move_to(place.top + row - place.first_row, place.left, place, VideoBuffer{}, out);
        set_style(rest.style, out);
        erase(screen_columns, out);
        for (int c = 0; c < screen_columns; ++c) shown_[row * screen_columns + c] = key_of(Cell{' ', resting});
    }
}

void ScreenWriter::update(const VideoBuffer& video, int cursor_row, int cursor_col, const Placement& place,
                          Output& out) {
    // The attribute most cells have: the terminal is left in it, so that
    // what is typed next into the form costs no attribute change.
    int counts[256] = {};
    // Only visible rows count. On a tie the lowest attribute wins, since the comparison below is
    // strict.
    for (int i = place.first_row * screen_columns; i < screen_cells; ++i) ++counts[video.cells[i].attribute];
    int resting = 0;
    for (int a = 1; a < 256; ++a)
        if (counts[a] > counts[resting]) resting = a;
    if (!valid_) repaint(video, place, static_cast<uint8_t>(resting), out);
    valid_ = true;
    for (int row = place.first_row; row < screen_rows; ++row) {
        const int line = place.top + row - place.first_row;
        for (int c = 0; c < screen_columns; ++c) {
            const int i = row * screen_columns + c;
            const uint32_t want = key_of(video.cells[i]);
            if (shown_[i] == want) continue;
            const int column = place.left + c;
            // shown_ keeps its old key, so the cell is passed over again on each update.
            if (!last_cell_ok_ && line == place.lines - 1 && column == place.columns - 1) continue;
            move_to(line, column, place, video, out);
            const Style& style = looks_[video.cells[i].attribute].style;
            if (want >> 8 != plain_look && (want & 0xFF) == ' ' && bce_ && ech_.present() && erasable(style)) {
                // run counts the wanted blanks and changed ends at the last one not yet shown. If
                // 20 are wanted and the last 5 already show, 15 are erased.
                int run = 1, changed = 1;
                while (c + run < screen_columns && key_of(video.cells[i + run]) == want) {
                    ++run;
                    if (shown_[i + run - 1] != want) changed = run;
                }
                if (changed >= shortest_erase) {
                    set_style(style, out);
                    erase(changed, out);
                    for (int k = 0; k < changed; ++k) shown_[i + k] = want;
                    // The loop's ++c adds the last step. The cursor is still at the start of the
                    // erased run, as column_ says.
                    c += changed - 1;
                    continue;
                }
            }
            put(video.cells[i], out);
            shown_[i] = want;
            // The cursor may now be waiting at the margin or on the next line, so the next move
            // must be absolute.
            if (column_ >= place.columns) cursor_known_ = false;  // at the margin, where terminals differ
        }
    }
    // A cursor on the row left out at 24 lines is shown on the first visible one.
    const int row = cursor_row < place.first_row ? place.first_row : cursor_row;
    move_to(place.top + row - place.first_row, place.left + cursor_col, place, video, out);
    set_style(looks_[resting].style, out);
}

}  // namespace rovat::term
