// Totals rebuilt from whole records, and their cells on pages 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "app/program.h"
#include "forms/totals_display.h"
#include "report/digits.h"
#include "report/totals.h"
#include "support/alloc_counter.h"
#include "support/digit_reference.h"
#include "support/headless_platform.h"
#include "support/headless_program.h"

namespace rovat {
namespace {

using test::multiply_digits;
using test::subtract_digits;

// A new, empty report.
ReportRecord zero_record() {
    // clear_report takes a record and its totals together, so a throwaway ReportTotals is
    // supplied; only the record is returned.
    ReportRecord record;
    ReportTotals totals;
    clear_report(record, totals);
    return record;
}

// The string must be exactly as long as the field, because its bytes are copied without a
// terminator. A wrong length fails the test and leaves the field untouched, but ASSERT_EQ returns
// only from this helper, so the calling test runs on.
void set(ReportRecord& record, Slice slice, int index, const char* digits) {
    ASSERT_EQ(std::strlen(digits), slice.length);
    std::memcpy(record.at(slice, index), digits, slice.length);
}

// Fields carry no terminator, so the length has to come from the slice. The index picks one
// occurrence of a repeated field, such as a day or an expense line.
std::string get(const ReportTotals& totals, Slice slice, int index = 0) {
    return std::string(reinterpret_cast<const char*>(totals.at(slice, index)), slice.length);
}

// The totals are filled with 'x' first, so a byte that compute_totals fails to write shows up in
// the comparisons instead of passing as a lucky zero.
ReportTotals computed(const ReportRecord& record) {
    ReportTotals totals;
    std::memset(totals.bytes, 'x', sizeof totals.bytes);
    compute_totals(record, totals);
    return totals;
}

// Every field of a week, with sums worked out by hand below.
ReportRecord filled_record() {
    ReportRecord r = zero_record();
    set(r, field::mileage_rate, 0, "300");
    // At a rate of 300, ten miles give 000300, which is 3.00. The week adds up to 142 miles and
    // 42.60.
    const char* miles[7] = {"00010", "00000", "00025", "00007", "00000", "00000", "00100"};
    for (int d = 0; d < 7; ++d) set(r, field::allowable_miles, d, miles[d]);
    for (int d = 1; d <= 4; ++d) set(r, field::hotel, d, "008950");
    set(r, field::breakfast, 1, "000525");
    set(r, field::breakfast, 2, "000675");
    set(r, field::lunch, 3, "001240");
    set(r, field::dinner, 1, "002000");
    set(r, field::dinner, 6, "003333");
    set(r, field::air_rail_bus, 0, "042000");
    set(r, field::cab_limo, 5, "001515");
    set(r, field::rental_car, 2, "009999");
    set(r, field::rental_car, 3, "009999");
    set(r, field::parking_tolls, 4, "000350");
    set(r, field::gasoline, 3, "002222");
    set(r, field::telephone, 1, "000111");
    set(r, field::telephone, 2, "000222");
    set(r, field::business_conferences, 2, "005000");
    set(r, field::other_a, 6, "000777");
    set(r, field::other_b, 0, "000001");
    set(r, field::other_c, 5, "010000");
    set(r, field::advance_cash, 0, "050000");
    set(r, field::advance_air_fare, 0, "042000");
    return r;
}

TEST(Totals, FilledWeekMatchesHandComputedTable) {
    const ReportTotals t = computed(filled_record());
    EXPECT_EQ(get(t, total::total_miles), "00142");
    const char* mileage[7] = {"000300", "000000", "000750", "000210", "000000", "000000", "003000"};
    for (int d = 0; d < 7; ++d) EXPECT_EQ(get(t, total::mileage_amount, d), mileage[d]) << "day " << d;
    EXPECT_EQ(get(t, total::mileage_total), "00004260");
    // The order is that in which filled_record sets the expense fields, from hotel to other_c.
    // Breakfast, for example, is 5.25 + 6.75 = 12.00.
    const char* lines[14] = {"00035800", "00001200", "00001240", "00005333", "00042000", "00001515", "00019998",
                             "00000350", "00002222", "00000333", "00005000", "00000777", "00000001", "00010000"};
    for (int k = 0; k < 14; ++k) EXPECT_EQ(get(t, total::line_totals, k), lines[k]) << "line " << k;
    // Mileage of 42.60 plus the fourteen lines, 1257.69, gives 1300.29. The seven daily totals
    // below add up to the same sum. Less the advances of 500.00 + 420.00, it leaves 380.29 for the
    // employee.
    EXPECT_EQ(get(t, total::total_expenses), "00130029");
    EXPECT_EQ(get(t, total::total_advances), "00092000");
    EXPECT_EQ(get(t, total::balance_due_company), "00000000");
    EXPECT_EQ(get(t, total::balance_due_employee), "00038029");
    const char* daily[7] = {"00042301", "00011586", "00025596", "00022621", "00009300", "00011515", "00007110"};
    for (int d = 0; d < 7; ++d) EXPECT_EQ(get(t, total::daily_totals, d), daily[d]) << "day " << d;
}

TEST(Totals, EveryByteIsRebuiltAndTheRecordIsLeftAlone) {
    // A record of NUL bytes (before the first New) and one of '0' give the
    // same zero totals; stale totals are overwritten in full.
    ReportRecord nul_record{};
    const ReportTotals from_nul = computed(nul_record);
    const ReportTotals from_zero = computed(zero_record());
    // The whole buffer is compared, so the working space must end as '0' characters too, not only
    // the named totals.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(from_nul.bytes), report_totals_size),
              std::string(report_totals_size, '0'));
    EXPECT_EQ(std::memcmp(from_nul.bytes, from_zero.bytes, report_totals_size), 0);
    // The NUL bytes must still be NUL: computing reads them as zero but may not turn them into '0'
    // in the record.
    for (uint8_t b : nul_record.bytes) ASSERT_EQ(b, 0);
}

// A byte that is not a digit counts as zero in its own position and does not shift its neighbours:
// "01 500" reads as 010500 and "0A0100" as 000100, together 00010600. In the same way "  1 2"
// miles read as 00102.
TEST(Totals, BlanksAndForeignBytesCountAsZeroAndStayStored) {
    ReportRecord r = zero_record();
    set(r, field::hotel, 0, "01 500");
    set(r, field::hotel, 1, "0A0100");
    set(r, field::allowable_miles, 2, "  1 2");
    const ReportRecord before = r;
    const ReportTotals t = computed(r);
    EXPECT_EQ(get(t, total::line_totals, 0), "00010600");
    EXPECT_EQ(get(t, total::total_miles), "00102");
    EXPECT_EQ(std::memcmp(before.bytes, r.bytes, report_record_size), 0);
}

// The sign of expenses minus advances is read from the first of the eight digits kept. With
// expenses of 100.00 and advances of 150.00 the difference wraps to 99995000; its leading 9 means
// negative, so the subtraction is done the other way round and the company gets 00005000.
TEST(Totals, BalanceGoesToCompanyOrEmployee) {
    struct Case {
        const char* name;
        int expense_fields;  // hotel, breakfast, ... of every day, in order, at the amount below
        const char* expense_amount;
        const char* advance_cash;
        const char* advance_other;
        const char* company;
        const char* employee;
    };
    const Case cases[] = {
        {"cleared", 0, "000000", "000000", "000000", "00000000", "00000000"},
        {"advances larger", 1, "010000", "015000", "000000", "00005000", "00000000"},
        {"expenses larger", 1, "015000", "010000", "000000", "00000000", "00005000"},
        {"equal", 2, "005000", "005000", "005000", "00000000", "00000000"},
        // 90 fields of 9999.99: 899999.10, still positive.
        {"below the sign digit", 90, "999999", "000000", "000000", "00000000", "89999910"},
        // 98 fields of 9999.99 = 979999.02: the difference starts with 9 and
        // counts as negative; the company gets 10^9 - 97999902 in 8 digits,
        // and with 19999.98 of advances 10^9 - 95999904.
        {"difference of 900000.00 or more", 98, "999999", "000000", "000000", "02000098", "00000000"},
        {"difference of 900000.00 or more, with advances", 98, "999999", "999999", "999999", "04000096", "00000000"},
    };
    for (const auto& c : cases) {
        ReportRecord r = zero_record();
        // Fields are filled line by line, seven days to a line. 98 fields fill all fourteen lines;
        // 90 fill twelve lines and six days of the thirteenth.
        for (int i = 0; i < c.expense_fields; ++i) set(r, field::expense_lines[i / 7], i % 7, c.expense_amount);
        set(r, field::advance_cash, 0, c.advance_cash);
        set(r, field::advance_other, 0, c.advance_other);
        const ReportTotals t = computed(r);
        EXPECT_EQ(get(t, total::balance_due_company), c.company) << c.name;
        EXPECT_EQ(get(t, total::balance_due_employee), c.employee) << c.name;
    }
}

// The rate has three decimals and the amount two. One mile at .255 is .255 and rounds up to .26;
// four miles at .001 are .004 and round down to nothing, while five make .005 and give .01.
TEST(Totals, MileageIsMilesTimesRateRoundedHalfUp) {
    struct Case {
        const char* rate;
        const char* miles;
        const char* amount;
    };
    const Case cases[] = {
        {"255", "00001", "000026"}, {"255", "00003", "000077"}, {"255", "00100", "002550"},
        {"000", "00500", "000000"}, {"999", "99999", "989900"},  // 99899.00 loses its first digit
        {"001", "00005", "000001"}, {"001", "00004", "000000"},
    };
    for (const auto& c : cases) {
        ReportRecord r = zero_record();
        set(r, field::mileage_rate, 0, c.rate);
        set(r, field::allowable_miles, 4, c.miles);
        const ReportTotals t = computed(r);
        EXPECT_EQ(get(t, total::mileage_amount, 4), c.amount) << c.miles << " at ." << c.rate;
        EXPECT_EQ(get(t, total::total_miles), c.miles);
        // Day 4 is the sole day with miles and there are no other expenses, so the six-digit
        // amount must reappear, widened to eight digits, in the mileage total, that day's total
        // and the total expenses.
        EXPECT_EQ(get(t, total::mileage_total), std::string("00") + c.amount);
        EXPECT_EQ(get(t, total::daily_totals, 4), std::string("00") + c.amount);
        EXPECT_EQ(get(t, total::total_expenses), std::string("00") + c.amount);
    }
}

// Seven times 99999 is 699993, and five digits keep 99993. The mileage total adds the daily
// amounts after they have lost their first digit, so it is not the wrapped miles times the rate.
TEST(Totals, SevenDaysOfMaximumMilesWrap) {
    ReportRecord r = zero_record();
    set(r, field::mileage_rate, 0, "999");
    for (int d = 0; d < 7; ++d) set(r, field::allowable_miles, d, "99999");
    const ReportTotals t = computed(r);
    EXPECT_EQ(get(t, total::total_miles), "99993");
    EXPECT_EQ(get(t, total::mileage_total), "06929300");  // 7 x 9899.00
    EXPECT_EQ(get(t, total::balance_due_employee), "06929300");
}

// conference_amount is kept apart from business_conferences, which does count as an expense line.
// Filling all ten amounts with nines must leave the totals identical byte for byte.
TEST(Totals, ConferenceAmountsChangeNoTotal) {
    ReportRecord r = filled_record();
    const ReportTotals before = computed(r);
    for (int i = 0; i < 10; ++i) set(r, field::conference_amount, i, "999999");
    const ReportTotals after = computed(r);
    EXPECT_EQ(std::memcmp(before.bytes, after.bytes, report_totals_size), 0);
}

// The totals as digit-string arithmetic gives them, operand after operand,
// each sum wrapped to its total's width: the reference for the binary sums.
ReportTotals digit_string_totals(const ReportRecord& record) {
    // The totals start as '0' characters because add accumulates into them in place.
    ReportTotals t;
    std::memset(t.bytes, '0', sizeof t.bytes);
    // The destination is also the first operand, and its own length limits the result, so a carry
    // out of the top digit is dropped. Record bytes are passed on as they are, foreign ones
    // included.
    auto add = [&](Slice to, int index, const uint8_t* x, int width) {
        add_digits(t.at(to, index), to.length, x, width, t.at(to, index), to.length);
    };
    // Miles with four zeros appended times the rate with one, in 9 digits.
    uint8_t rate[9], miles[9], product[9];
    // A rate of 300 becomes 000003000: the three digits sit in positions 5 to 7, with one zero
    // after them.
    std::memset(rate, '0', 9);
    std::memcpy(rate + 5, record.at(field::mileage_rate), 3);
    for (int d = 0; d < 7; ++d) {
        std::memset(miles, '0', 9);
        std::memcpy(miles, record.at(field::allowable_miles, d), 5);
        multiply_digits(miles, rate, product);
        // The amount is the last six of the nine product digits. This is where 99999 miles at 999
        // lose their first digit: 99899.00 needs seven digits, and 989900 is stored.
        std::memcpy(t.at(total::mileage_amount, d), product + 3, 6);
        add(total::total_miles, 0, record.at(field::allowable_miles, d), 5);
        add(total::mileage_total, 0, t.at(total::mileage_amount, d), 6);
        add(total::daily_totals, d, t.at(total::mileage_amount, d), 6);
    }
    // This has to wait until the day loop has finished, since mileage_total is still growing
    // there. For the same reason a line total is added to the expenses only after its seven days.
    add(total::total_expenses, 0, t.at(total::mileage_total), 8);
    for (int k = 0; k < 14; ++k) {
        for (int d = 0; d < 7; ++d) {
            add(total::line_totals, k, record.at(field::expense_lines[k], d), 6);
            add(total::daily_totals, d, record.at(field::expense_lines[k], d), 6);
        }
        add(total::total_expenses, 0, t.at(total::line_totals, k), 8);
    }
    for (Slice advance : {field::advance_cash, field::advance_air_fare, field::advance_other})
        add(total::total_advances, 0, record.at(advance), 6);
    // The working space keeps the last 9-digit subtraction: both operands and the result.
    uint8_t* space = t.at(total::working_space);
    // Both eight-digit operands get a leading '0' and lie at offsets 0 and 9; the nine-digit
    // result lies at 18. The copy to dest starts at 19, so the first result digit, which holds the
    // borrow, is dropped.
    auto subtract = [&](const uint8_t* a, const uint8_t* b, uint8_t* dest) {
        space[0] = '0';
        std::memcpy(space + 1, a, 8);
        space[9] = '0';
        std::memcpy(space + 10, b, 8);
        subtract_digits(space, 9, space + 9, 9, space + 18, 9);
        std::memcpy(dest, space + 19, 8);
    };
    uint8_t* employee = t.at(total::balance_due_employee);
    subtract(t.at(total::total_expenses), t.at(total::total_advances), employee);
    // A leading 9 is taken as a negative difference, even for expenses of 900000.00 or more with
    // no advances. The reversed subtraction then also replaces the first one in the working space,
    // and the employee's balance is cleared. Otherwise the company's balance keeps the zeros set
    // at the start.
    if (employee[0] == '9') {
        subtract(t.at(total::total_advances), t.at(total::total_expenses), t.at(total::balance_due_company));
        std::memset(employee, '0', 8);
    }
    return t;
}

// The whole buffer is turned into text, working space included, so a comparison covers
// intermediate results and a mismatch prints readably.
std::string shown(const ReportTotals& t) { return {reinterpret_cast<const char*>(t.bytes), sizeof t.bytes}; }

// Bytes a file may hold in a digit position: digits (runs of 9 make long
// carries), blanks, NUL and any other byte.
uint8_t random_digit_byte(std::mt19937& random) {
    // Of sixteen picks, five give '9', two '0', five a random digit, one a blank, one NUL and two
    // an arbitrary byte, which may itself be a digit.
    const uint32_t pick = random() % 16;
    if (pick < 5) return '9';
    if (pick < 7) return '0';
    if (pick < 12) return static_cast<uint8_t>('0' + random() % 10);
    if (pick == 12) return ' ';
    if (pick == 13) return 0;
    return static_cast<uint8_t>(random());
}

TEST(TotalsReference, AgreeWithDigitStringArithmeticOnAnyBytes) {
    // The seed is fixed, so the byte sequence repeats on each run and a reported round number can
    // be reproduced.
    std::mt19937 random(1681);
    for (int round = 0; round < 20000; ++round) {
        ReportRecord r;
        for (uint8_t& b : r.bytes) b = random_digit_byte(random);
        // Now and then whole fields of nines, or zeros, for the widest sums.
        const uint8_t fill = round % 3 == 0 ? '9' : '0';
        // Every fifth round overwrites the block from hotel up to advance_cash: with nines when
        // the round is also divisible by three, as in rounds 0 and 15, otherwise with zeros, as in
        // rounds 5 and 10.
        if (round % 5 == 0) std::memset(r.at(field::hotel), fill, field::advance_cash.offset - field::hotel.offset);
        ASSERT_EQ(shown(computed(r)), shown(digit_string_totals(r))) << "round " << round;
    }
}

TEST(TotalsReference, AgreeForEveryByteInEveryDigitPosition) {
    // Every byte value at every position that a total reads, over a record
    // of nines (longest carries) and a cleared one.
    for (const uint8_t base : {uint8_t{'9'}, uint8_t{'0'}}) {
        ReportRecord r;
        std::memset(r.bytes, base, sizeof r.bytes);
        for (Slice s : {field::allowable_miles, field::mileage_rate, field::hotel, field::advance_cash,
                        field::advance_air_fare, field::advance_other}) {
            // The hotel slice stands for the whole run of expense fields, so its range goes on to
            // advance_cash instead of ending with hotel itself.
            const int end = s.offset == field::hotel.offset ? field::advance_cash.offset : s.end();
            for (int at = s.offset; at < end; ++at) {
                for (int value = 0; value < 256; ++value) {
                    r.bytes[at] = static_cast<uint8_t>(value);
                    ASSERT_EQ(shown(computed(r)), shown(digit_string_totals(r))) << "byte " << value << " at " << at;
                }
                // The base digit is put back before moving on, so a record under test differs from
                // the uniform one in a single byte.
                r.bytes[at] = base;
            }
        }
    }
}

// The screen before show_totals: a recognisable character and an
// attribute that differs from cell to cell.
void mark_screen(Program& program) {
    program.screen.fill_characters(0, 0, screen_cells, '#');
    // Column i runs past the end of row 0 and so walks through the whole screen. The attribute
    // wraps at 256: cell 36 gets 255 and cell 37 gets 6. As 7 is odd, a value comes back only
    // after 256 cells.
    for (int i = 0; i < screen_cells; ++i) program.screen.set_attributes(0, i, 1, static_cast<uint8_t>(i * 7 + 3));
}

// The text covers as many cells as it has characters. Leading blanks matter, because they must
// replace the '#' marks.
struct ExpectedCell {
    int row;
    int column;
    const char* text;
};

// The marked screen with the given texts written over it.
VideoBuffer expected_screen(Program& program, const ExpectedCell* cells, int count) {
    // The program's own screen serves as scratch space and a copy of it is returned. The caller
    // must mark the screen again before running the code under test.
    mark_screen(program);
    for (int i = 0; i < count; ++i)
        program.screen.put_text(cells[i].text, cells[i].row, cells[i].column,
                                static_cast<int>(std::strlen(cells[i].text)));
    return program.screen.video();
}

// Characters and attributes are both compared. Reporting stops after ten differing cells, so a
// badly wrong screen does not flood the output.
void expect_same_screen(const VideoBuffer& actual, const VideoBuffer& expected, const std::string& what) {
    int differences = 0;
    for (int i = 0; i < screen_cells && differences < 10; ++i) {
        if (actual.cells[i].character != expected.cells[i].character ||
            actual.cells[i].attribute != expected.cells[i].attribute) {
            ++differences;
            // Attributes are cast to int so that they print as numbers, not as characters.
            ADD_FAILURE() << what << ": cell (" << i / screen_columns << "," << i % screen_columns << ") is '"
                          << actual.cells[i].character << "'/" << int(actual.cells[i].attribute) << ", expected '"
                          << expected.cells[i].character << "'/" << int(expected.cells[i].attribute);
        }
    }
}

class TotalsDisplay : public ::testing::Test {
protected:
    TotalsDisplay() : program(platform, platform) { program.record = filled_record(); }

