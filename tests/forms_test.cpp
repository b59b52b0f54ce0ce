// The form pages as a person sees them: the page display in each day
// window, typing into fields, the links between fields, help and paging.
// Most cases run the whole program headless from New in the start-up menu.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>

#include "forms/help.h"
#include "forms/pages.h"
#include "support/form_pictures.h"
#include "support/form_screen.h"

namespace rovat {
namespace {

using test::FormRun;
using test::Frame;

// Returns the raw bytes of one element of a record field, exactly as long as the slice: digits
// without a point for numbers, blank-padded text otherwise. Expected values must be given in that
// full width, such as "008950" for 89.50.
std::string stored(const Program& p, Slice s, int index) {
    return std::string(reinterpret_cast<const char*>(p.record.at(s, index)), s.length);
}

// Compares characters and attributes of the whole screen as well as the cursor, so a highlight
// left behind counts as a difference just as a wrong letter does.
bool same_screen(const Frame& a, const Frame& b) {
    return std::memcmp(&a.video, &b.video, sizeof a.video) == 0 && a.cursor_row == b.cursor_row &&
           a.cursor_col == b.cursor_col;
}

// Failing cases print their name, not their bytes.
template <class Case>
void print_case(const Case& c, std::ostream* os) {
    *os << c.name;
}

// ---- The page display --------------------------------------------------

struct PageCase {
    std::string name;
    std::string keys;  // after New, with the cursor on page 1's name field, window 'm'
    std::string golden;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as the case type.
void PrintTo(const PageCase& c, std::ostream* os) { print_case(c, os); }

class ClearedPage : public testing::TestWithParam<PageCase> {};

// A cleared report on each page in each window, with the first field highlighted.
TEST_P(ClearedPage, MatchesItsGolden) {
    // The whole key script is queued before run() starts the program; last() then gives the screen
    // the script ended on.
    FormRun run;
    test::script(run.keys(), GetParam().keys);
    run.run();
    test::expect_golden(run.last().video, GetParam().golden);
}

INSTANTIATE_TEST_SUITE_P(Table, ClearedPage,
                         testing::Values(PageCase{"Page1Left", "{F3}", "page1_cleared_l.txt"},
                                         PageCase{"Page1Middle", "", "page1_cleared_m.txt"},
                                         PageCase{"Page1Right", "{F4}", "page1_cleared_r.txt"},
                                         PageCase{"Page2Left", "{F3}{F10}", "page2_cleared_l.txt"},
                                         PageCase{"Page2Middle", "{F10}", "page2_cleared_m.txt"},
                                         PageCase{"Page2Right", "{F4}{F10}", "page2_cleared_r.txt"},
                                         PageCase{"Page3", "{F10}{F10}", "page3_cleared.txt"}),
                         test::case_name);

// Calls the page display directly on a filled report, without keys or the menu, so a failure here
// points at the drawing and not at field entry.
struct ShownPage : testing::Test {
    HeadlessPlatform platform;
    Program program{platform, platform};
    ShownPage() {
        program.config = ConfigRecord{'Y', 0x1E, 0x2F, 0x20, 0x4F, 0x5F, 'd', {}};
        // Clearing has to come before filling, as the other way round it would wipe the sample
        // values.
        clear_report(program.record, program.totals);
        test::fill_report(program.record);
    }
    // show_page_data is given only the program and the page, so the day window has to be set in
    // the state before the call.
    void show(int page, char window) {
        program.state.day_window = test::day_window_of(window);
        show_page_data(program, static_cast<Page>(page));
    }
};

// A filled report in each window; shown again after a window change, no
// character of the previous window may survive.
TEST_F(ShownPage, FilledReportInEachWindow) {
    for (int page = 1; page <= 2; ++page)
        for (char window : {'l', 'm', 'r'}) {
            const std::string golden = "page" + std::to_string(page) + "_filled_" + window + ".txt";
            // The frame is drawn once and the data twice, so whatever the second display does not
            // overwrite stays on the screen and breaks the match. The window pairs include showing
            // the same window twice, which must change nothing.
            for (char before : {'l', 'm', 'r'}) {
                SCOPED_TRACE(golden + " shown after window " + before);
                draw_page_frame(program.screen, static_cast<Page>(page));
                show(page, before);
                show(page, window);
                EXPECT_EQ(program.state.current_page, static_cast<Page>(page));
                test::expect_golden(program.screen.video(), golden);
            }
        }
    // Page 3 is shown once with an arbitrary window, and its golden name carries no window letter.
    draw_page_frame(program.screen, Page::three);
    show(3, 'm');
    test::expect_golden(program.screen.video(), "page3_filled.txt");
}

// Each page's image under the menu bar, row for row as the form draws it.
TEST(PageFrame, EachPageShowsItsImage) {
    HeadlessPlatform platform;
    Program program{platform, platform};
    for (const Page page : {Page::one, Page::two, Page::three}) {
        draw_page_frame(program.screen, page);
        // The image starts at screen row 2 and holds 80 characters a row without line ends. Row r
        // begins at (r - 2) * 80, so row 24 is the 80 characters from 1760 on.
        const std::string image = test::page_image_bytes(static_cast<int>(page));
        for (int r = 2; r <= 24; ++r)
            EXPECT_EQ(test::cells_text(program.screen.video(), r, 0, screen_columns), image.substr((r - 2) * 80, 80))
                << "page " << static_cast<int>(page) << " row " << r;
    }
}

TEST_F(ShownPage, UnknownWindowShowsAsLeft) {
    draw_page_frame(program.screen, Page::one);
    show(1, 'x');
    // A copy is needed here, because the next draw_page_frame writes over the live screen. Both
    // displays start from a fresh frame so that only the window value can make them differ.
    const VideoBuffer odd = program.screen.video();
    draw_page_frame(program.screen, Page::one);
    show(1, 'l');
    EXPECT_EQ(std::memcmp(&odd, &program.screen.video(), sizeof odd), 0);
}

// ---- The typical entry ---------------------------------------------------

TEST(TypicalEntry, HotelAmountUpdatesEveryTotal) {
    FormRun run;
    test::script(run.keys(), "{T25}");
    // mark() returns the current position in the key script. frame() with that position gives the
    // screen as it stood when the keys before it had been handled and the next one had not.
    const size_t typing = run.mark();
    test::script(run.keys(), "89.5");
    const size_t enter = run.mark();
    test::script(run.keys(), "{E}");
    const size_t after = run.mark();
    test::script(run.keys(), "{F10}");
    run.run();
    const Program& p = run.h.program;

    // Monday (window 'm') hotel, highlighted over 7 cells, typed text in the normal colour.
    EXPECT_TRUE(test::screen_shows(run.frame(typing), 14, 0, test::colour_legend, R"(
        |║ Hotel/Motel│  {h:^    .00} │      .00 │      .00 │      .00 │      .00 │      .00 ║|
    )"));
    // This is the screen before Enter. The four typed characters have replaced the first four of
    // the seven highlighted cells, and the last three still show the highlighted ".00" of the old
    // value.
    const Frame& typed = run.frame(enter);
    EXPECT_TRUE(test::screen_shows(typed, 14, 16, test::colour_legend, "|89.5{h:^.00}|"));

    const Frame& stored_frame = run.frame(after);
    EXPECT_EQ(stored(p, field::hotel, 1), "008950");
    // Stored and shown in its format, the line's weekly total, and on to Tuesday's hotel.
    EXPECT_TRUE(test::screen_shows(stored_frame, 14, 0, test::colour_legend, R"(
        |║ Hotel/Motel│    89.50 │  {h:^    .00} │      .00 │      .00 │      .00 │    89.50 ║|
    )"));

    // Page 2: Monday's daily total, the total expenses and the balances.
    EXPECT_EQ(run.field_text(15, 15, 8), "   89.50");
    // field_text reads the last screen, which is page 2 because the script ends with F10. The same
    // calls without that key would read page 1 cells.
    EXPECT_EQ(run.field_text(15, 70, 8), "   89.50");
    EXPECT_EQ(run.field_text(21, 70, 8), "     .00");
    EXPECT_EQ(run.field_text(22, 70, 8), "   89.50");
}

// ---- Typing into a field -------------------------------------------------

struct EntryCase {
    std::string name;
    std::string keys;  // after New; page 1, window 'm'
    Slice slice;
    int index;
    std::string stored;
    int row, column;
    std::string shown;
    int bells;
};
void PrintTo(const EntryCase& c, std::ostream* os) { print_case(c, os); }

class FieldEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(FieldEntry, StoresAndShows) {
    const EntryCase& c = GetParam();
    FormRun run;
    test::script(run.keys(), c.keys);
    run.run();
    EXPECT_EQ(stored(run.h.program, c.slice, c.index), c.stored);
    // The length of the expected text decides how many cells are read, so its leading and trailing
    // blanks are part of the check.
    EXPECT_EQ(run.field_text(c.row, c.column, static_cast<int>(c.shown.size())), c.shown);
    // The exact count matters: a refused key must ring once, and an accepted one must stay silent.
    EXPECT_EQ(run.h.platform.bells, c.bells);
}

const std::string blank25(25, ' ');
// Pads to the 25 characters of a name field. The text must not be longer than that: the
// subtraction is unsigned, so it would wrap to a huge count and the string constructor would
// throw.
std::string text25(const std::string& s) { return s + std::string(25 - s.size(), ' '); }
const std::string name26 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Enter on an entry without text keeps the stored value, even when text was typed and then
// backspaced away. A typed space or a cell passed with Right does count as text, so it replaces
// Zed with blanks. Left takes back the last character: ab, Left, c gives ac. The {B} after an
// Enter returns to the field just left, which is how a second entry meets a stored value.
INSTANTIATE_TEST_SUITE_P(
    Text, FieldEntry,
    testing::Values(
        EntryCase{"TabDropsTheText", "abc{T}", field::employee_name, 0, blank25, 3, 8, blank25, 0},
        EntryCase{"EnterStoresPadded", "abc{E}", field::employee_name, 0, text25("abc"), 3, 8, text25("abc"), 0},
        EntryCase{"TwentySixthRefused", name26 + "{E}", field::employee_name, 0, name26.substr(0, 25), 3, 8,
                  name26.substr(0, 25), 1},
        EntryCase{"EmptyEnterKeeps", "Zed{E}{B}{E}", field::employee_name, 0, text25("Zed"), 3, 8, text25("Zed"), 0},
        EntryCase{"BackspacedToEmptyKeeps", "Zed{E}{B}ab{BS}{BS}{E}", field::employee_name, 0, text25("Zed"), 3, 8,
                  text25("Zed"), 0},
        EntryCase{"SpaceBlanks", "Zed{E}{B} {E}", field::employee_name, 0, blank25, 3, 8, blank25, 0},
        EntryCase{"RightThenEnterBlanks", "Zed{E}{B}{R}{E}", field::employee_name, 0, blank25, 3, 8, blank25, 0},
        EntryCase{"LeftRetypes", "ab{L}c{E}", field::employee_name, 0, text25("ac"), 3, 8, text25("ac"), 0},
        EntryCase{"ControlAndPunctuationTaken", "\x03-.{E}", field::employee_name, 0, text25("\x03-."), 3, 8,
                  text25("\x03-."), 0},
        EntryCase{"ForeignCharacterRefused", "a{X}b{E}", field::employee_name, 0, text25("ab"), 3, 8, text25("ab"), 1},
        EntryCase{"AbandonedShowsStored", "Zed{E}{B}Qx{U}", field::employee_name, 0, text25("Zed"), 3, 8, text25("Zed"),
                  0},
        EntryCase{"NoteSixtySixthRefused", "{F10}{F10}{T50}" + std::string(66, 'n') + "{E}", field::notes, 0,
                  std::string(65, 'n'), 19, 3, std::string(65, 'n'), 1}),
    test::case_name);

// An amount has six digits and a point, so seven cells: of 1234.567 the final 7 is refused and
// 123456 stored. Right over an empty cell counts as a zero, so 1, Right, 5 gives 105.00. After
// 12.5 and three Lefts only the 1 remains; a new point follows, and Right then meets the old point
// of 12.5, which would be a second one and rings the bell. Dates fill up from the right, so 61292
// becomes 061292.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FieldEntry,
    testing::Values(
        EntryCase{"Whole", "{T25}12{E}", field::hotel, 1, "001200", 14, 16, "  12.00", 0},
        EntryCase{"Fraction", "{T25}12.5{E}", field::hotel, 1, "001250", 14, 16, "  12.50", 0},
        EntryCase{"Cents", "{T25}.05{E}", field::hotel, 1, "000005", 14, 16, "    .05", 0},
        EntryCase{"EighthRefused", "{T25}1234.567{E}", field::hotel, 1, "123456", 14, 16, "1234.56", 1},
        EntryCase{"LetterAndMinusRefused", "{T25}1a-2{E}", field::hotel, 1, "001200", 14, 16, "  12.00", 2},
        EntryCase{"Backspace", "{T25}123{BS}{E}", field::hotel, 1, "001200", 14, 16, "  12.00", 0},
        EntryCase{"LeftLeft", "{T25}123{L}{L}{E}", field::hotel, 1, "000100", 14, 16, "   1.00", 0},
        EntryCase{"LeftOverwrites", "{T25}12{L}5{E}", field::hotel, 1, "001500", 14, 16, "  15.00", 0},
        EntryCase{"RightPassesAZero", "{T25}1{R}5{E}", field::hotel, 1, "010500", 14, 16, " 105.00", 0},
        EntryCase{"SecondPointRefused", "{T25}1.2.5{E}", field::hotel, 1, "000125", 14, 16, "   1.25", 1},
        EntryCase{"RightOverSecondPointRefused", "{T25}12.5{L}{L}{L}.{R}{E}", field::hotel, 1, "000100", 14, 16,
                  "   1.00", 1},
        EntryCase{"RightAtEndRefused", "{T25}1234.56{R}{E}", field::hotel, 1, "123456", 14, 16, "1234.56", 1},
        EntryCase{"Zero", "{T25}0{E}", field::hotel, 1, "000000", 14, 16, "    .00", 0},
        EntryCase{"EmptyEnterKeeps", "{T25}12.5{E}{B}{E}", field::hotel, 1, "001250", 14, 16, "  12.50", 0},
        EntryCase{"AbandonedShowsStored", "{T25}12.5{E}{B}99{U}", field::hotel, 1, "001250", 14, 16, "  12.50", 0},
        EntryCase{"RateDecimalsOnly", "{T19}.245{E}", field::mileage_rate, 0, "245", 12, 8, ".245", 0},
        EntryCase{"Date", "{T2}123192{E}", field::week_ending_date, 0, "123192", 3, 70, "12/31/92", 0},
        EntryCase{"ShortDate", "{T2}61292{E}", field::week_ending_date, 0, "061292", 3, 70, " 6/12/92", 0},
        EntryCase{"DateTabStoresNothing", "{T2}123192{T}", field::week_ending_date, 0, "000000", 3, 70, "  /  /  ", 0},
        EntryCase{"DayOfMonthShownAsNumber", "{T4}5{E}", field::day_of_month, 1, "05", 6, 20, " 5", 0},
        EntryCase{"DayOfMonthThirdRefused", "{T4}123{E}", field::day_of_month, 1, "12", 6, 20, "12", 1},
        EntryCase{"ConferenceDate", "{F10}{F10}{T45}070492{E}", field::conference_date, 9, "070492", 16, 2, " 7/04/92",
                  0}),
    test::case_name);

// Enter on a number that would lose a digit in its field rings the bell and
// leaves the entry open with its text and the cursor after it; the record
// keeps its value. Leading zeros and trailing decimal zeros lose nothing.
struct FitCase {
    std::string name;
    std::string reach;  // after New; page 1, window 'm'
    std::string first, kept;  // a value stored before, as typed and as stored
    std::string typed;
    Slice slice;
    int index;
    int row, column;
    // An empty string selects the refusal checks in the test below, so a case that expects success
    // has to give the full digits.
    std::string stored;  // empty: refused
};
void PrintTo(const FitCase& c, std::ostream* os) { print_case(c, os); }

// First stores 99 as 009900 in Monday's hotel, the field 25 tabs from the start, with room for
// four integer digits and two decimals.
FitCase hotel(const std::string& name, const std::string& typed, const std::string& stored) {
    return FitCase{name, "{T25}", "99", "009900", typed, field::hotel, 1, 14, 16, stored};
}
// The rate has three decimals and no integer digit, so .099 is stored as 099. It is a single
// value, hence index 0.
FitCase rate(const std::string& name, const std::string& typed, const std::string& stored) {
    return FitCase{name, "{T19}", ".099", "099", typed, field::mileage_rate, 0, 12, 8, stored};
}
// Miles are five integer digits without decimals, so 99 is stored as 00099.
FitCase miles(const std::string& name, const std::string& typed, const std::string& stored) {
    return FitCase{name, "{T20}", "99", "00099", typed, field::allowable_miles, 1, 11, 18, stored};
}

class NumberFit : public testing::TestWithParam<FitCase> {};

TEST_P(NumberFit, StoredWholeOrRefused) {
    const FitCase& c = GetParam();
    FormRun run;
    // The value stored first, then back to the field with Shift-Tab.
    test::script(run.keys(), c.reach + c.first + "{E}{B}" + c.typed + "{E}");
    // Marked right after the second Enter, where a refused entry is still open and a stored one
    // has moved on.
    const size_t after_enter = run.mark();
    // Tab leaves an open entry without storing it, so the record checked after the run holds
    // nothing but what the two Enters put there.
    test::script(run.keys(), "{T}");
    run.run();
    const Frame& f = run.frame(after_enter);
    const int typed_end = c.column + static_cast<int>(c.typed.size());
    if (c.stored.empty()) {
        EXPECT_EQ(stored(run.h.program, c.slice, c.index), c.kept);
        EXPECT_EQ(run.h.platform.bells, 1);
        EXPECT_EQ(run.text(f, c.row, c.column, static_cast<int>(c.typed.size())), c.typed);
        EXPECT_EQ(f.cursor_row, c.row);
        // At the end of the text, or on the entry's last cell when the text fills it.
        const int entry_width = c.slice.length + (c.slice.decimals > 0 ? 1 : 0);
        // The cursor cannot go past the entry. A hotel field at column 16 is seven cells wide, so
        // after 1234567 the end of the text would be column 23 but the cursor stays on 22; after
        // the six characters of 12.345 both values are 22.
        EXPECT_EQ(f.cursor_col, std::min(typed_end, c.column + entry_width - 1));
    } else {
        EXPECT_EQ(stored(run.h.program, c.slice, c.index), c.stored);
        EXPECT_EQ(run.h.platform.bells, 0);
        // The next field is never at the end of the typed text, so a cursor still standing there
        // means that Enter did not leave the entry.
        EXPECT_FALSE(f.cursor_row == c.row && f.cursor_col == typed_end) << "the entry is still open";
    }
}

// What counts is the value, not the number of keys. 010000 needs five integer digits after its
// leading zero and is refused, while 00012.5 needs two and is stored as 001250. 1.001 would lose
// its third decimal, 12.340 loses only a zero. The rate 245 without a point means 245 whole
// dollars and is refused; 0.65 fits as 650. Miles take 12.0 but not 12.7.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberFit,
    testing::Values(hotel("HotelFifthIntegerDigit", "12345.6", ""), hotel("HotelSevenDigits", "1234567", ""),
                    hotel("HotelThirdDecimal", "12.345", ""), hotel("HotelThirdDecimalOne", "1.001", ""),
                    hotel("HotelZeroThenDigitBeyond", "010000", ""), rate("RateInCents", "65.5", ""),
                    rate("RateWithoutPoint", "245", ""), miles("MilesWithDecimal", "12.7", ""),
                    hotel("HotelFull", "9999.99", "999999"), hotel("HotelLeadingZeros", "00012.5", "001250"),
                    hotel("HotelTrailingZero", "12.340", "001234"), hotel("HotelPointAtEnd", "0001.", "000100"),
                    rate("RateWithZero", "0.65", "650"), rate("RateDecimals", ".655", "655"),
                    miles("MilesZeroDecimal", "12.0", "00012"), miles("MilesPoint", "12.", "00012")),
    test::case_name);

// The refused entry is still open: editing it and Enter store what now fits.
TEST(NumberFit, RefusedEntryGoesOnWithItsText) {
    FormRun run;
    // The three backspaces remove the 6, the point and the 5, which leaves 1234 and so 123400.
    // They can do this only if the refusal kept the typed text; the single bell belongs to the
    // first Enter.
    test::script(run.keys(), "{T25}12345.6{E}{BS}{BS}{BS}{E}");
    run.run();
    EXPECT_EQ(stored(run.h.program, field::hotel, 1), "123400");
    EXPECT_EQ(run.field_text(14, 16, 7), "1234.00");
    EXPECT_EQ(run.h.platform.bells, 1);
}

// A click on another field ends an entry as Enter does, so it is refused alike.
TEST(NumberFit, ClickElsewhereRefusedAlike) {
    FormRun run;
    test::script(run.keys(), "{T25}12345.6");
    // The click goes into the same queue as the keys, between the typing and the backspaces. It
    // aims at Tuesday's hotel.
    run.keys().click(14, 27);
    test::script(run.keys(), "{BS}{BS}{BS}{E}");
    run.run();
    EXPECT_EQ(stored(run.h.program, field::hotel, 1), "123400");
    // Tuesday must stay at zero: the keys after the click still belong to Monday's entry, because
    // the refused click did not move the cursor.
    EXPECT_EQ(stored(run.h.program, field::hotel, 2), "000000");
    EXPECT_EQ(run.h.platform.bells, 1);
}

// A negative miles value shows with its sign in window 'l'; typing a new
// value there leaves no '-' from the old display.
TEST(FieldEntry, MilesSignCellIsRewritten) {
    FormRun run;
    // Typing 99950 puts the ten's complement of 50 into Sunday's miles. Going one window to the
    // right and back redraws the page, so the value appears in its signed form with the minus in
    // the sixth cell.
    test::script(run.keys(), "{F3}{T20}99950{E}{B}{F4}{F3}");
    const size_t signed_shown = run.mark();
    test::script(run.keys(), "12{E}");
    run.run();
    EXPECT_EQ(run.text(run.frame(signed_shown), 11, 18, 6), "   50-");
    // The miles entry is five cells wide, so typing does not reach the sign cell. Reading six
    // cells shows that storing the new value blanks it.
    EXPECT_EQ(run.field_text(11, 18, 6), "   12 ");
    EXPECT_EQ(stored(run.h.program, field::allowable_miles, 0), "00012");
}

// ---- Links between fields ------------------------------------------------

struct LinkCase {
    std::string name;
    std::string reach;  // from the first field of page 1
    std::string key;
    int row, column;  // where the cursor lands
};
void PrintTo(const LinkCase& c, std::ostream* os) { print_case(c, os); }

// Pairs a link case with the keys that choose the day window first: none for 'm', F3 for 'l' and
// F4 for 'r'.
class Links : public testing::TestWithParam<std::tuple<LinkCase, const char*>> {};

// Each case in each day window: the screen place reached is the same.
TEST_P(Links, LandWhereExpected) {
    const auto& [c, window_keys] = GetParam();
    FormRun run;
    test::script(run.keys(), std::string(window_keys) + c.reach + c.key);
    run.run();
    // The third character of "{F3}" or "{F4}" is the digit that tells the two windows apart; the
    // empty string has to be tested first, since it has no such character.
    EXPECT_EQ(run.h.program.state.day_window, test::day_window_of(*window_keys == 0       ? 'm'
                                                                  : window_keys[2] == '3' ? 'l'
                                                                                          : 'r'));
    EXPECT_EQ(run.last().cursor_row, c.row);
    EXPECT_EQ(run.last().cursor_col, c.column);
    // The cursor position alone would also pass if the field had not been opened; the highlight
    // shows that the entry there has begun.
    EXPECT_TRUE(test::cells_have(run.last().video, c.row, c.column, 1, highlight_attribute));
}

// {Tn} counts tabs from the first field of the page, so adding or removing a field shifts the
// counts of the cases behind it. Up and Down follow the layout while Tab and Shift-Tab follow the
// field order: from the name, Up lands at 22,16 but Shift-Tab at 22,60. Moving past the last field
// wraps to the first. F2, F7 and F8 leave the cursor where it is.
const LinkCase link_cases[] = {
    {"NameUp", "", "{U}", 22, 16},
    {"NameDown", "", "{D}", 4, 19},
    {"NameBackTab", "", "{B}", 22, 60},
    {"LocationUp", "{T}", "{U}", 22, 60},
    {"LocationLeftAtStart", "{T}", "{L}", 3, 8},
    {"DateUp", "{T2}", "{U}", 22, 60},
    {"DateDown", "{T2}", "{D}", 4, 19},
    {"PurposeUp", "{T3}", "{U}", 3, 8},
    {"PurposeDown", "{T3}", "{D}", 6, 20},
    {"DayOfMonthUp", "{T6}", "{U}", 4, 19},
    {"DayOfMonthDown", "{T6}", "{D}", 8, 37},
    {"FromUp", "{T11}", "{U}", 6, 42},
    {"ToDown", "{T17}", "{D}", 11, 51},
    {"LastToTab", "{T18}", "{T}", 12, 8},
    {"RateUp", "{T19}", "{U}", 11, 18},
    {"RateDown", "{T19}", "{D}", 14, 16},
    {"RateBackTab", "{T19}", "{B}", 9, 59},
    {"FirstMilesBackTab", "{T20}", "{B}", 12, 8},
    {"MilesUp", "{T21}", "{U}", 9, 26},
    {"MilesDown", "{T21}", "{D}", 14, 27},
    {"HotelUp", "{T25}", "{U}", 11, 18},
    {"DinnerDownSkipsBlankRow", "{T43}", "{D}", 19, 49},
    {"ParkingDown", "{T62}", "{D}", 3, 8},
    {"LastTab", "{T64}", "{T}", 3, 8},
    {"LastEnter", "{T64}", "{E}", 3, 8},
    {"F2StaysPut", "{T26}", "{F2}", 14, 27},
    {"F7StaysPut", "{T26}", "{F7}", 14, 27},
    {"Page2FifthGasolineUp", "{F10}{T4}", "{U}", 19, 60},
    {"Page2GasolineUp", "{F10}{T2}", "{U}", 13, 38},
    {"Page2FirstBackTab", "{F10}", "{B}", 19, 60},
    {"Page2FifthOtherCDown", "{F10}{T29}", "{D}", 17, 60},
    {"Page2OtherCDown", "{F10}{T26}", "{D}", 5, 27},
    {"Page2CashUp", "{F10}{T30}", "{U}", 13, 60},
    {"Page2AirFareUp", "{F10}{T31}", "{U}", 17, 60},
    {"Page2OtherAdvanceDown", "{F10}{T32}", "{D}", 5, 16},
    {"Page2OtherAdvanceTab", "{F10}{T32}", "{T}", 5, 16},
    {"Page2LastEnter", "{F10}{T32}", "{E}", 5, 16},
    {"Page3DateUp", "{F10}{F10}", "{U}", 22, 3},
    {"Page3AmountUp", "{F10}{F10}{T4}", "{U}", 22, 3},
    {"Page3FirstBackTab", "{F10}{F10}", "{B}", 22, 3},
    {"Page3PlaceDown", "{F10}{F10}{T16}", "{D}", 11, 11},
    {"Page3LastNamesDown", "{F10}{F10}{T47}", "{D}", 19, 3},
    {"Page3LastAmountEnter", "{F10}{F10}{T49}", "{E}", 19, 3},
    {"Page3FirstNoteUp", "{F10}{F10}{T50}", "{U}", 16, 70},
    {"Page3LastNoteDown", "{F10}{F10}{T53}", "{D}", 7, 2},
    {"Page3LastNoteTab", "{F10}{F10}{T53}", "{T}", 7, 2},
    {"Page3F8StaysPut", "{F10}{F10}{T7}", "{F8}", 8, 23},
};

INSTANTIATE_TEST_SUITE_P(Table, Links,
                         testing::Combine(testing::ValuesIn(link_cases), testing::Values("", "{F3}", "{F4}")),
                         [](const auto& param_info) {
                             const char* w = std::get<1>(param_info.param);
                             // Test names must be unique within the suite and may hold only
                             // letters, digits and underscores, so the window is added as a short
                             // suffix instead of its key text.
                             return std::get<0>(param_info.param).name + (*w == 0 ? "_m" : w[2] == '3' ? "_l" : "_r");
                         });

// Which weekday a screen place edits, before and after the window moves.
struct WeekdayCase {
    std::string name;
    std::string keys;  // ends in the field that then takes "7{E}"
    Slice slice;
    int index;
    char window;
    int row, column;  // where the field is
};
void PrintTo(const WeekdayCase& c, std::ostream* os) { print_case(c, os); }

class Weekday : public testing::TestWithParam<WeekdayCase> {};

TEST_P(Weekday, ScreenPlaceEditsTheWindowsDay) {
    const WeekdayCase& c = GetParam();
    FormRun run;
    test::script(run.keys(), c.keys);
    const size_t in_field = run.mark();
    test::script(run.keys(), "7{E}");
    run.run();
    EXPECT_EQ(run.frame(in_field).cursor_row, c.row);
    EXPECT_EQ(run.frame(in_field).cursor_col, c.column);
    EXPECT_EQ(run.h.program.state.day_window, test::day_window_of(c.window));
    for (int d = 0; d < c.slice.count; ++d) {
        const std::string value = stored(run.h.program, c.slice, d);
        // A cleared report holds no 7, so the digit marks the element that was edited, whether
        // stored as 000700 or as text. Checking the whole week also catches a value written to a
        // second day.
        EXPECT_EQ(value.find('7') != std::string::npos, d == c.index) << "weekday " << d << ": " << value;
    }
}

// The weekday is the window's first day plus the column: 'l' starts at 0, 'm' at 1 and 'r' at 2,
// with columns at 16, 27, 38, 49 and 60. Parking at column 38 in 'm' is therefore 1 + 2 = 3, and
// hotel at column 60 in 'r' is 2 + 4 = 6. F3 in 'l' and F4 in 'r' have nowhere to go and change
// nothing. The cash advance is not a daily value and keeps index 0 in any window.
INSTANTIATE_TEST_SUITE_P(
    Table, Weekday,
    testing::Values(WeekdayCase{"MiddleHotel", "{T25}", field::hotel, 1, 'm', 14, 16},
                    WeekdayCase{"F3MovesUnderTheCursor", "{T25}{F3}", field::hotel, 0, 'l', 14, 16},
                    WeekdayCase{"F4TwiceFromLeft", "{F3}{T25}{F4}{F4}", field::hotel, 2, 'r', 14, 16},
                    WeekdayCase{"F3AtLeftEdgeStays", "{F3}{T26}{F3}", field::hotel, 1, 'l', 14, 27},
                    WeekdayCase{"F4AtRightEdgeStays", "{F4}{T29}{F4}", field::hotel, 6, 'r', 14, 60},
                    WeekdayCase{"ParkingMiddleColumn2", "{T62}", field::parking_tolls, 3, 'm', 22, 38},
                    WeekdayCase{"ItineraryRight", "{F4}{T13}", field::itinerary_from, 6, 'r', 8, 59},
                    WeekdayCase{"Page2RightGasoline", "{F4}{F10}{T4}", field::gasoline, 6, 'r', 5, 60},
                    WeekdayCase{"Page2CashKeepsPlace", "{F10}{T30}{F4}", field::advance_cash, 0, 'r', 17, 60},
                    WeekdayCase{"Page2LeftOtherB", "{F3}{F10}{T20}", field::other_b, 0, 'l', 12, 16}),
    test::case_name);

// F3 in the middle window redraws the page for the left one at once.
TEST(Window, ShiftRedrawsThePage) {
    FormRun run;
    // Shift-Tab returns to Monday's hotel after Enter, so F3 is pressed inside a field whose
    // stored value has to move.
    test::script(run.keys(), "{T25}12{E}{B}");
    const size_t before = run.mark();
    test::script(run.keys(), "{F3}");
    run.run();
    EXPECT_EQ(run.text(run.frame(before), 6, 16, 6), "MON/00");
    EXPECT_EQ(run.field_text(6, 16, 6), "SUN/00");
    EXPECT_EQ(run.field_text(6, 60, 6), "THU/00");
    EXPECT_EQ(run.text(run.frame(before), 14, 16, 7), "  12.00");
    EXPECT_EQ(run.field_text(14, 16, 7), "    .00");  // Sunday's hotel
    EXPECT_EQ(run.field_text(14, 27, 7), "  12.00");  // Monday moved one column right
    // The weekly total covers the full week and has a fixed column, so it must not change with the
    // window.
    EXPECT_EQ(run.field_text(14, 70, 8), "   12.00");
}

// ---- Help, the menu and paging -------------------------------------------

TEST(Help, F1ShowsThePopupAndRestoresEveryCell) {
    FormRun run;
    test::script(run.keys(), "{T25}");
    const size_t at_field = run.mark();
    test::script(run.keys(), "{F1}");
    const size_t in_help = run.mark();
    test::script(run.keys(), "x");  // closes the popup and goes nowhere else
    const size_t after = run.mark();
    run.run();
    test::expect_golden(run.frame(in_help).video, "help_hotel.txt");
    EXPECT_TRUE(same_screen(run.frame(at_field), run.frame(after)));
    EXPECT_EQ(stored(run.h.program, field::hotel, 1), "000000");
    // The popup saved the screen at the field into the dialog slot, not the menu's.
    Screen& screen = run.h.program.screen;
    // restore() copies a slot back over the live screen, so the slots are looked at last, after
    // the checks on the recorded frames.
    screen.restore(Slot::dialog);
    EXPECT_EQ(std::memcmp(&screen.video(), &run.frame(at_field).video, sizeof(VideoBuffer)), 0);
    screen.restore(Slot::menu);
    // The menu's slot must hold something else: if help saved into it, the two slots would be
    // equal and leaving the menu would bring back the wrong screen.
    EXPECT_NE(std::memcmp(&screen.video(), &run.frame(at_field).video, sizeof(VideoBuffer)), 0);
}

TEST(Help, MenuHelpIsTheEightLineText) {
    FormRun run;
    test::script(run.keys(), "{T25}{ESC}H");
    // One key before the end of the script so far, so this is the menu after Escape with the H not
    // yet handled.
    const size_t in_menu = run.mark() - 1;
    test::script(run.keys(), "{E}");
    const size_t in_help = run.mark();
    test::script(run.keys(), " ");
    const size_t closed = run.mark();
    run.run();
    const Frame& help = run.frame(in_help);
    // The popup and its shadow over the page.
    EXPECT_TRUE(test::screen_shows(help, 12, 22, test::colour_legend, R"(
        |{p:╔═════════════════════════════════════╗} |
        |{p:║ Use left or right arrows to move    ║}{s:─}|
        |{p:║ highlight to desired menu and press ║}{s: }|
        |{p:║ ENTER, or type in first letter of   ║}{s: }|
        |{p:║ menu.                               ║}{s: }|
        |{p:║ Use up or down arrows to move       ║}{s: }|
        |{p:║ highlight to desired function and   ║}{s: }|
        |{p:║ press ENTER or type in capitalized  ║}{s: }|
        |{p:║ letter.                             ║}{s: }|
        |{p:╚═══════Press ENTER to return═════════╝}{s: }|
        |0{s: │      .00 │      .00 │      .00 │    }|
    )"));
    // Row 12, column 22 is the top left corner of the popup, so its character must be the same
    // before the help and after it closes.
    EXPECT_EQ(run.text(run.frame(in_menu), 12, 22, 1), run.text(run.frame(closed), 12, 22, 1));
    // The menu closed onto the field it came from, highlighted again.
    EXPECT_TRUE(test::screen_shows(run.frame(closed), 14, 0, test::colour_legend, R"(
        |║ Hotel/Motel│  {h:^    .00} │      .00 │|
    )"));
}

// The rate is typed in dollars, and its help says so.
TEST(Help, RateHelpSpeaksOfDollars) {
    FormRun run;
    test::script(run.keys(), "{T19}{F1}");
    // Taken while the popup is open; the space that follows closes it.
    const size_t in_help = run.mark();
    test::script(run.keys(), " ");
    run.run();
    EXPECT_TRUE(test::screen_shows(run.frame(in_help), 19, 22, test::colour_legend, R"(
        |{p:║ Type in mileage rate in dollars per ║}|
        |{p:║ mile, for example .655              ║}|
    )"));
}

TEST(Help, UnknownIdShowsNothingAndWaitsForNoKey) {
    HeadlessPlatform platform;
    Program program{platform, platform};
    draw_page_frame(program.screen, Page::one);
    // One odd cell makes the saved menu screen different from a plain page. The page is then drawn
    // again, so the slot and the live screen hold different pictures when the help is asked for.
    program.screen.fill_characters(0, 5, 1, 'A');
    program.screen.set_attributes(0, 5, 1, 0x12);
    program.screen.save(Slot::menu);
    const VideoBuffer slot_a = program.screen.video();
    draw_page_frame(program.screen, Page::one);
    const VideoBuffer before = program.screen.video();
    // Neither the screen nor the slot may change: showing and hiding a popup would leave the
    // screen as it was but could still overwrite a slot.
    show_help(program.screen, 42);  // an empty script: a key read would end the run
    EXPECT_EQ(platform.next_key, 0u);
    EXPECT_EQ(std::memcmp(&before, &program.screen.video(), sizeof before), 0);
    // Checks the set-up itself. If both pictures were equal, the comparison after the restore
    // would pass whatever the slot held.
    EXPECT_NE(std::memcmp(&slot_a, &before, sizeof slot_a), 0);
    program.screen.restore(Slot::menu);
    EXPECT_EQ(std::memcmp(&slot_a, &program.screen.video(), sizeof slot_a), 0);
}

TEST(Menu, EscapeLeavesTheFieldAndComesBackToIt) {
    FormRun run;
    // The 9 is typed but not entered before Escape. Coming back and typing 5 must store 000500; a
    // leftover 9 would show up in the stored digits.
    test::script(run.keys(), "{T25}9{ESC}");
    const size_t in_menu = run.mark();
    test::script(run.keys(), "{ESC}");
    const size_t back = run.mark();
    test::script(run.keys(), "5{E}");
    run.run();
    const Frame& menu = run.frame(in_menu);
    // In the menu: the typed 9 gone, the field and the key line in the normal colour.
    EXPECT_TRUE(test::screen_shows(menu, 14, 0, test::colour_legend, "|║ Hotel/Motel│      .00 │|"));
    EXPECT_TRUE(test::screen_shows(menu, 24, 0, test::colour_legend, R"(
        | ESC-Menu  F1-Help F3-Shift Left F4-Shift Right F10-Next Page                   |
    )"));
    const Frame& field = run.frame(back);
    // Back in the field, the value is highlighted from its first cell and the key line is in the
    // menu colour again, as on first entering it.
    EXPECT_TRUE(test::screen_shows(field, 14, 0, test::colour_legend, "|║ Hotel/Motel│  {h:^    .00} │|"));
    EXPECT_TRUE(test::screen_shows(field, 24, 0, test::colour_legend, R"(
        |{m: ESC-Menu  F1-Help F3-Shift Left F4-Shift Right F10-Next Page                   }|
    )"));
    EXPECT_EQ(stored(run.h.program, field::hotel, 1), "000500");
}

TEST(Menu, QuitFromAFieldEndsTheProgram) {
    FormRun run;
    // Five tabs on page 3 lead to the second conference line, so the unfinished date belongs to
    // index 1. Leaving through the menu must drop it.
    test::script(run.keys(), "{F10}{F10}{T5}0704{ESC}QQ");
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(run.h.platform.finished);
    // The farewell is read from the platform's final screen, not from a frame recorded at a key.
    EXPECT_EQ(test::cells_text(run.h.platform.final_screen, 3, 22, 36), "     Thank you for using ROVAT.     ");
    EXPECT_EQ(stored(run.h.program, field::conference_date, 1), "000000");
}

// A run of paging keys with the page, field and window it must end on.
struct PagingCase {
    std::string name;
    std::string keys;
    int page;
    int row, column;  // the first field of that page
    std::string day_cell;  // row 6 (page 1) or 3 (page 2) at column 16; empty on page 3
};
void PrintTo(const PagingCase& c, std::ostream* os) { print_case(c, os); }

class Paging : public testing::TestWithParam<PagingCase> {};

TEST_P(Paging, LandsOnThePageWithItsWindow) {
    const PagingCase& c = GetParam();
    FormRun run;
    test::script(run.keys(), c.keys);
    run.run();
    EXPECT_EQ(run.h.program.state.current_page, static_cast<Page>(c.page));
    EXPECT_EQ(run.last().cursor_row, c.row);
    EXPECT_EQ(run.last().cursor_col, c.column);
    const std::string page = test::page_image_bytes(c.page);
    // The first 80 characters of the page image are screen row 2. Comparing them shows that the
    // page was really drawn and not just recorded in the state.
    EXPECT_EQ(run.field_text(2, 0, 80), page.substr(0, 80));
    if (!c.day_cell.empty()) {
        // The weekday name over the first day column reveals the window: SUN for 'l', MON for 'm'
        // and TUE for 'r'.
        EXPECT_EQ(run.field_text(c.page == 1 ? 6 : 3, 16, 3), c.day_cell);
    }
    EXPECT_TRUE(test::cells_have(run.last().video, 24, 0, screen_columns, test::menu_attr));
}

// F9 on page 1 and F10 on page 3 stay on their page but go back to its first field, as the cases
// that tab away beforehand show. The window is shared by the pages: F3 pressed on page 3, which
// has no day columns, shows up as SUN on page 2. Choosing New from the menu returns to page 1 and
// keeps the window too.
INSTANTIATE_TEST_SUITE_P(Table, Paging,
                         testing::Values(PagingCase{"F10ToPage2", "{F10}", 2, 5, 16, "MON"},
                                         PagingCase{"F10TwiceToPage3", "{F10}{F10}", 3, 7, 2, ""},
                                         PagingCase{"F10OnPage3RestartsIt", "{F10}{F10}{T12}{F10}", 3, 7, 2, ""},
                                         PagingCase{"F9BackToPage1", "{F10}{T7}{F9}", 1, 3, 8, "MON"},
                                         PagingCase{"F9OnPage1RestartsIt", "{T30}{F9}", 1, 3, 8, "MON"},
                                         PagingCase{"F9FromPage3", "{F10}{F10}{F9}", 2, 5, 16, "MON"},
                                         PagingCase{"WindowKeptOnPage2", "{F3}{F10}", 2, 5, 16, "SUN"},
                                         PagingCase{"WindowFromPage3ShowsOnPage2", "{F10}{F10}{F3}{F9}", 2, 5, 16,
                                                    "SUN"},
                                         PagingCase{"WindowKeptBackOnPage1", "{F10}{F4}{F9}", 1, 3, 8, "TUE"},
                                         PagingCase{"WindowKeptAcrossNew", "{F4}{F10}{ESC}FN", 1, 3, 8, "TUE"}),
                         test::case_name);

TEST(Paging, TypedTextIsDroppedOnF9AndF10) {
    FormRun run;
    // Types into Monday's gasoline and leaves with F9, then into Monday's hotel and leaves with
    // F10. Neither amount was finished with Enter, so both records must stay at zero.
    test::script(run.keys(), "{F10}12{F9}{T25}34{F10}");
    run.run();
    EXPECT_EQ(stored(run.h.program, field::gasoline, 1), "000000");
    EXPECT_EQ(stored(run.h.program, field::hotel, 1), "000000");
    EXPECT_EQ(run.h.program.state.current_page, Page::two);
}

}  // namespace
}  // namespace rovat
