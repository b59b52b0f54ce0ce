// Numbers as fixed-width strings of ASCII digits with implied decimals
// (the totals sum them in binary and write the digits back, see totals.cpp). Every operand is addressed by its first
// byte and its width; a narrower operand is zero-extended to the work width. A digit's value is that of '0'..'9'; any
// other byte (a space, or what a foreign file left there) counts as 0.
#pragma once
#include <cstdint>

namespace rovat {

// dest = (a + b) mod 10^n; dest may be a or b (of width n).
void add_digits(const uint8_t* a, int a_width, const uint8_t* b, int b_width, uint8_t* dest, int n);
// A digit byte's value: '0'..'9' by value, any other byte 0.
constexpr int digit_value(uint8_t byte) { return byte >= '0' && byte <= '9' ? byte - '0' : 0; }

// Each of n bytes as a digit's value plus zero ('0' gives the digit
// itself, 0 its value), a byte that is no digit as zero alone; sixteen at a
// time. out must not overlap bytes.
void digits_or_zero(const uint8_t* bytes, int n, uint8_t zero, uint8_t* out);

// x = (10^n - x) mod 10^n, in place.
void negate_digits(uint8_t* x, int n);
// Typed text (digits and '.') into a field of width digits with decimals;
// a point after the first is dropped.
void parse_typed_number(const uint8_t* text, int text_length, uint8_t* field, int width, int decimals);
// False when parse_typed_number would lose a digit of the text: an integer
// digit other than a leading zero beyond the field's integer width, or a
// non-zero decimal beyond its decimals.
bool typed_number_fits(const uint8_t* text, int text_length, int width, int decimals);

}  // namespace rovat
