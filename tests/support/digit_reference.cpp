#include "support/digit_reference.h"

#include "report/digits.h"

namespace rovat::test {

namespace {

// Digit i counted from the least significant end; 0 beyond the operand.
int digit_from_right(const uint8_t* x, int width, int i) { return i < width ? digit_value(x[width - 1 - i]) : 0; }

constexpr int factor_digits = 9;
// The product's six lowest digits are dropped after rounding; the nine
// above them are kept.
constexpr int dropped_columns = 6;
constexpr int rounding_column = dropped_columns - 1;
constexpr int half_a_digit = 5;  // at the rounding column: half of the 10^6 that goes
constexpr int kept_columns = dropped_columns + factor_digits;

}  // namespace

void subtract_digits(const uint8_t* a, int a_width, const uint8_t* b, int b_width, uint8_t* dest, int n) {
    int borrow = 0;
    for (int i = 0; i < n; ++i) {
        int s = digit_from_right(a, a_width, i) - digit_from_right(b, b_width, i) - borrow;
        borrow = s < 0 ? 1 : 0;
        dest[n - 1 - i] = static_cast<uint8_t>('0' + s + 10 * borrow);
    }
}

void multiply_digits(const uint8_t* a, const uint8_t* b, uint8_t* dest) {
    // Long multiplication by columns: each column gathers its digit products
    // (at most 9 * 81), then one pass carries. Columns beyond the last kept
    // digit cannot change the kept ones, so they are not formed.
    int column[kept_columns] = {};
    for (int i = 0; i < factor_digits; ++i) {
        const int a_digit = digit_value(a[factor_digits - 1 - i]);
        if (a_digit == 0) continue;
        for (int j = 0; j < factor_digits && i + j < kept_columns; ++j)
            column[i + j] += a_digit * digit_value(b[factor_digits - 1 - j]);
    }
    column[rounding_column] += half_a_digit;
    int carry = 0;
    for (int& digit : column) {
        const int value = digit + carry;
        carry = value / 10;
        digit = value % 10;
    }
    for (int k = 0; k < factor_digits; ++k)
        dest[factor_digits - 1 - k] = static_cast<uint8_t>('0' + column[dropped_columns + k]);
}

}  // namespace rovat::test
