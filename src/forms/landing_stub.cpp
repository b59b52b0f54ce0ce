// Temporary: the formatters and typed-number parsing until they land.
#include <cstring>

#include "screen/video.h"
#include "report/digits.h"
#include "report/format.h"

namespace rovat {
// Writes n characters, plus one for the point when decimals is above 0, and returns that count.
// Leading zeros of the integer part become blanks, so the width stays fixed: "0001234" with 2
// decimals gives "   12.34", and a zero integer part is all blank before the point.
int format_amount(const uint8_t* digits, int n, int decimals, uint8_t* dest) {
    int out = 0;
    bool started = false;
    for (int i = 0; i < n - decimals; ++i) {
        if (digits[i] != '0') started = true;
        dest[out++] = started ? digits[i] : ' ';
    }
    if (decimals > 0) {
        dest[out++] = '.';
        for (int i = n - decimals; i < n; ++i) dest[out++] = digits[i];
    }
    return out;
}
// A leading '9' marks a negative number in ten's complement. "99950" with 2 decimals is negated to
// "00050" and shown as "   .50-". The work is done on a copy to leave the caller's digits alone,
// so n may be at most 32.
int format_signed_amount(const uint8_t* digits, int n, int decimals, uint8_t* dest) {
    if (digits[0] != '9') return format_amount(digits, n, decimals, dest);
    uint8_t copy[32];
    std::memcpy(copy, digits, static_cast<size_t>(n));
    negate_digits(copy, n);
    int out = format_amount(copy, n, decimals, dest);
    dest[out++] = '-';
    return out;
}
// Ten's complement in place, from the last digit with a borrow: "00050" becomes "99950" and back
// again. Zero stays zero.
void negate_digits(uint8_t* x, int n) {
    int borrow = 0;
    for (int i = n - 1; i >= 0; --i) {
        int d = 0 - (x[i] - '0') - borrow;
        borrow = d < 0;
        x[i] = static_cast<uint8_t>('0' + (d + 10) % 10);
    }
}
void show_amount(Screen& screen, int row, int column, const uint8_t* digits, int n, int decimals) {
    uint8_t text[40];
    screen.put_text(text, row, column, format_amount(digits, n, decimals, text));
}
void show_signed_amount(Screen& screen, int row, int column, const uint8_t* digits, int n, int decimals) {
    uint8_t text[40];
    screen.put_text(text, row, column, format_signed_amount(digits, n, decimals, text));
}
// Each blank in the picture takes one digit, and 'E' ends it and is the only way out of the loop.
// A comma before the first shown digit is blanked; after a point, zeros are shown too.
void format_picture(uint8_t* picture, const uint8_t* digits) {
    bool started = false;
    for (int i = 0;; ++i) {
        uint8_t c = picture[i];
        if (c == 'E') { picture[i] = ' '; return; }
        if (c == ' ') {
            uint8_t d = *digits++;
            if (started || d != '0') { picture[i] = d; started = true; }
        } else if (c == ',') {
            if (!started) picture[i] = ' ';
        } else if (c == '.') started = true;
    }
}
void format_date(const uint8_t* digits, uint8_t* dest8) {
    uint8_t picture[10];
    std::memcpy(picture, date_picture, sizeof picture);
    format_picture(picture, digits);
    std::memcpy(dest8, picture, 8);
}
// Integer digits are aligned right against the point and fraction digits left after it, both
// padded with '0': "12.5" at width 7 with 2 decimals gives "0001250". Excess digits drop off the
// far ends.
void parse_typed_number(const uint8_t* text, int len, uint8_t* field, int width, int decimals) {
    uint8_t integer[9], fraction[9];
    std::memset(integer, '0', 9);
    std::memset(fraction, '0', 9);
    int point = 0;
    while (point < len && text[point] != '.') ++point;
    for (int i = 0; i < point && i < 9; ++i) integer[8 - i] = text[point - 1 - i];
    for (int i = point + 1, k = 0; i < len && k < 9; ++i, ++k) fraction[k] = text[i];
    std::memcpy(field, integer + 9 - (width - decimals), static_cast<size_t>(width - decimals));
    std::memcpy(field + width - decimals, fraction, static_cast<size_t>(decimals));
}
}  // namespace rovat
