// Digit-string arithmetic: the edge cases by table, then every operation
// against wide-integer arithmetic on random operands of each width in use.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "report/digits.h"
#include "support/digit_reference.h"

namespace rovat {
namespace {

using test::multiply_digits;
using test::subtract_digits;

// The pointer is only good while the string lives; a literal passed in makes a temporary that
// lasts until the end of the calling statement, long enough for one call.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Operands may differ in length from each other and from the result. The output starts as question
// marks, so a position that add_digits left unwritten would fail the comparison with the expected
// digits.
std::string add(const std::string& a, const std::string& b, int n) {
    std::string out(n, '?');
    add_digits(bytes(a), static_cast<int>(a.size()), bytes(b), static_cast<int>(b.size()),
               reinterpret_cast<uint8_t*>(out.data()), n);
    return out;
}

std::string subtract(const std::string& a, const std::string& b, int n) {
    std::string out(n, '?');
    subtract_digits(bytes(a), static_cast<int>(a.size()), bytes(b), static_cast<int>(b.size()),
                    reinterpret_cast<uint8_t*>(out.data()), n);
    return out;
}

// Takes its argument by value because negate_digits works in place; the caller's string keeps its
// digits.
std::string negate(std::string x) {
    negate_digits(reinterpret_cast<uint8_t*>(x.data()), static_cast<int>(x.size()));
    return x;
}

// No lengths are passed to multiply_digits, so both operands must hold nine digits, as those of
// every caller here do.
std::string multiply(const std::string& a, const std::string& b) {
    std::string out(9, '?');
    multiply_digits(bytes(a), bytes(b), reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// Of the width digits, the last decimals stand after an implied point that is not stored: "25.5"
// into 6,2 gives 002550.
std::string parse(const std::string& text, int width, int decimals) {
    std::string out(width, '?');
    parse_typed_number(bytes(text), static_cast<int>(text.size()), reinterpret_cast<uint8_t*>(out.data()), width,
                       decimals);
    return out;
}

struct BinaryCase {
    const char* a;
    const char* b;
    // Width of the result in digits; the multiplication table fills it in but does not read it, as
    // its results have nine digits.
    int n;
    const char* expected;
};

TEST(DigitArithmetic, AdditionWrapsWidensAndReadsNonDigitsAsZero) {
    // The sum keeps its n low digits. 999500 stands for -500 in six digits, yet adding 1000 gives
    // 1000500 and not 500, since the shorter operand is extended with zeros. The literal with \x01
    // is split because the hex escape would otherwise take in the 0 after it.
    const BinaryCase cases[] = {
        {"99999", "00001", 5, "00000"},
        {"  5 7", "00001", 5, "00508"},
        {"12345", "54321", 5, "66666"},
        {"999500", "00001000", 9, "001000500"},  // a negative 6-digit value widens as a large positive
        {"99", "1", 2, "00"},
        {"5", "5", 3, "010"},
        {"1:3",
         "0\x01"
         "0",
         3, "103"},  // bytes other than digits count as 0
        {"99999999", "00000001", 9, "100000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(add(c.a, c.b, c.n), c.expected) << c.a << " + " << c.b;
}

TEST(DigitArithmetic, AdditionInPlaceAccumulates) {
    std::string total = "00000";
    // The output is also the first operand. Seven times 99999 is 699993, of which five digits keep
    // 99993.
    for (int i = 0; i < 7; ++i)
        add_digits(bytes(total), 5, bytes("99999"), 5, reinterpret_cast<uint8_t*>(total.data()), 5);
    EXPECT_EQ(total, "99993");
    std::string other = "000123";
    // Here the output overlays the second operand, and the first is the shorter one.
    add_digits(bytes("45"), 2, bytes(other), 6, reinterpret_cast<uint8_t*>(other.data()), 6);
    EXPECT_EQ(other, "000168");
}

TEST(DigitArithmetic, SubtractionGivesTensComplement) {
    // A negative difference is stored as 10^n plus that difference: 5 - 7 in five digits is 100000
    // - 2, or 99998.
    const BinaryCase cases[] = {
        {"00005", "00007", 5, "99998"}, {"00007", "00005", 5, "00002"},
        {"00000", "00001", 5, "99999"}, {"000000000", "010000000", 9, "990000000"},
        {"10000", "1", 5, "09999"},     {"00150", "  1 0", 5, "00050"},
    };
    for (const auto& c : cases) EXPECT_EQ(subtract(c.a, c.b, c.n), c.expected) << c.a << " - " << c.b;
}

TEST(DigitArithmetic, NegationIsTensComplement) {
    // Zero and 50000 are their own complements: 100000 - 0 wraps back to 00000, and 100000 - 50000
    // is 50000 again.
    const std::pair<const char*, const char*> cases[] = {
        {"00050", "99950"}, {"99950", "00050"}, {"00000", "00000"}, {"00001", "99999"},
        {"50000", "50000"}, {"  5", "995"},     {"1", "9"},
    };
    for (const auto& [x, expected] : cases) EXPECT_EQ(negate(x), expected) << x;
}

TEST(DigitArithmetic, MultiplicationRoundsHalfUp) {
    // The product is divided by a million, rounded, and cut to nine digits. 10000 * 2550 is
    // 25500000, or 25.5, which becomes 26; 1 * 499999 stays below the half and gives 0.
    const BinaryCase cases[] = {
        {"000010000", "000002550", 9, "000000026"},  // 25.5 hundredths
        {"000030000", "000002550", 9, "000000077"},  // 76.5
        {"001000000", "000002550", 9, "000002550"}, {"999990000", "000009990", 9, "009989900"},
        {"000020000", "000002550", 9, "000000051"},  // exactly 51.0
        {"000000001", "000499999", 9, "000000000"},  // just below the half
        {"000000001", "000500000", 9, "000000001"},  // the half rounds up
        {"999999999", "999999999", 9, "999998000"},  // top digits dropped
        {"000000000", "999999999", 9, "000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(multiply(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

TEST(DigitArithmetic, TypedTextAlignsOnThePoint) {
    struct Case {
        const char* text;
        int width, decimals;
        const char* expected;
    };
    // The whole part loses its high digits when too long, so 1234567 into 6,2 keeps 4567, and the
    // fraction is cut, not rounded: 1.999 gives 000199. A space inside the text is copied as it
    // is, not turned into 0.
    const Case cases[] = {
        {"25", 6, 2, "002500"},    {"25.5", 6, 2, "002550"}, {"1.999", 6, 2, "000199"}, {"1234567", 6, 2, "456700"},
        {"12.", 6, 2, "001200"},   {".", 6, 2, "000000"},    {".255", 3, 3, "255"},     {"25.5", 3, 3, "500"},
        {"25", 3, 3, "000"},       {"1 5", 6, 2, "01 500"},  {"61292", 6, 0, "061292"}, {"921215", 6, 0, "921215"},
        {"5", 2, 0, "05"},         {"123", 5, 0, "00123"},   {"89.5", 6, 2, "008950"},  {".05", 6, 2, "000005"},
        {"1.2.5", 6, 2, "000125"},  // a second point is dropped
        {"..7", 6, 2, "000070"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text, c.width, c.decimals), c.expected)
            << '"' << c.text << "\" into " << c.width << "," << c.decimals;
}

TEST(DigitArithmetic, BytesAsDigitsOrZeroForEveryByteAndLength) {
    // Every byte value at every position of runs long enough for whole
    // vectors and a tail, as characters ('0') and as values (0).
    for (const uint8_t zero : {uint8_t{'0'}, uint8_t{0}}) {
        for (int n = 0; n <= 40; ++n) {
            for (int value = 0; value < 256; ++value) {
                uint8_t bytes[40], out[41];
                // Neighbouring positions get different bytes, wrapping at 256, and as value runs
                // through its range each position sees every byte once.
                for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(value + i * 37);
                // A guard byte just behind the result, for which out has one element more than the
                // longest run.
                out[n] = 0xAA;
                digits_or_zero(bytes, n, zero, out);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(out[i], zero + digit_value(bytes[i])) << "byte " << int(bytes[i]) << " of " << n;
                ASSERT_EQ(out[n], 0xAA) << "past the end, " << n;
            }
        }
    }
}

TEST(DigitArithmetic, OperandsAreLeftUnchanged) {
    const std::string a = "000123456", b = "000002550";
    // Copies the wrappers pass on as const pointers: a stray write would show in them.
    std::string a_copy = a, b_copy = b;  // NOLINT(performance-unnecessary-copy-initialization)
    multiply(a_copy, b_copy);
    add(a_copy, b_copy, 9);
    subtract(a_copy, b_copy, 9);
    EXPECT_EQ(a_copy, a);
    EXPECT_EQ(b_copy, b);
}

// Independent reference: the operands as wide integers.
__extension__ typedef unsigned __int128 Wide;

Wide power_of_ten(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// A byte that is no digit counts as 0 but still holds its place, so "1 5" is 105. An empty string
// is 0, which the parse test relies on when nothing stands before or after the point.
Wide value_of(const std::string& s) {
    Wide v = 0;
    for (char c : s) v = v * 10 + (c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0') : 0u);
    return v;
}

// Fills from the right, padding with zeros and dropping what does not fit: 1234 in three digits is
// 234.
std::string digits_of(Wide v, int n) {
    std::string s(n, '0');
    for (int i = n - 1; i >= 0; --i, v /= 10) s[i] = static_cast<char>('0' + static_cast<int>(v % 10));
    return s;
}

class RandomDigits {
public:
    explicit RandomDigits(uint32_t seed) : engine_(seed) {}
    // Runs of 9 and 0 are frequent, so that long carry and borrow chains occur;
    // now and then a space stands for a digit.
    std::string operand(int width, bool spaces) {
        std::string s(width, '0');
        for (char& c : s) {
            int pick = pick_(engine_);
            // Of the 16 picks, three give 9, three give 0 and one a space; where spaces are not
            // allowed that one falls through to a random digit.
            c = pick < 3 ? '9' : pick < 6 ? '0' : pick == 6 && spaces ? ' ' : static_cast<char>('0' + digit_(engine_));
        }
        return s;
    }
    // The distribution includes both ends, hence n - 1; n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

private:
    std::mt19937 engine_;
    std::uniform_int_distribution<int> pick_{0, 15};
    std::uniform_int_distribution<int> digit_{0, 9};
};

// The tests draw an index with below(7), so that number must follow the length of this list.
constexpr int widths_in_use[] = {2, 3, 5, 6, 8, 9, 17};
constexpr int rounds = 20000;

TEST(DigitArithmeticReference, AddSubtractNegateAgreeWithWideIntegers) {
    RandomDigits random(12345);
    for (int n : widths_in_use) {
        const Wide modulus = power_of_ten(n);
        for (int i = 0; i < rounds; ++i) {
            // Operands of this width or any narrower one in use.
            int a_width = widths_in_use[random.below(7)], b_width = widths_in_use[random.below(7)];
            // Wider draws are clamped to n, which keeps both values below the modulus.
            if (a_width > n) a_width = n;
            if (b_width > n) b_width = n;
            const std::string a = random.operand(a_width, true), b = random.operand(b_width, true);
            const Wide va = value_of(a), vb = value_of(b);
            ASSERT_EQ(add(a, b, n), digits_of((va + vb) % modulus, n)) << a << " + " << b << " in " << n;
            // Wide is unsigned, so the modulus is added before vb is taken away; otherwise a
            // smaller va would wrap at 128 bits.
            ASSERT_EQ(subtract(a, b, n), digits_of((va + modulus - vb) % modulus, n)) << a << " - " << b << " in " << n;
            const std::string x = random.operand(n, true);
            ASSERT_EQ(negate(x), digits_of((modulus - value_of(x)) % modulus, n)) << "-" << x;
        }
    }
}

TEST(DigitArithmeticReference, MultiplyAgreesWithWideIntegers) {
    RandomDigits random(777);
    const Wide million = power_of_ten(6), billion = power_of_ten(9);
    for (int i = 0; i < rounds * 3; ++i) {
        // Spaces occur in a in one round of four, in b in another, and in neither in the remaining
        // two.
        const std::string a = random.operand(9, i % 4 == 0), b = random.operand(9, i % 4 == 1);
        const Wide expected = (value_of(a) * value_of(b) + 500000) / million % billion;
        ASSERT_EQ(multiply(a, b), digits_of(expected, 9)) << a << " * " << b;
    }
}

TEST(DigitArithmeticReference, ParseAgreesWithWideIntegers) {
    RandomDigits random(4242);
    const std::pair<int, int> fields[] = {{6, 2}, {5, 0}, {3, 3}, {2, 0}, {6, 0}};
    for (int i = 0; i < rounds * 2; ++i) {
        const auto [width, decimals] = fields[random.below(5)];
        // What the field editor lets through: digits and at most one point, up to 7 characters.
        const int length = 1 + random.below(7);
        std::string text = random.operand(length, false);
        // A point equal to length means that the text has none.
        const int point = random.below(length + 1);
        if (point < length) text[point] = '.';
        const size_t at = text.find('.');
        const std::string integer = text.substr(0, at);
        const std::string fraction = at == std::string::npos ? "" : text.substr(at + 1);
        const int integer_width = width - decimals;
        const int fraction_length = static_cast<int>(fraction.size());
        // Multiplying before dividing cuts surplus decimals: .999 with two decimals is 999 * 100 /
        // 1000, or 99.
        const Wide scaled = value_of(fraction) * power_of_ten(decimals) / power_of_ten(fraction_length);
        // With no whole digits, as in 3,3, the remainder by 1 is 0 and only the fraction is left.
        const Wide expected = value_of(integer) % power_of_ten(integer_width) * power_of_ten(decimals) + scaled;
        ASSERT_EQ(parse(text, width, decimals), digits_of(expected, width))
            << '"' << text << "\" into " << width << "," << decimals;
    }
}

}  // namespace
}  // namespace rovat
