// Display text of digit strings.
#include "report/format.h"

#include <cstring>

#include "report/digits.h"

namespace rovat {

// Even the last integer digit is blanked when zero: 000050 with 2 decimals gives four blanks and
// .50. Decimals are copied unchanged.
int format_amount(const uint8_t* digits, int n, int decimals, uint8_t* dest) {
    const int integer_digits = n - decimals;
    bool started = false;
    for (int i = 0; i < integer_digits; ++i) {
        if (digits[i] != '0') started = true;
        dest[i] = started ? digits[i] : ' ';
    }
    if (decimals <= 0) return n;
    dest[integer_digits] = '.';
    std::memcpy(dest + integer_digits + 1, digits + integer_digits, decimals);
    return n + 1;
}

int format_signed_amount(const uint8_t* digits, int n, int decimals, uint8_t* dest) {
    // A leading '9' marks a ten's complement: 99999950 is negated to 00000050 and shown as .50
    // with a trailing '-'. Widths that would not fit in magnitude take the unsigned path.
    if (n <= 0 || n > widest_amount || digits[0] != '9') return format_amount(digits, n, decimals, dest);
    uint8_t magnitude[widest_amount];
    std::memcpy(magnitude, digits, n);
    negate_digits(magnitude, n);
    int count = format_amount(magnitude, n, decimals, dest);
    dest[count] = '-';
    return count + 1;
}

// Each blank in the picture uses up one digit, even when a leading zero leaves it blank, so digits
// must hold as many bytes as there are blanks. Only 'E' ends the loop. A '/' does not end zero
// suppression: 010203 becomes 1/02/03 after one blank, and 000000 shows only the slashes.
void format_picture(uint8_t* picture, const uint8_t* digits) {
    bool started = false;
    for (uint8_t* p = picture;; ++p) {
        switch (*p) {
            case ' ':
                if (started || *digits != '0') {
                    *p = *digits;
                    started = true;
                }
                ++digits;
                break;
            case ',':
                if (!started) *p = ' ';
                break;
            case '.': started = true; break;
            case 'E': *p = ' '; return;
            default: break;
        }
    }
}

void format_date(const uint8_t* digits, uint8_t* dest8) {
    uint8_t picture[sizeof date_picture];
    std::memcpy(picture, date_picture, sizeof picture);
    format_picture(picture, digits);
    std::memcpy(dest8, picture, 8);
}

}  // namespace rovat
