// The printed page: the byte stream of both printers, every value in its
// cells, the form against its golden copy, and the Print command's files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "menus/print_commands.h"
#include "support/form_pictures.h"
#include "support/form_screen.h"
#include "support/print_fixture.h"

namespace rovat {
namespace {

using test::read_file;
using test::write_file;

// Takes the length from the caller, so zero bytes and other control bytes stay in the string
// instead of ending it.
std::string as_string(const uint8_t* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

std::string golden_template() { return test::print_template_bytes(); }
// The golden copy has no line ends: row r starts at byte r * 132, so row 2 is bytes 264 to 395.
std::string golden_row(int row) { return golden_template().substr(row * 132, 132); }

std::string stream_of(const Program& program) {
    // The buffer has 64 bytes to spare beyond the declared capacity; only the n bytes the builder
    // reports go into the result.
    std::vector<uint8_t> out(print_stream_capacity + 64);
    size_t n = build_print_stream(printed_report(program), out.data(), out.size());
    return as_string(out.data(), n);
}

// Takes expected bytes off the front of the stream.
bool take(std::string& stream, const std::string& expected, const char* what) {
    // A stream shorter than the expected bytes compares unequal as well. On a mismatch nothing is
    // erased, so the caller has to stop parsing or every later check would start at the wrong
    // byte.
    if (stream.compare(0, expected.size(), expected) != 0) {
        ADD_FAILURE() << what << " not where expected";
        return false;
    }
    stream.erase(0, expected.size());
    return true;
}
// The printers' control sequences, byte for byte.
// LaserJet: reset, Letter, portrait, 6/48 inch per line, 72 lines of text, PC-8.
const std::string laserjet_start =
    "\x1B"
    "E"
    "\x1B&l2A"
    "\x1B&l0O"
    "\x1B&l6.00C"
    "\x1B&l72F"
    "\x1B(10U";
// The font sequences stand apart from the start sequence because the title lies between them:
// title font, title, CR LF, body font, then the lines.
const std::string title_font = "\x1B(s0p10h12v0s3b3T";  // 10 cpi, 12 point, upright, bold, Courier
const std::string body_font = "\x1B(s0p16.67h8.5v0s0b0T";  // 16.67 cpi, 8.5 point, medium, Line Printer
// Written as two literals because a \x escape swallows every hex digit after it, and E is one.
const std::string laserjet_end =
    "\x1B"
    "E";
const std::string condensed_on = "\x1B\x0F";  // Epson: ESC SI
const std::string epson_end = "\x0C\x1B@";  // form feed, initialise

// When parsing stops early, lines holds just the rows read so far, so a test has to check its size
// before it indexes a row.
struct Page {
    std::string title;  // without its CR LF
    std::vector<std::string> lines;  // 132 characters each
};

// Checks the whole structure of one printer's stream and returns its parts.
Page parse_stream(std::string stream, bool laserjet) {
    // The stream is a copy of the caller's and is eaten from the front: each step removes what it
    // has checked, so the next one always looks at position 0.
    Page page;
    // The LaserJet title is 30 name + 28 blanks + 21 text + 1 blank = 80; the Epson title is 30 +
    // 26 + 21 = 77.
    const size_t title_length = laserjet ? 80 : 77;
    const int line_count = laserjet ? 70 : 60;
    if (!take(stream, "\r\n", "opening CR LF")) return page;
    // The && stops at the first sequence that is missing, so one fault gives one failure and the
    // font is not looked for at a wrong position.
    if (laserjet && !(take(stream, laserjet_start, "LaserJet start") && take(stream, title_font, "title font")))
        return page;
    page.title = stream.substr(0, title_length);
    stream.erase(0, title_length);
    if (!take(stream, "\r\n", "title CR LF")) return page;
    if (!take(stream, laserjet ? body_font : condensed_on, "body sequence")) return page;
    for (int i = 0; i < line_count; ++i) {
        // 132 characters plus two line-end bytes make 134. The size test has to come first, since
        // compare throws when its start lies past the end of the string. Print lines end LF CR,
        // the reverse of the title's CR LF.
        if (stream.size() < 134 || stream.compare(132, 2, "\n\r") != 0) {
            ADD_FAILURE() << "print line " << i << " does not end LF CR";
            return page;
        }
        page.lines.push_back(stream.substr(0, 132));
        stream.erase(0, 134);
    }
    // The result can be ignored: there is nothing left to parse, and the next check reports any
    // bytes that remain.
    take(stream, laserjet ? laserjet_end : epson_end, "end sequence");
    EXPECT_TRUE(stream.empty()) << stream.size() << " bytes after the end sequence";
    return page;
}

void clear_for_print(Program& program) { clear_report(program.record, program.totals); }

// Blanks the whole slot before copying, so a value shorter than its field leaves nothing of an
// earlier one behind.
void put(ReportRecord& record, Slice s, int index, const std::string& value) {
    // A failed assertion returns from this helper alone: the slot stays unchanged, the test is
    // marked failed, and the calling code goes on.
    ASSERT_LE(value.size(), s.length);
    std::memset(record.at(s, index), ' ', s.length);
    std::memcpy(record.at(s, index), value.data(), value.size());
}
void put(ReportTotals& totals, Slice s, int index, const std::string& value) {
    // Totals get no padding, so the caller spells out each digit, leading zeros included.
    ASSERT_EQ(value.size(), s.length);
    std::memcpy(totals.at(s, index), value.data(), value.size());
}

class PrintStream : public test::ScratchProgram {};

// Compares the built-in template row by row, so a difference names its row. The other tests lean
// on the golden copy for the spacer row.
TEST_F(PrintStream, TemplateMatchesGoldenCopy) {
    std::string golden = golden_template();
    // 61 rows are the 60 of the Epson page, 0 to 59, plus row 60, the LaserJet's spacer. The size
    // is settled first because substr throws when a row starts past the end.
    ASSERT_EQ(golden.size(), 61u * 132u);
    for (int row = 0; row < 61; ++row)
        EXPECT_EQ(as_string(print_template_row(row), 132), golden.substr(row * 132, 132)) << "row " << row;
}

// Parses an Epson page as the reference, then requires each printer type to give either that same
// page or the LaserJet arrangement of its rows.
TEST_F(PrintStream, StructureForEachPrinterType) {
    // The template rows of the LaserJet's 70 lines: a blank ruled row (16)
    // after rows 16, 20, 27, 29, 31, 33 and 36, three spacers (60) before the last.
    const std::vector<int> laserjet_rows = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 16,
                                            17, 18, 19, 20, 16, 21, 22, 23, 24, 25, 26, 27, 16, 28, 29, 16, 30, 31,
                                            16, 32, 33, 16, 34, 35, 36, 16, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                            47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60, 60, 60, 59};
    // 60 template rows + 7 repeats of row 16 + 3 spacers = 70.
    ASSERT_EQ(laserjet_rows.size(), 70u);

    Program& program = start();
    clear_for_print(program);
    // Exactly 30 bytes are copied, trailing blanks included and without a terminator, so the name
    // is read back below with an explicit length.
    std::memcpy(program.report_name, "Expense Office, Building 7    ", 30);
    const std::string name(reinterpret_cast<char*>(program.report_name), 30);
    program.config.printer_type = 'd';
    const Page epson = parse_stream(stream_of(program), false);
    ASSERT_EQ(epson.lines.size(), 60u);
    EXPECT_EQ(epson.title, name + std::string(26, ' ') + "WEEKLY EXPENSE REPORT");

    struct Case {
        uint8_t printer_type;
        bool laserjet;
    };
    // Just the lower-case l selects the LaserJet. Zero, the capital L and an unknown letter have
    // to give the very page that d gives.
    for (Case c : {Case{'l', true}, Case{'d', false}, Case{0, false}, Case{'L', false}, Case{'x', false}}) {
        SCOPED_TRACE(testing::Message() << "printer_type " << int(c.printer_type));
        program.config.printer_type = c.printer_type;
        const Page page = parse_stream(stream_of(program), c.laserjet);
        if (!c.laserjet) {
            EXPECT_EQ(page.title, epson.title);
            EXPECT_EQ(page.lines, epson.lines);
            continue;
        }
        EXPECT_EQ(page.title, name + std::string(28, ' ') + "WEEKLY EXPENSE REPORT ");
        ASSERT_EQ(page.lines.size(), 70u);
        for (size_t i = 0; i < 70; ++i) {
            const int row = laserjet_rows[i];
            EXPECT_EQ(page.lines[i], row == 60 ? golden_row(60) : epson.lines[row]) << "LaserJet line " << i;
        }
    }
}

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count.
std::string pad(std::string text, size_t width) { return text.append(width - text.size(), ' '); }

// Day columns start 11 apart.
int day_column(int first, int d) { return first + 11 * d; }

// Rows and columns count from 0 on the Epson page. The text may take in the blanks or the ruling
// next to a value, which catches a value that is shifted or too wide.
struct Expect {
    int row, column;
    std::string text;
};

// Needs a page with all its rows: the callers assert 60 lines first, as the row index itself is
// not checked here.
void check_cells(const Page& page, const std::vector<Expect>& expected) {
    for (const Expect& e : expected)
        EXPECT_EQ(page.lines[e.row].substr(e.column, e.text.size()), e.text)
            << "row " << e.row << ", column " << e.column;
}

// Page rows of the 14 expense lines, in the order of field::expense_lines and total::line_totals,
// so one index k serves all three. The skipped numbers are rows without expense amounts.
constexpr int expense_rows[14] = {15, 18, 19, 20, 23, 24, 25, 26, 27, 29, 31, 34, 35, 36};

// On a cleared report the punctuation of each picture stays: dates keep their slashes, and zero
// amounts keep the point and two cents digits while their leading zeros turn blank.
TEST_F(PrintStream, ClearedReportPrintsBlankPictures) {
    Program& program = start();
    clear_for_print(program);
    const Page page = parse_stream(stream_of(program), false);
    ASSERT_EQ(page.lines.size(), 60u);
    std::vector<Expect> expected = {{1, 8, std::string(25, ' ')}, {1, 46, std::string(10, ' ')},
                                    {1, 118, "  /  /  "},         {3, 25, std::string(40, ' ')},
                                    {11, 125, "     "},           {13, 8, "  .000 /Mile"},
                                    {13, 122, "     .00 "},       {38, 122, "     .00"},
                                    {40, 111, "    .00"},         {42, 111, "    .00 \xB3"},
                                    {42, 122, "     .00"},        {44, 122, "     .00"},
                                    {45, 122, "     .00"}};
    for (int d = 0; d < 7; ++d) {
        const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        expected.push_back({5, day_column(45, d), std::string(names[d]) + "/00"});
        expected.push_back({7, day_column(44, d), std::string(8, ' ')});
        // Zero miles print as an entirely blank cell, unlike zero amounts, which show .00.
        expected.push_back({11, day_column(47, d), "     "});
        // One cell wider than an expense amount: the last place is for the minus sign, blank here.
        expected.push_back({13, day_column(45, d), "    .00 "});
        for (int row : expense_rows) expected.push_back({row, day_column(45, d), "    .00"});
        expected.push_back({38, day_column(44, d), "     .00"});
    }
    for (int row : expense_rows) expected.push_back({row, 122, "     .00"});
    // Each conference row is checked as one string from column 2: date, place from column 13,
    // names from 26, purpose from 48, then the amount, with the gaps between them included.
    for (int i = 0; i < 10; ++i) {
        expected.push_back({43 + i, 2,
                            "  /  /     " + std::string(10, ' ') + "   " + std::string(20, ' ') + "  " +
                                std::string(15, ' ') + "      .00"});
    }
    for (int k = 0; k < 4; ++k) expected.push_back({55 + k, 5, std::string(65, ' ')});
    check_cells(page, expected);
    // No placeholder survives anywhere.
    for (int row = 0; row < 60; ++row)
        EXPECT_EQ(page.lines[row].find("xx"), std::string::npos) << "placeholder left in row " << row;
}

// Every slot holds a value of its own, so a value in the wrong place shows.
void fill_fixture(Program& program) {
    // Slots not set below, such as the mileage amounts, keep their cleared values.
    clear_for_print(program);
    ReportRecord& r = program.record;
    ReportTotals& t = program.totals;
    put(r, field::employee_name, 0, "Jane Q. Public-Example Co");
    put(r, field::location, 0, "Sales/East");
    put(r, field::week_ending_date, 0, "063092");
    // Exactly 40 characters, the full width of the field, so a cell cut short by one would show.
    put(r, field::trip_purpose, 0, "Customer visits in the northern region..");
    const char* days[] = {"28", "29", "30", "01", "02", "03", "04"};
    for (int d = 0; d < 7; ++d) {
        put(r, field::day_of_month, d, days[d]);
        put(r, field::itinerary_from, d, "From" + std::to_string(d) + "abc");
        put(r, field::itinerary_to, d, "To" + std::to_string(d) + "xyzuv");
        // Wednesday gets zero miles so that the filled page covers the blank cell too; the other
        // days get 120 to 126.
        put(r, field::allowable_miles, d, d == 3 ? "00000" : "0012" + std::to_string(d));
        // Six digits, the last two being cents: line k = 0 on day 2 is 100252 and prints as
        // 1002.52.
        for (int k = 0; k < 14; ++k)
            put(r, field::expense_lines[k], d,
                std::to_string(10 + k) + "0" + std::to_string(d) + "5" + std::to_string(d));
        // Eight digits, of which the first is not printed: day 3 is 01003239 and prints as
        // 10032.39.
        put(t, total::daily_totals, d, "0100" + std::to_string(d) + "2" + std::to_string(d) + "9");
    }
    put(r, field::mileage_rate, 0, "255");
    // Deliberately not the sum of the days, which is 738: the page has to show the stored total,
    // not one worked out while printing.
    put(t, total::total_miles, 0, "00606");
    for (int k = 0; k < 14; ++k) put(t, total::line_totals, k, "0012" + std::to_string(10 + k) + "45");
    put(t, total::total_expenses, 0, "12345678");  // 100000.00 or more: the top digit is not printed
    put(r, field::advance_cash, 0, "010000");
    put(r, field::advance_air_fare, 0, "002550");
    put(r, field::advance_other, 0, "000005");
    // 100.00 + 25.50 + 0.05 = 125.55, with the cents in the last two digits.
    put(t, total::total_advances, 0, "00012555");
    put(t, total::balance_due_company, 0, "00000000");
    put(t, total::balance_due_employee, 0, "00009990");
    for (int i = 0; i < 10; ++i) {
        // The first row has month 00, which prints as two blanks before the slash; row 3 is 121392
        // and prints as 12/13/92.
        put(r, field::conference_date, i, i == 0 ? "001592" : "12" + std::to_string(10 + i) + "92");
        put(r, field::conference_place, i, "Place " + std::to_string(i));
        put(r, field::conference_names, i, "Names of row " + std::to_string(i) + " & co");
        put(r, field::conference_purpose, i, "Purpose " + std::to_string(i));
        // Row 3 holds 003125 and prints as 31.25; row 0 holds 000125 and prints as 1.25, its
        // leading zeros blank.
        put(r, field::conference_amount, i, "00" + std::to_string(i) + "125");
    }
    // 11 + 50 + 3 = 64 characters, one less than the field, so the last cell has to print as the
    // padding blank.
    for (int k = 0; k < 4; ++k)
        put(r, field::notes, k, "Note line " + std::to_string(k) + std::string(50, '-') + "end");
}

// Most expected texts begin a cell before the value or run a cell past it, so a value that spills
// over into its margin or ruling fails.
TEST_F(PrintStream, FilledReportPrintsEveryValueInItsCells) {
    Program& program = start();
    fill_fixture(program);
    const Page page = parse_stream(stream_of(program), false);
    ASSERT_EQ(page.lines.size(), 60u);
    std::vector<Expect> expected = {
        {1, 7, " Jane Q. Public-Example Co \xB3"},
        {1, 45, " Sales/East "},
        {1, 117, "  6/30/92 "},
        {3, 24, " Customer visits in the northern region.. "},
        {11, 124, "   606 "},
        {13, 8, "  .255 /Mile"},
        {38, 121, " 23456.78 "},
        {40, 110, "  100.00 \xB3"},
        {41, 111, "  25.50"},
        {42, 111, "    .05"},
        {42, 122, "  125.55"},
        {44, 122, "     .00"},
        {45, 122, "   99.90"},
    };
    for (int d = 0; d < 7; ++d) {
        const std::string n = std::to_string(d);
        const char* days[] = {"28", "29", "30", "01", "02", "03", "04"};
        expected.push_back({5, day_column(48, d), std::string("/") + days[d] + "  "});
        expected.push_back({7, day_column(43, d), " From" + n + "abc "});
        expected.push_back({9, day_column(43, d), " To" + n + "xyzuv "});
        // Six cells from column 46: all blank for Wednesday's zero, otherwise three blanks and the
        // miles, such as 120 for Sunday.
        expected.push_back({11, day_column(46, d), d == 3 ? "      " : "   12" + n});
        for (int k = 0; k < 14; ++k)
            expected.push_back(
                {expense_rows[k], day_column(44, d), " " + std::to_string(10 + k) + "0" + n + "." + "5" + n + " "});
        expected.push_back({38, day_column(44, d), "100" + n + "2." + n + "9"});
    }
    for (int k = 0; k < 14; ++k)
        expected.push_back({expense_rows[k], 121, "  12" + std::to_string(10 + k) + ".45 \xB3"});
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        const std::string date = i == 0 ? "  /15/92" : "12/" + std::to_string(10 + i) + "/92";
        expected.push_back({43 + i, 1,
                            " " + date + "   " + pad("Place " + n, 10) + "   " +
                                pad("Names of row " + n + " & co", 20) + "  " + pad("Purpose " + n, 15) + "  " +
                                (i == 0 ? "   " : "  " + n) + "1.25 "});
    }
    for (int k = 0; k < 4; ++k)
        expected.push_back({55 + k, 4, " Note line " + std::to_string(k) + std::string(50, '-') + "end  "});
    check_cells(page, expected);
}

// Prints four times from the same program, so a minus sign or digit left in a row by the previous
// print would show in the next one.
TEST_F(PrintStream, SignedMileageFormsAndFreshRowsOnEveryPrint) {
    Program& program = start();
    clear_for_print(program);
    struct Case {
        std::string day_amount, week_total, day_text, week_text;
    };
    // The week's sign is read from the first printed digit, the second of the eight.
    const Case cases[] = {
        {"999500", "99999500", "   5.00-", "    5.00-"},
        {"003060", "00003060", "  30.60 ", "   30.60 "},
        {"950000", "09999500", " 500.00-", "    5.00-"},
        {"000000", "90012345", "    .00 ", "  123.45 "},
    };
    // Negative amounts are stored as ten's complement: 999500 stands for 999500 - 1000000 = -500
    // cents, printed 5.00-. The week drops its top digit first, so 09999500 is read as 9999500,
    // which is 5.00-, while 90012345 is read as 0012345, which is 123.45.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day_amount + " / " + c.week_total);
        for (int d = 0; d < 7; ++d) put(program.totals, total::mileage_amount, d, c.day_amount);
        put(program.totals, total::mileage_total, 0, c.week_total);
        const Page page = parse_stream(stream_of(program), false);
        ASSERT_EQ(page.lines.size(), 60u);
        for (int d = 0; d < 7; ++d) {
            // Nine characters: the amount, its sign place, and the ruling right behind it, which
            // has to stay where it is.
            EXPECT_EQ(page.lines[13].substr(day_column(45, d), 9), c.day_text + "\xB3") << "day " << d;
        }
        EXPECT_EQ(page.lines[13].substr(122, 10), c.week_text + "\xB3");
    }
}

