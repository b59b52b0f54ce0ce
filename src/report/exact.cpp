/*
 * Turns a digit field into export text in one pass from left to right, first the integer part and
 * then the point with its decimals, and leaves the result unterminated, so callers need the
 * returned length.
 */
#include "report/exact.h"

namespace rovat {

int format_exact(const uint8_t* digits, int width, int decimals, char* out) {
    auto digit = [&](int i) { return digits[i] >= '0' && digits[i] <= '9' ? static_cast<char>(digits[i]) : '0'; };
    int n = 0;
    const int integer = width - decimals;
    // Stops before the last integer digit so that one zero remains: 000280 with 3 decimals gives
    // 0.280.
    int i = 0;
    while (i < integer - 1 && digit(i) == '0') ++i;
    if (integer <= 0) out[n++] = '0';
    for (; i < integer; ++i) out[n++] = digit(i);
    if (decimals > 0) {
        out[n++] = '.';
        for (int k = integer; k < width; ++k) out[n++] = digit(k);
    }
    return n;
}

}  // namespace rovat
