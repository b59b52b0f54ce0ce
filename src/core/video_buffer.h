// The 80 x 25 grid of code page 437 characters and PC text attributes that
// the program draws and the platform presents.
#pragma once
#include <cstdint>

namespace rovat {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
inline constexpr int screen_cells = screen_rows * screen_columns;

struct Cell {
    uint8_t character;
    uint8_t attribute;
};

struct VideoBuffer {
    Cell cells[screen_cells];
};
static_assert(sizeof(VideoBuffer) == 4000);

}  // namespace rovat