std::string printed(const HeadlessPlatform& platform) {
    return as_string(platform.printed.data(), platform.printed.size());
}

// The whole program from New: a typed entry and its totals on the printed
// page, the alignment prompt, and Setup through the menu keys.
TEST(PrintFromMenu, TypedValuesAndTotalsReachThePage) {
    // All keys are queued first and run.run() then plays them; the frames are looked up afterwards
    // by the numbers noted while queuing.
    test::FormRun run;
    // The file has 100 bytes, of which the title takes the first 30.
    test::write_file(run.h.dir.file("rovat.nam"), "Field Office 12" + std::string(85, ' '));
    test::script(run.keys(), "Jane Doe{E}{T24}89.5{E}{ESC}P");
    // The number is noted before the second P is queued, so the prompt which that key brings up is
    // one frame further on.
    const size_t alignment = run.mark() + 1;
    test::script(run.keys(), "P");
    run.keys().key('q');  // any key starts the output
    const size_t back = run.mark();
    test::script(run.keys(), "{F10}");
    run.run();
    EXPECT_EQ(run.text(run.frame(alignment), 19, 24, 35), "Check printer for alignment, press ");
    EXPECT_EQ(run.text(run.frame(alignment), 20, 24, 35), "ENTER when ready.                  ");
    EXPECT_EQ(run.h.platform.print_jobs, 1);
    // Back in the field after the hotel, with the page as before the menu.
    EXPECT_EQ(run.text(run.frame(back), 14, 16, 7), "  89.50");
    const Page page = parse_stream(printed(run.h.platform), false);
    ASSERT_EQ(page.lines.size(), 60u);
    EXPECT_EQ(page.title.substr(0, 30), pad("Field Office 12", 30));
    // The one amount, typed in Monday's first expense line, shows up in its cell, the line total,
    // the day's total, the grand total and the balance due to the employee, as there are no
    // advances. The last entry is the end of Sun/00, since no date was typed.
    check_cells(page, {{1, 8, pad("Jane Doe", 25)},
                       {15, 56, "  89.50"},
                       {15, 122, "   89.50"},
                       {38, 55, "   89.50"},
                       {38, 122, "   89.50"},
                       {45, 122, "   89.50"},
                       {5, 47, "n/00"}});
}

