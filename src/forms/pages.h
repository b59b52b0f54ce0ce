// The menu bar text, the three page images and where every stored value shows.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/state.h"
#include "core/input.h"
#include "core/version.h"

namespace rovat {

// The bottom row: the status line with the keys of the page.
inline constexpr int status_row = 24;

struct Program;
class Screen;

inline constexpr char menu_bar_text[81] =
    " ROVAT x.xx   Files  Options  Print  Quit                        Help           ";
// The version over the x.xx of the menu bar, padded with blanks to its five cells.
inline constexpr int version_cells = 5;
static_assert(sizeof version - 1 <= version_cells, "the version must fit the menu bar");
inline constexpr std::array<char, version_cells> version_text = [] {
    std::array<char, version_cells> text{};
    text.fill(' ');
    for (size_t i = 0; i + 1 < sizeof version; ++i) text[i] = version[i];
    return text;
}();
inline constexpr int page_image_size = 1840;  // 23 rows of 80, screen rows 2 to 24

// The key whose label the page's status line (row 24) shows at a column;
// false between the labels.
bool status_key_at(Page page, int column, Key& key);
// Clears the screen and draws the menu bar and the page image; no values.
void draw_page_frame(Screen& screen, Page page);
// A digit string's display text at a cell, characters only: every cell keeps
// the attribute its page gave it.
void show_amount(Screen& screen, int row, int column, const uint8_t* digits, int n, int decimals);
// Sets current_page, writes every stored value of the page for the day
// window, then recalculates and shows the totals; nothing for none.
void show_page_data(Program& program, Page page);

}  // namespace rovat
