// Digit-string arithmetic: every operation walks the digits from the least
// significant end, so operands of different widths line up on their last
// digit and a narrower one reads as if padded with '0' in front.
#include "report/digits.h"

#include <bit>
#include <cstring>

namespace rovat {

namespace {

// digit_value reads a space, or any byte a foreign file left in a digit
// position, as 0, so that no sum can produce a non-digit.
// Digit i counted from the least significant end; 0 beyond the operand.
int digit_from_right(const uint8_t* x, int width, int i) { return i < width ? digit_value(x[width - 1 - i]) : 0; }

constexpr int parsed_integer_digits = 9;
constexpr int parsed_fraction_digits = 9;

}  // namespace

void add_digits(const uint8_t* a, int a_width, const uint8_t* b, int b_width, uint8_t* dest, int n) {
    int carry = 0;
    for (int i = 0; i < n; ++i) {
        int s = digit_from_right(a, a_width, i) + digit_from_right(b, b_width, i) + carry;
        carry = s >= 10 ? 1 : 0;
        dest[n - 1 - i] = static_cast<uint8_t>('0' + s - 10 * carry);
    }
}

void digits_or_zero(const uint8_t* bytes, int n, uint8_t zero, uint8_t* out) {
    // A vector of the compiler's, so that any target gets its widest form.
    using Bytes = uint8_t __attribute__((vector_size(16)));
    constexpr int lanes = sizeof(Bytes);
    constexpr uint8_t digits = 10;
    auto vector_at = [&](int i) {
        Bytes x;
        std::memcpy(&x, bytes + i, sizeof x);
        const Bytes value = x - '0';
        const auto is_digit = std::bit_cast<Bytes>(value < digits);  // each lane all ones or all zeros
        const Bytes result = (value & is_digit) + zero;
        std::memcpy(out + i, &result, sizeof result);
    };
    int i = 0;
    for (; i + lanes <= n; i += lanes) vector_at(i);
    // The last bytes as the last whole vector, again over some of them.
    if (i < n && n >= lanes) {
        vector_at(n - lanes);
        return;
    }
    for (; i < n; ++i) {
        const auto value = static_cast<uint8_t>(bytes[i] - '0');
        out[i] = static_cast<uint8_t>((value < digits ? value : 0) + zero);
    }
}

void negate_digits(uint8_t* x, int n) {
    // Nine's complement, then one more.
    for (int i = 0; i < n; ++i) x[i] = static_cast<uint8_t>('9' - digit_value(x[i]));
    static constexpr uint8_t one = '1';
    add_digits(x, n, &one, 1, x, n);
}

void parse_typed_number(const uint8_t* text, int text_length, uint8_t* field, int width, int decimals) {
    uint8_t parsed[parsed_integer_digits + parsed_fraction_digits];
    std::memset(parsed, '0', sizeof parsed);
    uint8_t* const fraction = parsed + parsed_integer_digits;

    int point = 0;
    while (point < text_length && text[point] != '.') ++point;
    // Integer part right-aligned; more than nine characters keep the last nine.
    for (int i = point - 1, slot = parsed_integer_digits - 1; i >= 0 && slot >= 0; --i, --slot) parsed[slot] = text[i];
    // Fraction in order; a further point is dropped so that no '.' can reach
    // the field's digits.
    for (int i = point + 1, slot = 0; i < text_length && slot < parsed_fraction_digits; ++i)
        if (text[i] != '.') fraction[slot++] = text[i];

    const int integer_width = width - decimals;
    for (int i = 0; i < integer_width; ++i) {
        int slot = parsed_integer_digits - integer_width + i;
        field[i] = slot >= 0 ? parsed[slot] : '0';
    }
    for (int i = 0; i < decimals; ++i) field[integer_width + i] = i < parsed_fraction_digits ? fraction[i] : '0';
}

bool typed_number_fits(const uint8_t* text, int text_length, int width, int decimals) {
    int point = 0;
    while (point < text_length && text[point] != '.') ++point;
    const int integer_width = width - decimals;
    for (int i = 0; i < point - integer_width; ++i)
        if (text[i] != '0') return false;
    // Past the first point every character but a further point is a decimal,
    // as parse_typed_number takes them.
    int decimal = 0;
    for (int i = point + 1; i < text_length; ++i) {
        if (text[i] == '.') continue;
        if (decimal++ >= decimals && text[i] != '0') return false;
    }
    return true;
}

}  // namespace rovat