TEST(PrintFromMenu, SetupThroughTheMenuThenPrintOnTheLaserJet) {
    test::FormRun run;
    // Print title with the arrows, Setup, LaserJet; then Print by its letters.
    test::script(run.keys(), "{ESC}{R}{R}{E}{D}{E}{D}{E}{ESC}PPx{F10}");
    run.run();
    const std::string config = test::read_file(run.h.dir.file("rovat.cfg"));
    // The seven values given are followed by 18 zero bytes, as an array's remaining elements are
    // zeroed. The seventh is the printer type chosen in Setup.
    const uint8_t expected[25] = {'Y', 0x1E, 0x2F, 0x20, 0x4F, 0x5F, 'l'};
    EXPECT_EQ(config, as_string(expected, sizeof expected));
    EXPECT_EQ(run.h.platform.print_jobs, 1);
    const Page page = parse_stream(printed(run.h.platform), true);
    EXPECT_EQ(page.lines.size(), 70u);
    // This run has no rovat.nam, so the name part of the title is blank.
    EXPECT_EQ(page.title.substr(0, 30), std::string(30, ' '));
}

// A printed value (a report field, the report name) cannot send the printer
// commands, break its line or feed pages: every byte below 0x20 and 0x7F goes
// out as a blank. Code page 437 characters from 0x80 print as they are, and
// the program's own sequences stay.
TEST_F(PrintStream, ControlBytesInValuesPrintAsBlanks) {
    Program& program = start();
    std::string controls;
    for (int b = 0; b < 0x20; ++b) controls += char(b);
    controls += '\x7F';
    // Every third byte is a code page 437 character and the others are control bytes, or blanks
    // when blanked is set: i = 0 and 1 give 0x00 and 0x01, i = 2 gives 0x82. Both variants put the
    // same high characters in the same places.
    auto fill = [&](uint8_t* bytes, size_t count, bool blanked) {
        for (size_t i = 0; i < count; ++i) {
            const char control = blanked ? ' ' : controls[i % controls.size()];
            bytes[i] = static_cast<uint8_t>(i % 3 == 2 ? char(0x80 + i % 128) : control);
        }
    };
    for (const char type : {'d', 'l'}) {
        SCOPED_TRACE(type);
        program.config.printer_type = static_cast<uint8_t>(type);
        fill(program.record.bytes, report_record_size, true);
        fill(program.report_name, sizeof program.report_name, true);
        // The reference print has blanks exactly where the second print has control bytes, so
        // equal streams show that each of those bytes was replaced by one blank and nothing moved.
        const std::string blanked = stream_of(program);
        fill(program.record.bytes, report_record_size, false);
        fill(program.report_name, sizeof program.report_name, false);
        const std::string hostile = stream_of(program);
        EXPECT_EQ(hostile, blanked);
        const Page page = parse_stream(hostile, type == 'l');
        ASSERT_FALSE(page.lines.empty());
        // What the blanked values hold, code page 437 characters included.
        std::string value(30, ' ');
        // The pattern starts again at i = 0, which fits both places checked below: the employee
        // name opens the record, and the report name has its own buffer.
        fill(reinterpret_cast<uint8_t*>(value.data()), value.size(), true);
        EXPECT_EQ(page.lines[1].substr(8, 25), value.substr(0, 25));
        EXPECT_EQ(page.title.substr(0, 30), value);
        // The text follows the 30-byte name and its gap: 30 + 28 = 58 on the LaserJet, 30 + 26 =
        // 56 on the Epson.
        EXPECT_EQ(page.title.substr(type == 'l' ? 58 : 56, 21), "WEEKLY EXPENSE REPORT");
    }
}

