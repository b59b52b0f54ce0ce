/*
 * Turns a text picture of a screen block into expected cells, and cells back into a picture. parse
 * cuts the text into lines, and parse_line makes cells of each with the help of character_at;
 * draw_grid goes the other way through run_opening and written. The functions that take a Frame
 * wrap it with grid_of and leave the work to the Grid versions. grid_shows parses the picture,
 * looks for the first differing cell, then checks the cursor, and on a mismatch draws the same
 * block with the same legend. No state is kept between calls.
 */
#include "support/screen_picture.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace rovat::test {

namespace {

// Code page 437 glyphs 0x80 to 0xFF, written out here rather than taken from
// the program's own table, so a wrong entry there shows.
const char* const high_glyphs[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò",
    "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½",
    "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴",
    "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ",
    "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};

// An attribute of nullopt accepts whatever the screen has; it marks a cell outside a run when the
// legend has no base.
struct ExpectedCell {
    uint8_t character;
    std::optional<uint8_t> attribute;
};

struct Picture {
    std::vector<std::vector<ExpectedCell>> rows;
    // Both stay -1 when the picture has no ^, and grid_shows then leaves the cursor unchecked.
    int cursor_row = -1, cursor_col = -1;  // within the block
};

// A picture cell's character from its glyph at text[i]; advances i.
std::optional<uint8_t> character_at(std::string_view text, size_t& i) {
    // The caller makes sure that i is inside text. This sign takes two bytes in UTF-8 and is
    // tested first because the table has no entry for character 0.
    if (text.substr(i, 2) == "¤") {
        i += 2;
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The lead byte gives the glyph's length: "é" starts with 0xC3, and 0xC3 & 0xE0 is 0xC0, so 2;
    // "│" starts with 0xE2, and 0xE2 & 0xF0 is 0xE0, so 3. substr stops at the end of the text, so
    // a glyph cut short matches no entry.
    const size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    const std::string_view g = text.substr(i, length);
    for (int c = 0x80; c < 0xFF; ++c) {  // 0xFF is written {#FF}: its glyph looks like a blank
        if (g == high_glyphs[c - 0x80]) {
            i += length;
            return static_cast<uint8_t>(c);
        }
    }
    // i still points at the unknown glyph, which lets parse_line report its byte.
    return std::nullopt;
}

std::optional<uint8_t> legend_attribute(const Legend& legend, char letter) {
    for (const Legend::Letter& l : legend.letters)
        if (l.letter == letter) return l.attribute;
    return std::nullopt;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses one line's cells (between its edges) into row; empty on success, else what is wrong.
std::string parse_line(std::string_view text, const Legend& legend, Picture& picture) {
    std::vector<ExpectedCell>& row = picture.rows.back();
    std::optional<uint8_t> run;
    bool in_run = false;
    // Inside a run the letter's attribute wins over the base; outside one, a base of -1 gives
    // nullopt.
    auto attribute = [&]() -> std::optional<uint8_t> {
        if (in_run) return run;
        if (legend.base >= 0) return static_cast<uint8_t>(legend.base);
        return std::nullopt;
    };
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, 2) == "{#") {
            const int high = i + 4 < text.size() ? hex_digit(text[i + 2]) : -1, low = hex_digit(text[i + 3]);
            if (high < 0 || low < 0 || text[i + 4] != '}') return "a {#hh} code needs two hex digits";
            // For {#7B} high is 7 and low is 11, so the cell gets 7 * 16 + 11 = 123, the code of
            // an opening brace.
            row.push_back({static_cast<uint8_t>(high * 16 + low), attribute()});
            i += 5;
        } else if (text[i] == '{') {
            if (in_run) return "runs do not nest";
            if (i + 2 >= text.size() || text[i + 2] != ':') return "a run is written {L:text}";
            run = legend_attribute(legend, text[i + 1]);
            if (!run) return std::string("the legend has no letter ") + text[i + 1];
            in_run = true;
            i += 3;
        } else if (text[i] == '}') {
            if (!in_run) return "a } outside a run (write {#7D})";
            in_run = false;
            i += 1;
        } else if (text[i] == '^') {
            // The mark takes no cell itself: row.size() is the column of the cell pushed next. A
            // second ^ in the picture replaces the first.
            picture.cursor_row = static_cast<int>(picture.rows.size()) - 1;
            picture.cursor_col = static_cast<int>(row.size());
            i += 1;
        } else {
            const std::optional<uint8_t> c = character_at(text, i);
            if (!c) return "a glyph outside code page 437 at byte " + std::to_string(i);
            row.push_back({*c, attribute()});
        }
    }
    // The run state is local to this call, so a run has to close on the line where it opened.
    return in_run ? "a run is not closed" : "";
}

std::string parse(std::string_view text, const Legend& legend, Picture& picture) {
    size_t start = 0;
    // With <=, a last line without a newline is read too. A text that ends in a newline yields one
    // more, empty line, which is skipped as blank; after it start is past the size and the loop
    // ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // The outermost bars are the edges, so a | between them is an ordinary cell character.
        const size_t left = line.find('|'), right = line.rfind('|');
        if (left == std::string_view::npos) {
            if (line.find_first_not_of(" \t") != std::string_view::npos)
                return "a line without its | edges: " + std::string(line);
            continue;
        }
        if (right == left || line.find_first_not_of(" \t", right + 1) != std::string_view::npos)
            return "a line must end at its second |: " + std::string(line);
        // The row must exist before parse_line runs, since that fills rows.back() and takes the
        // cursor row from the number of rows.
        picture.rows.emplace_back();
        const std::string error = parse_line(line.substr(left + 1, right - left - 1), legend, picture);
        if (!error.empty()) return error + " in: " + std::string(line);
    }
    return picture.rows.empty() ? "an empty picture" : "";
}