    // Recalculates on the given page and window and checks the whole screen.
    void expect_page(int page, char window, const ExpectedCell* cells, int count) {
        // The cast lets callers pass page numbers outside the pages that show totals, such as 0.
        program.state.current_page = static_cast<Page>(page);
        program.state.day_window = test::day_window_of(window);
        // The expected screen must be built first, since it is drawn on the same screen. Marking
        // again wipes those texts, so what is found afterwards was put there by
        // recalculate_totals.
        const VideoBuffer expected = expected_screen(program, cells, count);
        mark_screen(program);
        recalculate_totals(program);
        expect_same_screen(program.screen.video(), expected,
                           std::string("page ") + char('0' + page) + " window " + window);
    }

    // Members are constructed in the order of declaration, and the program's constructor takes the
    // platform, so the platform must stay first.
    HeadlessPlatform platform;
    Program program;
};

// All seven days are listed, though a window shows five; the test picks the visible ones.
struct PageCells {
    int page;
    ExpectedCell weekly[10];
    int day_row;
    int day_column;  // of slot 0
    const char* days[7];
};

// The values come from filled_record. The day row holds the mileage amounts on page 1 and the
// daily totals on page 2. Zeros in front of the point become blanks while both decimals stay, so
// 000000 shows as "    .00".
const PageCells page_cells[] = {
    {1,
     {{11, 73, "  142"},
      {12, 70, "   42.60"},
      {14, 70, "  358.00"},
      {15, 70, "   12.00"},
      {16, 70, "   12.40"},
      {17, 70, "   53.33"},
      {19, 70, "  420.00"},
      {20, 70, "   15.15"},
      {21, 70, "  199.98"},
      {22, 70, "    3.50"}},
     12,
     16,
     {"   3.00", "    .00", "   7.50", "   2.10", "    .00", "    .00", "  30.00"}},
    {2,
     {{5, 70, "   22.22"},
      {7, 70, "    3.33"},
      {9, 70, "   50.00"},
      {11, 70, "    7.77"},
      {12, 70, "     .01"},
      {13, 70, "  100.00"},
      {15, 70, " 1300.29"},
      {19, 70, "  920.00"},
      {21, 70, "     .00"},
      {22, 70, "  380.29"}},
     15,
     15,
     {"  423.01", "  115.86", "  255.96", "  226.21", "   93.00", "  115.15", "   71.10"}},
};

TEST_F(TotalsDisplay, WeeklyColumnAndTheVisibleDaysOfEachPage) {
    for (const PageCells& p : page_cells) {
        // The windows l, m and r begin at days 0, 1 and 2, so r ends with day 6.
        for (auto [window, first] : {std::pair{'l', 0}, {'m', 1}, {'r', 2}}) {
            ExpectedCell cells[15];
            std::copy(std::begin(p.weekly), std::end(p.weekly), cells);
            // The ten weekly cells come first, then five day slots 11 columns apart; on page 1
            // these start at columns 16, 27, 38, 49 and 60.
            for (int s = 0; s < 5; ++s) cells[10 + s] = {p.day_row, p.day_column + 11 * s, p.days[first + s]};
            expect_page(p.page, window, cells, 15);
        }
    }
}

TEST_F(TotalsDisplay, NothingOnPageThreeOrBeforeAnyPage) {
    // With no expected cells, the marked screen must come through unchanged, attributes included.
    for (int page : {0, 3}) expect_page(page, 'm', nullptr, 0);
}

TEST_F(TotalsDisplay, EightDigitTotalsShowTheirSevenLowDigits) {
    // The odd values are planted after computing, and show_totals is called directly, because
    // recalculate_totals would overwrite them.
    compute_totals(program.record, program.totals);
    std::memcpy(program.totals.at(total::total_expenses), "12345678", 8);
    std::memcpy(program.totals.at(total::balance_due_company), "90000001", 8);
    show_totals(program.screen, program.totals, Page::two, program.state.day_window);
    // The first digit is cut off before zeros are blanked: 12345678 shows as 23456.78, and
    // 90000001 leaves just .01.
    const ExpectedCell cells[] = {{15, 70, "23456.78"}, {21, 70, "     .01"}};
    for (const auto& c : cells)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(program.screen.cell(c.row, c.column + i).character, c.text[i]);
}

TEST_F(TotalsDisplay, RecalculationAllocatesNothing) {
    long allocations = 0;
    for (int page : {1, 2, 3}) {
        program.state.current_page = static_cast<Page>(page);
        // A new counter is made for each page, after the state is set. Its count goes into a plain
        // number that is checked after the loop, which keeps the check itself out of the
        // measurement.
        const test::AllocationCounter counter;
        recalculate_totals(program);
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);
    // The counter itself must see an allocation when there is one.
    const test::AllocationCounter counter;
    // A hundred characters are meant to exceed what a string stores inside itself, but the new
    // expression alone already allocates. The count is read before the delete and the check, and
    // the test asks for at least one because the exact number may differ.
    std::string* heap = new std::string(100, 'x');
    const long seen = counter.count();
    delete heap;
    EXPECT_GE(seen, 1);
}

}  // namespace
}  // namespace rovat
