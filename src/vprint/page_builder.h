// Shared by both interpreters: turns characters placed in cells into the
// page model, ruling for box characters, and hands finished pages over.
#pragma once
#include <cstdint>

#include "vprint/page_model.h"

namespace rovat::vprint {

// A character cell: left edge, top of the line box, advance and line spacing.
struct PrintCell {
    float x, top, pitch, line_height;
};

class PageBuilder {
public:
    explicit PageBuilder(Document& document);
    // The sheet for the page being filled (and those after it).
    void set_sheet(float width, float height);
    float sheet_width() const { return page_.width; }
    float sheet_height() const { return page_.height; }
    uint16_t font_index(const Font& font);
    // Prints byte in the cell: a box character as ruling, a block as a fill,
    // anything else as the character code (0 prints nothing).
    void put(uint8_t byte, char32_t code, const PrintCell& cell, uint16_t font);
    bool page_has_content() const { return !page_.empty(); }
    // Finishes the page when something is on it; an empty page is no page.
    void eject();

private:
    void put_rules(uint8_t byte, const PrintCell& cell);
    Document& document_;
    Page page_;
};

}  // namespace rovat::vprint