std::string hex(unsigned value) {
    // Room for two digits and the terminator; the callers pass bytes, so FF is the largest value.
    char out[3];
    std::snprintf(out, sizeof out, "%02X", value);
    return out;
}

// How a cell's character is written in a picture.
std::string written(uint8_t c) {
    // Characters that mean something in a picture, control characters and 0xFF are written as
    // codes, for example {#1B} for 0x1B. Character 0 is let through because glyph has a sign for
    // it, and | stays plain because parse takes just the outermost bars as edges.
    if (c == '{' || c == '}' || c == '^' || c == '|' || c == 0xFF || (c != 0 && (c < 0x20 || c == 0x7F)))
        return c == '|' ? "|" : "{#" + hex(c) + "}";
    return glyph(c);
}

// An empty result means that the cell needs no run. When two letters share an attribute the first
// is used. An attribute without a letter, say 0x4F, gives {?4F: to show its code; parse does not
// accept that form.
std::string run_opening(const Legend& legend, uint8_t attribute) {
    if (legend.base == attribute) return "";
    for (const Legend::Letter& l : legend.letters)
        if (l.attribute == attribute) return std::string("{") + l.letter + ":";
    return "{?" + hex(attribute) + ":";
}

}  // namespace

Frame frame_of(const Screen& screen) { return Frame{screen.video(), screen.cursor_row(), screen.cursor_column()}; }

std::string glyph(uint8_t c) {
    if (c == 0) return "¤";
    if (c >= 0x80) return high_glyphs[c - 0x80];
    if (c < 0x20 || c == 0x7F) return "?";
    return std::string(1, static_cast<char>(c));
}

Grid grid_of(const Frame& frame) {
    // Cells lie row after row in one array. The lambda checks no bounds, so r and c must be inside
    // the screen.
    return Grid{screen_rows, screen_columns, frame.cursor_row, frame.cursor_col,
                [&frame](int r, int c) { return frame.video.cells[r * screen_columns + c]; }};
}

std::string draw_screen(const Frame& frame, int row, int column, int rows, int columns, const Legend& legend) {
    return draw_grid(grid_of(frame), row, column, rows, columns, legend);
}

::testing::AssertionResult screen_shows(const Frame& frame, int row, int column, const Legend& legend,
                                        std::string_view picture) {
    return grid_shows(grid_of(frame), row, column, legend, picture);
}

uint8_t character_of(std::string_view text) {
    size_t i = 0;
    // The whole text has to be one glyph: "ab" reads the a and stops at i = 1 of 2, so it counts
    // as no glyph. Empty text is sorted out first because character_at reads text[i] at once.
    const std::optional<uint8_t> c = text.empty() ? std::nullopt : character_at(text, i);
    return c && i == text.size() ? *c : 0x7F;
}

std::string draw_grid(const Grid& grid, int row, int column, int rows, int columns, const Legend& legend) {
    std::string out;
    for (int r = row; r < row + rows; ++r) {
        out += '|';
        std::string open;  // the run being written, "" for none
        for (int c = column; c < column + columns; ++c) {
            const Cell cell = grid.cell(r, c);
            // An empty legend leaves attributes out of the drawing altogether. Without this case
            // every cell would land in a {?hex: run, as no attribute equals a base of -1.
            const std::string opening =
                legend.base < 0 && legend.letters.empty() ? "" : run_opening(legend, cell.attribute);
            // Runs do not nest, so the old one closes before the next opens. Neighbouring cells
            // with the same opening share one run, and each row starts with none open.
            if (opening != open) {
                if (!open.empty()) out += '}';
                out += opening;
                open = opening;
            }
            if (r == grid.cursor_row && c == grid.cursor_col) out += '^';
            out += written(cell.character);
        }
        if (!open.empty()) out += '}';
        out += "|\n";
    }
    return out;
}

