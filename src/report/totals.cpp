// All computed values, rebuilt from the record in full after every entry.
//
// Each field is read once into a binary number (a byte that is no digit
// counts 0, as in digit arithmetic), the sums are formed in binary and each
// total is written once, modulo 10 to the power of its width: addition
// modulo 10^n does not depend on the order nor on where the wrapping
// happens, so these are exactly the digits that adding the digit strings
// one after the other, each wrapped to its total's width, gives.
#include "report/totals.h"

#include <bit>
#include <cstring>

#include "report/digits.h"

namespace rovat {

namespace {

constexpr int total_digits = 8;
constexpr int sum_digits = 9;
constexpr int line_count = 14;
constexpr int day_count = 7;
constexpr int miles_digits = field::allowable_miles.length;
constexpr int rate_digits = field::mileage_rate.length;
constexpr int amount_digits = field::hotel.length;  // every amount field, and each day's mileage amount
static_assert(total::mileage_amount.length == amount_digits && field::advance_cash.length == amount_digits);
static_assert(total::total_miles.length == miles_digits);
static_assert(total::mileage_total.length == total_digits && total::line_totals.length == total_digits &&
              total::daily_totals.length == total_digits && total::balance_due_employee.length == total_digits);

constexpr uint64_t ten = 10;
constexpr uint64_t power_of_ten(int n) { return n == 0 ? 1 : ten * power_of_ten(n - 1); }
constexpr uint64_t total_modulus = power_of_ten(total_digits);
constexpr uint64_t sum_modulus = power_of_ten(sum_digits);
constexpr uint64_t amount_modulus = power_of_ten(amount_digits);
constexpr uint64_t miles_modulus = power_of_ten(miles_digits);

// The eight decimal digits of v < 10^8 in ASCII, one a byte, the most
// significant in the lowest: the four-digit halves, then their two-digit
// halves, then single digits, each split done in every lane at once (the
// multiply and shift divide each lane exactly within these ranges).
uint64_t ascii_digits(uint64_t v) {
    constexpr uint64_t ten_thousand = power_of_ten(4), hundred = power_of_ten(2);
    constexpr uint64_t by_hundred = 5243, by_ten = 103;  // 2^19 / 100 and 2^10 / 10, rounded up
    constexpr int by_hundred_shift = 19, by_ten_shift = 10, half = 32, quarter = 16, eighth = 8;
    constexpr uint64_t lanes32 = 0x0000007F0000007F, lanes16 = 0x000F000F000F000F, zeros = 0x3030303030303030;
    const uint64_t halves = v / ten_thousand | (v % ten_thousand) << half;
    const uint64_t hundreds = ((halves * by_hundred) >> by_hundred_shift) & lanes32;
    const uint64_t pairs = hundreds | (halves - hundreds * hundred) << quarter;
    const uint64_t tens = ((pairs * by_ten) >> by_ten_shift) & lanes16;
    return (tens | (pairs - tens * ten) << eighth) + zeros;
}

// The n (at most 9) low decimal digits of v, zero-filled, into dest.
void put_digits(uint64_t v, uint8_t* dest, int n) {
    constexpr int word_digits = 8, byte_bits = 8;
    if (n > word_digits) {
        *dest++ = static_cast<uint8_t>('0' + v / power_of_ten(word_digits) % ten);
        --n;
    }
    uint64_t word = ascii_digits(v % power_of_ten(word_digits)) >> (byte_bits * (word_digits - n));
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(dest, &word, static_cast<size_t>(n));
}

// The digits of every field a total reads (the miles, the rate, the
// expense lines and the advances, which stand together) as their values, a
// byte that is no digit as 0, so that a sum adds the columns of several
// fields in one 64-bit addition: byte i of a word is digit i of a field
// (most significant first), and even fourteen nines stay below a byte's 256.
constexpr int first_byte = field::allowable_miles.offset;
constexpr int amount_bytes = field::advance_other.end() - first_byte;
static_assert(field::mileage_rate.offset == field::allowable_miles.end() &&
              field::hotel.offset == field::mileage_rate.end() && field::advance_cash.offset == field::other_c.end() &&
              field::advance_air_fare.offset == field::advance_cash.end() &&
              field::advance_other.offset == field::advance_air_fare.end());
constexpr int word_bytes = 8;
struct AmountDigits {
    uint8_t value[amount_bytes + word_bytes];
    explicit AmountDigits(const ReportRecord& record) {
        digits_or_zero(record.at(field::allowable_miles), amount_bytes, 0, value);
        std::memset(value + amount_bytes, 0, word_bytes);
    }
    // The eight digit values from element index of s.
    uint64_t word(Slice s, int index = 0) const {
        uint64_t w = 0;
        std::memcpy(&w, value + (s.at(index) - first_byte), sizeof w);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        return w;
    }
};

// The number whose Width digits, most significant first, are the column
// sums in the low Width bytes of w (those above are dropped).
template <int Width>
uint64_t value_of_columns(uint64_t w) {
    constexpr uint64_t bytes = 0x00FF00FF00FF00FF, pairs = 0x0000FFFF0000FFFF, quads = 0xFFFFFFFF;
    constexpr int byte_bits = 8;
    w <<= (word_bytes - Width) * byte_bits;  // as eight digits, the leading ones zeros
    w = (w & bytes) * ten + ((w >> byte_bits) & bytes);
    w = (w & pairs) * power_of_ten(2) + ((w >> 2 * byte_bits) & pairs);
    return (w & quads) * power_of_ten(4) + (w >> 4 * byte_bits);
}

// Miles times the rate in thousandths gives thousandths; the amount is in
// hundredths, rounded half up, and keeps its low six digits.
constexpr uint64_t rounding = 5;
uint64_t mileage_amount(uint64_t miles, uint64_t rate) { return (miles * rate + rounding) / ten % amount_modulus; }

// The 9-digit work areas at the start of the working space: both operands
// (zero-extended) and their difference modulo 10^9, as the last balance
// subtraction leaves them; the rest of the space stays '0'.
static_assert(3 * sum_digits <= total::working_space.length);
uint64_t subtract_in_work_areas(uint8_t* space, uint64_t a, uint64_t b) {
    const uint64_t difference = (a + sum_modulus - b) % sum_modulus;
    put_digits(a, space, sum_digits);
    put_digits(b, space + sum_digits, sum_digits);
    put_digits(difference, space + 2 * sum_digits, sum_digits);
    return difference % total_modulus;
}

}  // namespace

void compute_totals(const ReportRecord& record, ReportTotals& totals) {
    std::memset(totals.bytes, '0', sizeof totals.bytes);
    const AmountDigits digits(record);

    const uint64_t rate = value_of_columns<rate_digits>(digits.word(field::mileage_rate));
    uint64_t miles = 0, mileage_total = 0;
    uint64_t daily[day_count];
    for (int d = 0; d < day_count; ++d) {
        const uint64_t day_miles = value_of_columns<miles_digits>(digits.word(field::allowable_miles, d));
        miles += day_miles;
        daily[d] = mileage_amount(day_miles, rate);
        mileage_total += daily[d];
        put_digits(daily[d], totals.at(total::mileage_amount, d), amount_digits);
    }
    put_digits(miles % miles_modulus, totals.at(total::total_miles), miles_digits);
    mileage_total %= total_modulus;
    put_digits(mileage_total, totals.at(total::mileage_total), total_digits);

    // Each line over the week; each day over its mileage amount and every
    // line. The expenses add the totals as shown, each already wrapped.
    uint64_t expenses = mileage_total;
    for (int k = 0; k < line_count; ++k) {
        uint64_t columns = 0;
        for (int d = 0; d < day_count; ++d) columns += digits.word(field::expense_lines[k], d);
        const uint64_t sum = value_of_columns<amount_digits>(columns) % total_modulus;
        expenses += sum;
        put_digits(sum, totals.at(total::line_totals, k), total_digits);
    }
    for (int d = 0; d < day_count; ++d) {
        uint64_t columns = 0;
        for (Slice line : field::expense_lines) columns += digits.word(line, d);
        put_digits((daily[d] + value_of_columns<amount_digits>(columns)) % total_modulus,
                   totals.at(total::daily_totals, d), total_digits);
    }
    expenses %= total_modulus;
    put_digits(expenses, totals.at(total::total_expenses), total_digits);

    const uint64_t advances = value_of_columns<amount_digits>(
        digits.word(field::advance_cash) + digits.word(field::advance_air_fare) + digits.word(field::advance_other));
    put_digits(advances, totals.at(total::total_advances), total_digits);

    // The balance is signed only by its first digit: a difference whose 8
    // digits start with 9 counts as negative.
    constexpr uint64_t negative_from = 9 * power_of_ten(total_digits - 1);
    uint8_t* space = totals.at(total::working_space);
    const uint64_t employee = subtract_in_work_areas(space, expenses, advances);
    if (employee >= negative_from)
        put_digits(subtract_in_work_areas(space, advances, expenses), totals.at(total::balance_due_company),
                   total_digits);
    else
        put_digits(employee, totals.at(total::balance_due_employee), total_digits);
}

}  // namespace rovat
