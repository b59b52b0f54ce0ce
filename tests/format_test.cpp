// Display text of digit strings: amounts, signed amounts, pictures and the
// screen writers, which change characters and never attributes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/program.h"
#include "forms/pages.h"
#include "report/format.h"
#include "support/headless_platform.h"

namespace rovat {
namespace {

// The pointer is good only while the string lives. A call such as format_date(bytes("121592"),
// first) works because the temporary string lasts until the full expression ends; keeping the
// pointer for a later statement would leave it dangling.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct AmountCase {
    const char* digits;
    int n;
    int decimals;
    const char* expected;
};

// Runs one formatter into a buffer filled with '?' and returns as many characters as the formatter
// says it wrote. The fill makes a write past that count visible, and the explicit count is needed
// because the output carries no terminator.
std::string amount(const AmountCase& c, bool is_signed) {
    uint8_t out[40];
    std::memset(out, '?', sizeof out);
    int count = is_signed ? format_signed_amount(bytes(c.digits), c.n, c.decimals, out)
                          : format_amount(bytes(c.digits), c.n, c.decimals, out);
    // One byte past the count must be untouched.
    EXPECT_EQ(out[count], '?') << c.digits;
    return std::string(reinterpret_cast<char*>(out), count);
}

TEST(AmountFormat, BlanksLeadingIntegerZerosOnly) {
    const AmountCase cases[] = {
        {"001234", 6, 2, "  12.34"}, {"000050", 6, 2, "    .50"}, {"000000", 6, 2, "    .00"},
        {"123456", 6, 2, "1234.56"}, {"00120", 5, 0, "  120"},    {"00000", 5, 0, "     "},
        {"100100", 6, 2, "1001.00"}, {"05", 2, 0, " 5"},          {"999500", 6, 2, "9995.00"},
        {"01 500", 6, 2, " 1 5.00"},  // a passed-over position stays a blank
    };
    for (const auto& c : cases) EXPECT_EQ(amount(c, false), c.expected) << c.digits;
}

TEST(AmountFormat, EightDigitTotalsShowTheirSevenLowDigits) {
    const AmountCase cases[] = {
        {"0000000", 7, 2, "     .00"},
        {"2345678", 7, 2, "23456.78"},  // 12345678: the first digit is never shown
        {"0000001", 7, 2, "     .01"},
    };
    for (const auto& c : cases) EXPECT_EQ(amount(c, false), c.expected) << c.digits;
}

// A leading 9 marks a negative value, shown as its distance from the next power of ten. With five
// digits, 99950 is 100000 - 99950 = 50 and shows as "   50-", while 89999 stays a plain positive
// number. The minus takes a cell of its own, so the returned count is one higher for negative
// values.
TEST(AmountFormat, SignedShowsTensComplementWithTrailingMinus) {
    const AmountCase cases[] = {
        {"99950", 5, 0, "   50-"},    {"95000", 5, 0, " 5000-"}, {"00050", 5, 0, "   50"},
        {"999500", 6, 2, "   5.00-"}, {"90000", 5, 0, "10000-"}, {"89999", 5, 0, "89999"},
        {"999999", 6, 2, "    .01-"},
    };
    for (const auto& c : cases) EXPECT_EQ(amount(c, true), c.expected) << c.digits;
}

TEST(AmountFormat, SignedLeavesTheStoredDigits) {
    std::string stored = "99950";
    uint8_t out[8];
    format_signed_amount(bytes(stored), 5, 0, out);
    EXPECT_EQ(stored, "99950");
}

// The picture is taken by value because format_picture overwrites it in place; the caller's
// template stays unfilled.
std::string fill_picture(std::string picture, const std::string& digits) {
    format_picture(reinterpret_cast<uint8_t*>(picture.data()), bytes(digits));
    return picture;
}

TEST(PictureFormat, DatesBlankLeadingZerosAcrossTheSlashes) {
    const std::pair<const char*, const char*> cases[] = {
        {"061292", " 6/12/92"}, {"121592", "12/15/92"}, {"921215", "92/12/15"}, {"100101", "10/01/01"},
        {"000000", "  /  /  "}, {"001292", "  /12/92"}, {"000612", "  / 6/12"},
    };
    for (const auto& [digits, expected] : cases) {
        // The filled picture has one blank after the eight date characters, whereas format_date
        // writes exactly eight; the '?' in date[8] must therefore survive.
        EXPECT_EQ(fill_picture(date_picture, digits), std::string(expected) + " ") << digits;
        uint8_t date[9];
        date[8] = '?';
        format_date(bytes(digits), date);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(date), 9), std::string(expected) + "?") << digits;
    }
}

TEST(PictureFormat, CommaShowsOnlyOnceStarted) {
    const std::pair<const char*, const char*> cases[] = {
        {"00123456", "  1,234.56 "},
        {"12345678", "123,456.78 "},
        {"00000005", "       .05 "},
        {"00000000", "       .00 "},
    };
    // The picture takes eight digits. 00123456 has a nonzero digit before the comma, so the comma
    // stays; 00000005 has none, so its place turns blank. The E position ends up blank too.
    for (const auto& [digits, expected] : cases) EXPECT_EQ(fill_picture("   ,   .  E", digits), expected) << digits;
}

TEST(PictureFormat, EachValueGetsAFreshPicture) {
    // The template is filled in place: formatting one date must not leave
    // digits for the next.
    uint8_t first[8], second[8];
    format_date(bytes("121592"), first);
    format_date(bytes("000000"), second);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second), 8), "  /  /  ");
}

TEST(AmountDisplay, WritesCharactersAndKeepsAttributes) {
    HeadlessPlatform platform;
    Program program(platform, platform);
    // Each column gets its own number as attribute, so an attribute that was changed or moved
    // shows up at the exact column.
    for (int col = 0; col < screen_columns; ++col) {
        program.screen.fill_characters(5, col, 1, '#');
        program.screen.set_attributes(5, col, 1, static_cast<uint8_t>(col));
    }
    show_amount(program.screen, 5, 10, bytes("001234"), 6, 2);
    std::string row;
    for (int col = 0; col < screen_columns; ++col) {
        row += static_cast<char>(program.screen.cell(5, col).character);
        EXPECT_EQ(program.screen.cell(5, col).attribute, col) << "column " << col;
    }
    // The seven amount cells are columns 10 to 16. Starting at 9 and taking nine cells includes
    // one '#' on either side, which proves that the neighbours were not overwritten.
    EXPECT_EQ(row.substr(9, 9), "#  12.34#");
}

}  // namespace
}  // namespace rovat
