// A digit string as the exact decimal text the exports write: 89.50, 0.280,
// 12 (no leading zeros but one, the stored decimals, no sign).
#pragma once
#include <cstdint>

namespace rovat {

// Room for the widest digit string of the program with its point.
inline constexpr int exact_text_size = 40;
// Writes the text (a byte that is no digit as 0); returns its length.
int format_exact(const uint8_t* digits, int width, int decimals, char* out);

}  // namespace rovat
