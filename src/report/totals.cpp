// All computed values, rebuilt from the record in full after every entry.
#include "report/totals.h"

#include <cstring>
#include <initializer_list>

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

// Right-aligns x in an n-digit area of '0': zero extension, never sign
// extension.
void widen(const uint8_t* x, int width, uint8_t* area, int n) {
    std::memset(area, '0', n - width);
    std::memcpy(area + n - width, x, width);
}

// The 9-digit work areas inside the working space: both operands widened,
// then their sum or difference.
struct WorkAreas {
    uint8_t* left;
    uint8_t* right;
    uint8_t* result;
};

WorkAreas work_areas(ReportTotals& totals) {
    uint8_t* space = totals.at(total::working_space);
    return {space, space + sum_digits, space + 2 * sum_digits};
}
static_assert(3 * sum_digits <= total::working_space.length);

// Sums into an 8-digit total by columns: each digit position gathers the
// digits of every operand, and one pass carries them at the end. Addition
// modulo 10^8 does not depend on the order, so this is exactly the total
// that adding the operands one after the other gives. (The 9-digit work
// areas hold, at the end, the balance's subtraction, as they always did.)
class ColumnSum {
public:
    void add(const uint8_t* x, int width) {
        for (int j = 0; j < width; ++j) column_[total_digits - width + j] += digit_value(x[j]);
    }
    // total = (total + the sum) mod 10^8.
    void add_to(uint8_t* total) const {
        int carry = 0;
        for (int i = total_digits - 1; i >= 0; --i) {
            const int value = digit_value(total[i]) + column_[i] + carry;
            carry = value / 10;
            total[i] = static_cast<uint8_t>('0' + value % 10);
        }
    }

private:
    int column_[total_digits] = {};
};

// dest = a - b in 8 digits, through a 9-digit subtraction.
void subtract_totals(ReportTotals& totals, const uint8_t* a, const uint8_t* b, uint8_t* dest) {
    WorkAreas w = work_areas(totals);
    widen(a, total_digits, w.left, sum_digits);
    widen(b, total_digits, w.right, sum_digits);
    subtract_digits(w.left, sum_digits, w.right, sum_digits, w.result, sum_digits);
    std::memcpy(dest, w.result + 1, total_digits);
}

// Miles (5 digits, 4 zeros appended) times the rate in thousandths (one zero
// appended) gives hundredths, rounded half up; the amount is the product's
// low six digits.
void mileage_amount(const uint8_t* miles, const uint8_t* rate, uint8_t* amount6) {
    uint8_t a[sum_digits], b[sum_digits], product[sum_digits];
    std::memcpy(a, miles, miles_digits);
    std::memset(a + miles_digits, '0', sum_digits - miles_digits);
    std::memset(b, '0', sum_digits);
    std::memcpy(b + sum_digits - 1 - rate_digits, rate, rate_digits);
    multiply_digits(a, b, product);
    std::memcpy(amount6, product + sum_digits - amount_digits, amount_digits);
}

}  // namespace

void compute_totals(const ReportRecord& record, ReportTotals& totals) {
    std::memset(totals.bytes, '0', sizeof totals.bytes);

    for (int d = 0; d < day_count; ++d)
        mileage_amount(record.at(field::allowable_miles, d), record.at(field::mileage_rate),
                       totals.at(total::mileage_amount, d));

    uint8_t* miles = totals.at(total::total_miles);
    for (int d = 0; d < day_count; ++d)
        add_digits(miles, miles_digits, record.at(field::allowable_miles, d), miles_digits, miles, miles_digits);

    ColumnSum mileage;
    for (int d = 0; d < day_count; ++d) mileage.add(totals.at(total::mileage_amount, d), amount_digits);
    mileage.add_to(totals.at(total::mileage_total));

    // Each line over the week; each day over its mileage amount and every line.
    for (int k = 0; k < line_count; ++k) {
        ColumnSum line;
        for (int d = 0; d < day_count; ++d) line.add(record.at(field::expense_lines[k], d), amount_digits);
        line.add_to(totals.at(total::line_totals, k));
    }
    for (int d = 0; d < day_count; ++d) {
        ColumnSum day;
        day.add(totals.at(total::mileage_amount, d), amount_digits);
        for (int k = 0; k < line_count; ++k) day.add(record.at(field::expense_lines[k], d), amount_digits);
        day.add_to(totals.at(total::daily_totals, d));
    }
    ColumnSum expenses;
    expenses.add(totals.at(total::mileage_total), total_digits);
    for (int k = 0; k < line_count; ++k) expenses.add(totals.at(total::line_totals, k), total_digits);
    expenses.add_to(totals.at(total::total_expenses));

    uint8_t* advances = totals.at(total::total_advances);
    ColumnSum advance_sum;
    for (Slice advance : {field::advance_cash, field::advance_air_fare, field::advance_other})
        advance_sum.add(record.at(advance), amount_digits);
    advance_sum.add_to(advances);

    // The balance is signed only by its first digit: a difference whose 8
    // digits start with 9 counts as negative.
    uint8_t* employee = totals.at(total::balance_due_employee);
    subtract_totals(totals, totals.at(total::total_expenses), advances, employee);
    if (employee[0] == '9') {
        subtract_totals(totals, advances, totals.at(total::total_expenses), totals.at(total::balance_due_company));
        std::memset(employee, '0', total_digits);
    }
}

}  // namespace rovat