::testing::AssertionResult grid_shows(const Grid& grid, int row, int column, const Legend& legend,
                                      std::string_view picture) {
    Picture parsed;
    const std::string error = parse(picture, legend, parsed);
    if (!error.empty()) return ::testing::AssertionFailure() << "the picture is not readable: " << error;
    int width = 0;
    std::ostringstream difference;
    // An empty stream, tellp() at 0, stands for no difference so far. The break in the inner loop
    // leaves just that loop; this condition then ends the outer one.
    for (size_t k = 0; k < parsed.rows.size() && difference.tellp() == 0; ++k) {
        const auto& cells = parsed.rows[k];
        const int r = row + static_cast<int>(k);
        width = std::max(width, static_cast<int>(cells.size()));
        // Tested before any cell of the row is read. In an 80-column grid, 12 cells from column 70
        // would reach 82 and are reported here.
        if (r >= grid.rows || column + static_cast<int>(cells.size()) > grid.columns) {
            difference << "row " << r << " of the picture runs off the screen";
            break;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell cell = grid.cell(r, column + static_cast<int>(i));
            const ExpectedCell& want = cells[i];
            if (cell.character == want.character && (!want.attribute || cell.attribute == *want.attribute)) continue;
            difference << "row " << r << " column " << column + i << " shows " << written(cell.character) << " in "
                       << hex(cell.attribute) << ", the picture has " << written(want.character);
            if (want.attribute) difference << " in " << hex(*want.attribute);
            break;
        }
    }
    // The cursor is looked at once all cells agree. The picture holds it relative to the block, so
    // the block's origin is added: row 14 with cursor row 1 expects 15.
    if (difference.tellp() == 0 && parsed.cursor_row >= 0 &&
        (grid.cursor_row != row + parsed.cursor_row || grid.cursor_col != column + parsed.cursor_col))
        difference << "the cursor is at " << grid.cursor_row << "," << grid.cursor_col << ", the picture has it at "
                   << row + parsed.cursor_row << "," << column + parsed.cursor_col;
    if (difference.tellp() == 0) return ::testing::AssertionSuccess();
    // The loop above may have stopped early, so the rows after the difference are measured here to
    // draw the block at its full width.
    for (const auto& cells : parsed.rows) width = std::max(width, static_cast<int>(cells.size()));
    // Clipped to the grid, so that draw_grid reads no cell beyond it: a picture of 5 rows at row
    // 22 of a 25-row grid draws 3.
    const int rows = std::min(static_cast<int>(parsed.rows.size()), grid.rows - row);
    const int columns = std::min(width, grid.columns - column);
    return ::testing::AssertionFailure() << difference.str() << "; rows " << row << "-" << row + rows - 1
                                         << " from column " << column << " are:\n"
                                         << draw_grid(grid, row, column, rows, columns, legend);
}

::testing::AssertionResult message_shown(const Frame& frame, std::string_view text, uint8_t message_attribute) {
    // size() counts bytes, so each character of the text must be one byte long. The text becomes
    // part of a picture, where braces and ^ keep their special meaning.
    if (text.size() != 30) return ::testing::AssertionFailure() << "a message is 30 characters: \"" << text << '"';
    std::string picture = "|{m:╔";
    for (int i = 0; i < 32; ++i) picture += "═";
    picture += "╗}|\n|{m:║ ";
    picture += text;
    picture += " ║}|\n|{m:╚";
    for (int i = 0; i < 32; ++i) picture += "═";
    picture += "╝}|\n";
    // Each of the three lines is 34 cells wide: two corners around 32 bars, or two sides and two
    // blanks around the 30 characters.
    return screen_shows(frame, 22, 1, {.letters = {{'m', message_attribute}}}, picture);
}

std::string cells_text(const VideoBuffer& video, int row, int column, int count) {
    std::string out;
    // Character 0 goes in as a NUL byte, so compare the result by its full length and not as a C
    // string. A count past the row's end goes on into the next row.
    for (int i = 0; i < count; ++i) out += static_cast<char>(video.cells[row * screen_columns + column + i].character);
    return out;
}

bool cells_have(const VideoBuffer& video, int row, int column, int count, uint8_t attribute) {
    for (int i = 0; i < count; ++i)
        if (video.cells[row * screen_columns + column + i].attribute != attribute) return false;
    return true;
}

}  // namespace rovat::test
