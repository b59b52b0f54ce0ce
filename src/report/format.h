// Display text of stored numbers: blanked leading zeros, the point, the
// decimals as stored; a trailing '-' for ten's-complement negatives; and
// the picture formatter used for dates.
#pragma once
#include <cstdint>

namespace rovat {

// No digit string of the program is wider than the totals' working space;
// its text adds a point and a sign.
inline constexpr int widest_amount = 32;
inline constexpr int widest_amount_text = widest_amount + 2;

// n or n + 1 characters (the point when decimals > 0); returns the count.
int format_amount(const uint8_t* digits, int n, int decimals, uint8_t* dest);
// As format_amount, plus '-' when the first digit is '9'; returns the count.
int format_signed_amount(const uint8_t* digits, int n, int decimals, uint8_t* dest);

// "  /  /  E": two digit slots, '/', two, '/', two, the end mark.
inline constexpr char date_picture[10] = "  /  /  E";
// Fills a copy of a picture (ending in 'E') from the digits, in place.
void format_picture(uint8_t* picture, const uint8_t* digits);
// The 8 characters of a 6-digit date through a fresh copy of date_picture.
void format_date(const uint8_t* digits, uint8_t* dest8);

}  // namespace rovat
