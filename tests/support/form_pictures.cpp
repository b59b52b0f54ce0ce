// The three page images and the printed form, written out as they
// look, so that a test compares the program's embedded copies with the
// form itself and not with the output of the script that made them.
#include "support/form_pictures.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "support/headless_program.h"

namespace rovat::test {

namespace {

// Rows 2 to 24 of the screen, each between its two | edges (80 cells).
constexpr std::string_view page1_picture = R"(
|╔══════════════════════════════════════════════════════════════════════════════╗|
|║ Name:                           Location/Dept:            Week End:   /  /   ║|
|║ Purpose of Trip:                                                             ║|
|╟────────────┬──────────┬──────────┬──────────┬──────────┬──────────┬──────────╢|
|║   Day/Date │     /    │     /    │     /    │     /    │     /    │          ║|
|╟────────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────╢|
|║ Itin: From │          │          │          │          │          │ Weekly   ║|
|║         To │          │          │          │          │          │ Totals   ║|
|╟────────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────╢|
|║ Allow Miles│          │          │          │          │          │          ║|
|║ Rate:      │          │          │          │          │          │          ║|
|╟────────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────╢|
|║ Hotel/Motel│          │          │          │          │          │          ║|
|║ Breakfast  │          │          │          │          │          │          ║|
|║ Lunch      │          │          │          │          │          │          ║|
|║ Dinner     │          │          │          │          │          │          ║|
|║            │          │          │          │          │          │          ║|
|║ Air/Rail/Bs│          │          │          │          │          │          ║|
|║ Cab/Limo   │          │          │          │          │          │          ║|
|║ Rental Car │          │          │          │          │          │          ║|
|║ Park/Tolls │          │          │          │          │          │          ║|
|╚════════════╧══════════╧══════════╧══════════╧══════════╧══════════╧══════════╝|
| ESC-Menu  F1-Help F3-Shift Left F4-Shift Right F10-Next Page                   |
)";

// Laid out like the first page, 23 rows of 80 cells. The outermost | on each side is plain ASCII
// and is stripped by page_image_bytes; the box-drawing │ inside looks similar but belongs to the
// image. Blank cells are part of the image too, so a label edited here must keep its row at 80
// cells by adding or removing blanks.
constexpr std::string_view page2_picture = R"(
|╔════════════╤══════════╤══════════╤══════════╤══════════╤══════════╤══════════╗|
|║            │     /    │     /    │     /    │     /    │     /    │ Wkly Tots║|
|╟────────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────╢|
|║ Gasoline   │          │          │          │          │          │          ║|
|║            │          │          │          │          │          │          ║|
|║ Tele/Comm  │          │          │          │          │          │          ║|
|║            │          │          │          │          │          │          ║|
|║ Bus. Confs.│          │          │          │          │          │          ║|
|║            │          │          │          │          │          │          ║|
|║ Other:  A  │          │          │          │          │          │          ║|
|║         B  │          │          │          │          │          │          ║|
|║         C  │          │          │          │          │          │          ║|
|╟────────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────╢|
|║ Total Exps │          │          │          │          │          │          ║|
|╠════════════╧══════════╧══════════╧══════════╧══════════╧══════════╡          ║|
|║                                     Advances:     Cash:           │          ║|
|║                                               Air Fare:           │          ║|
|║                                                  Other:           │          ║|
|╟                                                                   ├──────────╢|
|╟                                              Balance Due Company  │          ║|
|║                                             Balance Due Employee  │          ║|
|╚═══════════════════════════════════════════════════════════════════╧══════════╝|
| ESC-Menu F1-Help F3-Shift Left F4-Shift Right F9-Prev Page F10-Next Page       |
)";

// Most rows here are only a border and blanks, yet each one holds its place in the 23. If one were
// deleted, the last read in page_image_bytes would find an empty line and throw, so a lost row is
// reported as a bad picture and not as a difference in the bytes.
constexpr std::string_view page3_picture = R"(
|╔══════════════════════════════════════════════════════════════════════════════╗|
|║ Business Conferences:                                                        ║|
|║                                                                              ║|
|║ Date     Place       Names/Companies          Business Purpose      Amount   ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║ Notes:                                                                       ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|║                                                                              ║|
|╚══════════════════════════════════════════════════════════════════════════════╝|
| ESC-Menu F1-Help F9-Prev Page                                                  |
)";

