// The virtual printer's page model: what a printer byte stream puts on paper,
// as positioned glyphs, ruling segments and filled cells, in points (1/72 in)
// from the sheet's top left. The interpreters build it without cairo, so the
// layout is tested on its own; the renderer only draws it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rovat::vprint {

enum class Language { escp, pcl };

// A monospaced face at a pitch (advance per character, points) and a height
// (em size, points). Double-width text is a font of twice the pitch.
struct Font {
    float pitch;
    float height;
    bool bold;
    bool italic;
};

// One printed character: the left edge of its cell and its baseline.
struct PrintedChar {
    float x;
    float y;
    char32_t code;
    uint16_t font;
};

// A ruling stroke, horizontal (y0 == y1) or vertical (x0 == x1).
struct Segment {
    float x0, y0, x1, y1;
    float width;
};

// A block or shade character: a rectangle filled with black at this coverage.
struct Fill {
    float x, y, w, h;
    float ink;
};

struct Page {
    float width = 0;
    float height = 0;
    std::vector<PrintedChar> glyphs;
    std::vector<Segment> rules;
    std::vector<Fill> fills;
    bool empty() const { return glyphs.empty() && rules.empty() && fills.empty(); }
};

struct Document {
    Language language = Language::escp;
    std::vector<Font> fonts;
    std::vector<Page> pages;  // only pages that got something on them
};

// Where each printer puts its text on a US Letter sheet (points).
namespace geometry {
inline constexpr float letter_width = 612, letter_height = 792;
inline constexpr float a4_width = 595.2756f, a4_height = 841.8898f;  // 210 x 297 mm
// The margin a sheet keeps when it is scaled onto other paper.
inline constexpr float sheet_margin = 18;
// The dot-matrix printer: column 0 and the top of form a quarter inch in,
// an 8-inch line, lines kept a quarter inch above the sheet's bottom.
inline constexpr float escp_left = 18, escp_top = 18, escp_line_width = 576, escp_bottom_margin = 18;
// The laser printer's logical page starts a quarter inch in (portrait) and
// its default top margin is half an inch.
inline constexpr float pcl_left_portrait = 18, pcl_left_landscape = 14.4f, pcl_top_margin = 36;
// A line box: its baseline lies three quarters of the line spacing below its top,
// and ruling runs through its middle.
inline constexpr float baseline_fraction = 0.75f;
}  // namespace geometry

// Lays out a whole stream; never fails: bytes it cannot make sense of are
// skipped, and a stream that ends inside a sequence keeps what came before.
Document lay_out_print_stream(const uint8_t* bytes, size_t count);

// The interpreter a stream is read with: its first escape sequence that tells
// (ESC E, ESC &, ESC (, ESC ), ESC %, ESC * letter are the laser printer's);
// a stream without one is read as the dot-matrix printer's.
Language detect_language(const uint8_t* bytes, size_t count);

}  // namespace rovat::vprint
