// The menu bar text, the three page images and where every stored value shows.
#pragma once
#include <cstdint>

#include "core/input.h"

namespace rovat {

// The bottom row: the status line with the keys of the page.
inline constexpr int status_row = 24;

struct Program;
class Screen;

inline constexpr char menu_bar_text[81] =
    " ROVAT x.xx   Files  Options  Print  Quit                        Help           ";
inline constexpr char version_text[6] = "1.2  ";
inline constexpr int page_image_size = 1840;  // 23 rows of 80, screen rows 2 to 24

// Code page 437 bytes of page 1, 2 or 3.
const uint8_t* page_image(int page);
// The key whose label the page's status line (row 24) shows at a column;
// false between the labels.
bool status_key_at(int page, int column, Key& key);
// Clears the screen and draws the menu bar and the page image; no values.
void draw_page_frame(Screen& screen, int page);
// A digit string's display text at a cell, characters only: every cell keeps
// the attribute its page gave it.
void show_amount(Screen& screen, int row, int column, const uint8_t* digits, int n, int decimals);
void show_signed_amount(Screen& screen, int row, int column, const uint8_t* digits, int n, int decimals);
// Sets current_page, writes every stored value of the page for the day
// window, then recalculates and shows the totals.
void show_page_data(Program& program, int page);

}  // namespace rovat