// Each row: its two-digit number, a blank, then its 132 characters.
constexpr std::string_view print_template_picture = R"(
00 ┌─────────────────────────────────┬────────────────────────────────────────────────────────────────────┬───────────────────────────┐
01 │ Name:                           │ Loc/Dept:                                                          │ Week Ending:              │
02 ├─────────────────────────────────┴────────────────────────────────────────────────────────────────────┴───────────────────────────┤
03 │ Purpose of Trip:                                                                                                                 │
04 ╞═════════════════════════════════════════╤══════════╤══════════╤══════════╤══════════╤══════════╤══════════╤══════════╤═══════════╡
05 │ Day/Date                                │  Sun/xx  │  Mon/xx  │  Tue/xx  │  Wed/xx  │  Thu/xx  │  Fri/xx  │  Sat/xx  │           │
06 ├─────────────────────────────────────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────┼───────────┤
07 │                               From      │          │          │          │          │          │          │          │  Weekly   │
08 │  Daily Itinerary                        ├──────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────┤           │
09 │                               To        │          │          │          │          │          │          │          │  Totals   │
10 ╞═════════════════════════════════════════╪══════════╪══════════╪══════════╪══════════╪══════════╪══════════╪══════════╪═══════════╡
11 │  Total Miles:                           │          │          │          │          │          │          │          │           │
12 │                                         ├──────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────┼───────────┤
13 │  Rate:  .xxx /Mile                      │          │          │          │          │          │          │          │           │
14 │                                         │          │          │          │          │          │          │          │           │
15 │  Hotel/Motel                            │          │          │          │          │          │          │          │           │
16 │                                         │          │          │          │          │          │          │          │           │
17 │  Meals:                                 │          │          │          │          │          │          │          │           │
18 │     Breakfast                           │          │          │          │          │          │          │          │           │
19 │     Lunch                               │          │          │          │          │          │          │          │           │
20 │     Dinner                              │          │          │          │          │          │          │          │           │
21 │                                         │          │          │          │          │          │          │          │           │
22 │  Transportation:                        │          │          │          │          │          │          │          │           │
23 │     Air/Rail/Bus                        │          │          │          │          │          │          │          │           │
24 │     Cab/Limo                            │          │          │          │          │          │          │          │           │
25 │     Rental Car                          │          │          │          │          │          │          │          │           │
26 │     Parking/Tolls                       │          │          │          │          │          │          │          │           │
27 │     Gas for Rental Car                  │          │          │          │          │          │          │          │           │
28 │                                         │          │          │          │          │          │          │          │           │
29 │  Telephone/Communications:              │          │          │          │          │          │          │          │           │
30 │                                         │          │          │          │          │          │          │          │           │
31 │  Business Conferences: (see below)      │          │          │          │          │          │          │          │           │
32 │                                         │          │          │          │          │          │          │          │           │
33 │  Other: (see below)                     │          │          │          │          │          │          │          │           │
34 │     A:                                  │          │          │          │          │          │          │          │           │
35 │     B:                                  │          │          │          │          │          │          │          │           │
36 │     C:                                  │          │          │          │          │          │          │          │           │
37 ├─────────────────────────────────────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────┼──────────┼───────────┤
38 │  Total Expenses                         │          │          │          │          │          │          │          │           │
39 ╞═════════════════════════════════════════╧══════════╧══════════╧══════════╧═══╦══════╧══════════╧══════════╧══════════╪═══════════╡
40 │                        BUSINESS CONFERENCES                                  ║     Advances:    Cash                 │           │
41 ├──────────────────────────────────────────────────────────────────────────────╢                  Air Fare             │           │
42 │   Date     Place        Names/Companies       Bus Purpose       Amount       ║                  Other                │           │
43 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║                                       ╞═══════════╡
44 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║                  Balance Due Company  │           │
45 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║                  Balance Due Employee │           │
46 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ╠═══════════════════════════════════════╧═══════════╡
47 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║                                                   │
48 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║                                                   │
49 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║   ____________________________________ __________ │
50 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║   Employee Signature                   Date       │
51 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║                                                   │
52 │ xx/xx/xx   xxxxxxxxxx   xxxxxxxxxxxxxxxxxxxx  xxxxxxxxxxxxxxx  xxxx.xx       ║                                                   │
53 ├──────────────────────────────────────────────────────────────────────────────╢   ____________________________________ __________ │
54 │  Notes:                                                                      ║   Approved by                          Date       │
55 │    xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx          ║                                                   │
56 │    xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx          ║                                                   │
57 │    xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx          ║   ____________________________________            │
58 │    xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx          ║   Title                                           │
59 └──────────────────────────────────────────────────────────────────────────────╨───────────────────────────────────────────────────┘
60 │                                                                              ║                                                   │
)";

