// The digit-string subtraction and multiplication the totals were once
// made of, digit by digit: the reference the binary totals are checked
// against (the operations themselves are checked against wide integers).
#pragma once
#include <cstdint>

namespace rovat::test {

// dest = (a - b) mod 10^n, a negative result in ten's complement.
void subtract_digits(const uint8_t* a, int a_width, const uint8_t* b, int b_width, uint8_t* dest, int n);
// dest = floor((a * b + 500000) / 10^6) mod 10^9, all three of 9 digits.
void multiply_digits(const uint8_t* a, const uint8_t* b, uint8_t* dest);

}  // namespace rovat::test
