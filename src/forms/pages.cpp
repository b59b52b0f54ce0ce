/*
 * Draws the fixed part of a form page, puts amounts on it and tells which key a column of the
 * status line stands for. Drawing and key lookup read the same image bytes through page_image, so
 * a label answers exactly where it is drawn. Nothing is kept between calls, and stored values have
 * to be written after the frame, which clears the screen.
 */
#include "forms/pages.h"

#include <cstring>

#include "app/program.h"
#include "report/format.h"

namespace rovat {

namespace {
#include "forms/page_images.inc"

struct StatusLabel {
    const char* text;
    Key key;
};
// The texts must equal the image bytes exactly; a label that a page lacks just never matches.
constexpr StatusLabel status_labels[] = {
    {"ESC-Menu", escape_key},          {"F1-Help", {0, scan::f1}},      {"F3-Shift Left", {0, scan::f3}},
    {"F4-Shift Right", {0, scan::f4}}, {"F9-Prev Page", {0, scan::f9}}, {"F10-Next Page", {0, scan::f10}},
};

// Code page 437 bytes of page 1, 2 or 3 (none as 1).
const uint8_t* page_image(Page page) {
    switch (page) {
        case Page::two: return page2_image;
        case Page::three: return page3_image;
        case Page::none:
        case Page::one: break;
    }
    return page1_image;
}
}  // namespace

bool status_key_at(Page page, int column, Key& key) {
    if (column < 0 || column >= screen_columns) return false;
    // The labels are found where the page image has them.
    const uint8_t* line = page_image(page) + (status_row - 2) * screen_columns;
    for (const StatusLabel& label : status_labels) {
        const int length = static_cast<int>(std::strlen(label.text));
        // These are the starts from which the label would cover the column: 7 characters at column
        // 20 give 14 to 20.
        for (int start = column - length + 1; start <= column; ++start) {
            if (start < 0 || start + length > screen_columns) continue;
            if (std::memcmp(line + start, label.text, static_cast<size_t>(length)) != 0) continue;
            key = label.key;
            return true;
        }
    }
    return false;
}

void show_amount(Screen& screen, int row, int column, const uint8_t* digits, int n, int decimals) {
    uint8_t text[widest_amount_text];
    screen.put_text(text, row, column, format_amount(digits, n, decimals, text));
}

void draw_page_frame(Screen& screen, Page page) {
    screen.clear_screen();
    screen.put_text(menu_bar_text, 1, 1, 78);
    // This overwrites the x.xx just drawn, so it must follow the menu bar.
    screen.put_text(version_text.data(), 1, 8, version_cells);
    screen.put_text(page_image(page), 1, 80, page_image_size);
    if (page == Page::two || page == Page::three)
        screen.set_attributes(status_row, 0, screen_columns, screen.config().menu_attribute);
}

}  // namespace rovat