// The lines of a picture without the newline that opens it.
std::string_view next_line(std::string_view& rest) {
    // Cuts the first line off rest and moves rest past its newline, so repeated calls walk down
    // the picture. With rest at "\nAB\nCD\n" the calls return "", "AB", "CD" and then "" for as
    // long as they go on. Nothing is copied: the returned view points into the text that rest
    // views, which for the pictures is a literal that lives as long as the program.
    const size_t end = rest.find('\n');
    // Without a newline, end is npos and substr takes everything that is left, so a last line that
    // lacks its newline is still returned whole.
    const std::string_view line = rest.substr(0, end);
    // The npos case needs its own branch: npos + 1 wraps to 0, and substr(0) would leave rest
    // unchanged, so the same last line would come back on each later call.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return line;
}

}  // namespace

// Returns the page as 23 * 80 = 1840 bytes, one per cell, row after row with no separators. The
// cell in screen row s and column c, with c counted from 0, is at (s - 2) * 80 + c, because the
// picture starts at row 2; row 24, the line of key names, starts at 22 * 80 = 1760. A picture that
// breaks the layout throws runtime_error, so a typing slip in it is told apart from a wrong
// embedded copy.
std::string page_image_bytes(int page) {
    // Values other than 1 and 2 select the third picture. Only the view is copied, so next_line
    // can use it up and a later call starts again from the whole picture.
    std::string_view rest = page == 1 ? page1_picture : page == 2 ? page2_picture : page3_picture;
    // The raw string begins with the newline right after its opening parenthesis, so the first
    // line is empty. It is dropped here; otherwise it would be read as row 0 and fail the edge
    // check.
    next_line(rest);
    std::string bytes;
    // The count is fixed by the form and not by the length of the picture, so a picture with too
    // few rows runs into the empty lines that next_line returns at the end, and those throw.
    for (int row = 0; row < 23; ++row) {
        const std::string_view line = next_line(rest);
        // The length test must come first: front() and back() need a non-empty view, and a lone |
        // would pass as both edges and make size() - 2 wrap around below. The edges also keep
        // blanks at the end of a row visible in the source, so blanks lost there would show up in
        // the width check.
        if (line.size() < 2 || line.front() != '|' || line.back() != '|')
            throw std::runtime_error("page picture: row without its | edges");
        // Dropping one byte at each end is enough because the edges are ASCII. The length still
        // counts bytes of the source encoding: in UTF-8 the top border, 80 box characters of three
        // bytes each, is 240 bytes here and must come out of cp437 as 80.
        const std::string cells = cp437(std::string(line.substr(1, line.size() - 2)));
        // The width can be checked only after the conversion, when one byte stands for one cell.
        // It is checked row by row because a row one cell short and another one cell long would
        // still add up to 1840 bytes while shifting everything between them.
        if (cells.size() != 80) throw std::runtime_error("page picture: a row is not 80 cells");
        bytes += cells;
    }
    // Has exactly 1840 bytes whenever it is reached, since each of the 23 rows added 80.
    return bytes;
}

// Works as page_image_bytes does, but for 61 rows of 132 characters, 61 * 132 = 8052 bytes in all.
// Row r starts at r * 132, so row 05 starts at 660 and row 60 at 7920. The rows have no | edges;
// their numbers mark where each begins, and they are checked and removed before the conversion.
std::string print_template_bytes() {
    std::string_view rest = print_template_picture;
    // Again drops the empty line that opens the raw string, so that the next line read is the one
    // numbered 00.
    next_line(rest);
    std::string bytes;
    // Rows 00 to 60 inclusive. Inserting or removing a row means renumbering those below it as
    // well as changing this bound.
    for (int row = 0; row < 61; ++row) {
        const std::string_view line = next_line(rest);
        // Builds the prefix the row must carry, always three characters for this range: row 7
        // gives "07 " and row 12 gives "12 ". The blank at the end is part of what is compared.
        const std::string number = (row < 10 ? "0" : "") + std::to_string(row) + " ";
        // Catches a row that is missing, repeated or swapped, which the width check alone would
        // let through because the rows are equally wide. Past the end of the picture the line is
        // empty, and substr(0, 3) of it is an empty view that matches no number, so a short
        // picture throws here too. The message needs no blank before "out" because number ends in
        // one.
        if (line.substr(0, 3) != number) throw std::runtime_error("print picture: row " + number + "out of order");
        // Starting at 3 is within the line, since the prefix has just matched. The remainder
        // begins with the form's own left border, which is kept.
        const std::string cells = cp437(std::string(line.substr(3)));
        // Counts characters after conversion, as for the pages, and names the row so that the
        // faulty line can be found by its printed number.
        if (cells.size() != 132) throw std::runtime_error("print picture: row " + number + "is not 132 characters");
        bytes += cells;
    }
    // The bytes hold neither row numbers nor newlines, so a caller that wants single lines has to
    // cut them every 132 bytes.
    return bytes;
}

}  // namespace rovat::test