class PrintCommand : public test::ScratchProgram {};

TEST_F(PrintCommand, TitleNameFromStartupDirectoryAndWorkingDirectoryKept) {
    struct Case {
        const char* name_file;  // nullptr: no rovat.nam
        std::string title_name;
    };
    const Case cases[] = {
        {nullptr, std::string(30, ' ')},
        {"Regional Sales Office North 42 and more text after thirty", "Regional Sales Office North 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name_file ? c.name_file : "no rovat.nam");
        // The previous round ended in the other directory, so each case first returns to the
        // startup directory and removes the old name file.
        std::filesystem::current_path(startup);
        std::filesystem::remove(startup / "rovat.nam");
        if (c.name_file) write_file(startup / "rovat.nam", c.name_file);
        // The script and its read position are reset together; otherwise the new key would lie
        // before the position and never be read.
        platform.script.clear();
        platform.next_key = 0;
        Program& program = start();
        clear_for_print(program);
        // Changed after start(), so the startup and current directories differ while printing: the
        // name has to come from the first and the output has to go to the second.
        const auto other = change_to_other_directory();
        platform.text("x");  // any key closes the alignment prompt
        platform.printer_setting = "";  // rovat.prn in the current directory
        print_report(program);
        EXPECT_EQ(platform.next_key, 1u);
        EXPECT_EQ(platform.print_jobs, 1);
        const Page page = parse_stream(printed(platform), false);
        EXPECT_EQ(page.title.substr(0, 30), c.title_name);
        EXPECT_EQ(std::filesystem::current_path(), other);
        // Printing neither creates a name file nor removes one.
        EXPECT_EQ(std::filesystem::exists(startup / "rovat.nam"), c.name_file != nullptr);
        EXPECT_FALSE(std::filesystem::exists(other / "rovat.nam"));
        EXPECT_EQ(read_file(other / "rovat.prn"), printed(platform));
        EXPECT_FALSE(std::filesystem::exists(startup / "rovat.prn"));
        // The counter runs on across the loop, and each case expects exactly one job.
        platform.print_jobs = 0;
    }
}

TEST_F(PrintCommand, PortFailureShowsMessageAndWaitsForAnyKey) {
    Program& program = start();
    clear_for_print(program);
    // On Linux this device can be opened, but every write to it fails for lack of space, so the
    // failure comes from the write.
    platform.printer_setting = "/dev/full";
    // The first key closes the alignment prompt, the second the error message.
    platform.text("xy");
    std::optional<test::Frame> message;
    platform.before_key = [&](size_t keys_read) {
        // With one key read, the program is waiting for the second, so the screen holds the
        // message at this moment; after print_report it may be gone.
        if (keys_read == 1) message = test::frame_of(program.screen);
    };
    print_report(program);
    EXPECT_EQ(platform.next_key, 2u);
    EXPECT_EQ(platform.bells, 1);
    ASSERT_TRUE(message);
    EXPECT_TRUE(test::message_shown(*message, "Printer Not Ready--Press ENTER", 0x70));  // a created rovat.cfg's

    // A port that works: no bell, no message, no second key.
    platform.printer_setting = "out.prn";
    platform.script.clear();
    platform.next_key = 0;
    platform.text("x");
    platform.before_key = nullptr;
    print_report(program);
    // The counter was not reset, so still 1 means that the second print rang no bell.
    EXPECT_EQ(platform.bells, 1);
    // Opening CR LF, 77 title characters with their CR LF, the condensed sequence, 60 lines of 134
    // bytes and the end sequence: 8126 bytes.
    EXPECT_EQ(read_file("out.prn").size(), 2u + 79 + 2 + 60 * 134 + 3);
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

// Directory, then Print and Save through the menu keys: the printout and the
// report go to the chosen directory, rovat.cfg stays where rovat started.
TEST(PrintFromMenu, AfterDirectoryTheWorkingDirectoryStaysCurrent) {
    test::FormRun run;
    const std::string sub = run.h.dir.file("sub");
    // The directory has to exist before the keys are played, as the Directory command is given its
    // name.
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    run.h.platform.printer_setting = "";  // rovat.prn in the current directory
    test::script(run.keys(), "{ESC}FDsub{E}{R}{R}Px{ESC}FSAFTER{E}{ESC}{F10}");
    run.run();
    EXPECT_EQ(run.h.platform.print_jobs, 1);
    EXPECT_TRUE(test::file_exists(sub + "/rovat.prn"));
    EXPECT_FALSE(test::file_exists(run.h.dir.file("rovat.prn")));
    EXPECT_EQ(test::read_file(sub + "/AFTER").size(), 1681u);
    EXPECT_FALSE(test::file_exists(sub + "/rovat.cfg"));
    EXPECT_TRUE(test::file_exists(run.h.dir.file("rovat.cfg")));
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

// Print from the start-up menu, before any New or Open: the record still
// holds bytes of value 0, which the screen shows as blanks. A printer drops
// them, which would pull the rest of each line out of its ruled columns, so
// they print as blanks too and every line keeps its 132 columns.
TEST(PrintFromMenu, BeforeAnyReportTheValueCellsPrintBlank) {
    test::FormRun run(false);
    test::script(run.keys(), "PPx");
    run.run();
    ASSERT_EQ(run.h.platform.print_jobs, 1);
    const std::string stream = printed(run.h.platform);
    // Searches the whole stream, title included, not just the cells checked below.
    EXPECT_EQ(stream.find('\0'), std::string::npos);
    const Page page = parse_stream(stream, false);
    ASSERT_EQ(page.lines.size(), 60u);
    // Bytes of value 0 are not the digit 0: the amounts show a bare point without the .00 of a
    // cleared report, and the day shows Sun/ without 00.
    check_cells(page, {{1, 7, " " + std::string(25, ' ') + " \xB3"},
                       {1, 118, "  /  /  "},
                       {5, 45, "Sun/   "},
                       {13, 10, ".    /Mile"},
                       {15, 45, "    .  "},
                       {38, 122, "     .  "}});
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

// A print queue shows the job under the report's file name: the whole name
// that was opened (longer than the 25 characters Save shows), the name last
// saved, in the file system's spelling, and none for a report never named.
TEST(PrintFromMenu, TheJobIsTitledWithTheReportsFileName) {
    // Begins with a hyphen, like a command option, and contains blanks and a comma; the job title
    // has to match it character for character.
    const std::string long_name = "-t trip to Springfield, week of June 30";
    struct Case {
        const char* name;
        std::string keys;
        std::string title;
    };
    // Byte 0x81 is the code page 437 character for ü, so the typed name has to come back in the
    // file system's spelling. The last two cases tell a new name, which replaces the opened one,
    // from saving under the offered name, which keeps the long one whole.
    const Case cases[] = {
        {"never named", "{ESC}PPx", ""},
        {"saved under a typed name", "{ESC}FSM\x81ller{E}{R}{R}Px", "Müller"},
        {"opened", "{ESC}FO{E}{ESC}PPx", long_name},
        {"opened, then saved under another name", "{ESC}FO{E}{ESC}FSweek 27{E}{R}{R}Px", "week 27"},
        {"opened, then saved under its own name", "{ESC}FO{E}{ESC}FS{E}{R}{R}Px", long_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FormRun run;
        // Written for every case, even those that never open it, so the title cannot come from a
        // file that merely lies in the directory.
        test::write_file(run.h.dir.file(long_name), std::string(1681, ' '));
        test::script(run.keys(), c.keys);
        run.run();
        ASSERT_EQ(run.h.platform.print_jobs, 1);
        EXPECT_EQ(run.h.platform.printed_title, c.title);
    }
}

}  // namespace
}  // namespace rovat
