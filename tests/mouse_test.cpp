// The mouse as a person uses it: clicks on fields, the status line, the
// menu, the file list and the printer dialog, the wheel, and clicks that
// close boxes. Each click does what a key already does, so most cases run
// the whole program twice, once clicking and once with the keys the click
// stands for, and compare what was left on the screen and in the record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "report/totals.h"
#include "screen/clicks.h"
#include "support/form_screen.h"

namespace rovat {
namespace {

using test::FormRun;

// What a run leaves: the last screen with its cursor, the record, the
// bells, and the files rovat.cfg and "saved" (a Save's name in the cases).
struct Seen {
    VideoBuffer video;
    int cursor_row, cursor_col;
    std::string record;
    int bells;
    Page page;
    std::string config, saved;
};

using Script = std::function<void(HeadlessPlatform&)>;

// Four report files, alpha bravo charlie delta, each with its name in the name field.
void write_reports(const test::TempDir& dir) {
    for (const char* name : {"alpha", "bravo", "charlie", "delta"}) {
        ReportRecord record{};
        ReportTotals totals{};
        clear_report(record, totals);
        std::memcpy(record.at(field::employee_name, 0), name, std::strlen(name));
        test::write_file(dir.file(name), std::string(reinterpret_cast<const char*>(record.bytes), report_record_size));
    }
}

// From New on page 1 (or the start-up menu without new_report).
Seen run_form(const Script& script, bool new_report = true, bool reports = false) {
    FormRun run(new_report);
    if (reports) write_reports(run.h.dir);
    script(run.keys());
    run.run();
    const Program& p = run.h.program;
    const std::string saved = run.h.dir.file("saved");
    return Seen{run.last().video,
                run.last().cursor_row,
                run.last().cursor_col,
                std::string(reinterpret_cast<const char*>(p.record.bytes), report_record_size),
                run.h.platform.bells,
                p.state.current_page,
                test::read_file(run.h.dir.file("rovat.cfg")),
                test::file_exists(saved) ? test::read_file(saved) : "(none)"};
}

Script keys(const std::string& text) {
    return [text](HeadlessPlatform& p) { test::script(p, text); };
}
// Keys, one click, keys.
Script keys_click(const std::string& before, int row, int column, const std::string& after = "") {
    return [=](HeadlessPlatform& p) {
        test::script(p, before);
        p.click(row, column);
        test::script(p, after);
    };
}
// Keys, then clicks on the cells, the given milliseconds apart.
Script keys_clicks(const std::string& before, const std::vector<std::pair<int, int>>& cells, int apart = 100) {
    return [=](HeadlessPlatform& p) {
        test::script(p, before);
        for (const auto& [row, column] : cells) p.click(row, column).pause(apart);
    };
}
Script keys_wheel(const std::string& before, MouseAction turn) {
    return [=](HeadlessPlatform& p) {
        test::script(p, before);
        p.mouse(turn, 10, 40);
    };
}

void expect_same(const Seen& clicked, const Seen& keyed) {
    EXPECT_EQ(test::picture(clicked.video), test::picture(keyed.video));
    EXPECT_EQ(clicked.cursor_row, keyed.cursor_row);
    EXPECT_EQ(clicked.cursor_col, keyed.cursor_col);
    EXPECT_EQ(clicked.record, keyed.record);
    EXPECT_EQ(clicked.bells, keyed.bells);
    EXPECT_EQ(clicked.page, keyed.page);
    EXPECT_EQ(clicked.config, keyed.config);
    EXPECT_EQ(clicked.saved, keyed.saved);
}

struct SameAsKeys {
    std::string name;
    Script clicked;
    Script keyed;
    bool new_report = true;
    bool reports = false;
};
void PrintTo(const SameAsKeys& c, std::ostream* os) { *os << c.name; }

class ClickIsLikeKeys : public testing::TestWithParam<SameAsKeys> {};

TEST_P(ClickIsLikeKeys, LeavesTheSameScreenAndFiles) {
    const SameAsKeys& c = GetParam();
    expect_same(run_form(c.clicked, c.new_report, c.reports), run_form(c.keyed, c.new_report, c.reports));
}

// Page 1: name (3, 8), location (3, 49), date (3, 70); the hotel row 14 and
// breakfast row 15 have day j at column 16 + 11 j. The status line of page 1:
// ESC-Menu 1-8, F1-Help 11-17, F3-Shift Left 19-31, F4-Shift Right 33-46,
// F10-Next Page 48-60; of page 2: 1-8, 10-16, 18-30, 32-45, F9-Prev Page
// 47-58, 60-72; of page 3: 1-8, 10-16, F9-Prev Page 18-29.
INSTANTIATE_TEST_SUITE_P(
    Fields, ClickIsLikeKeys,
    testing::Values(
        // A click on another field ends the entry as Enter does, then goes there.
        SameAsKeys{"TypedTextIsStored", keys_click("Ann", 3, 52), keys("Ann{E}")},
        SameAsKeys{"ClickOnTheFieldsLastCell", keys_click("Ann", 3, 58), keys("Ann{E}")},
        SameAsKeys{"AmountIsShownAndTotalled", keys_click("{T26}89.5", 15, 30, "12{E}"), keys("{T26}89.5{E}{T4}12{E}")},
        SameAsKeys{"DateShowsAsAfterEnter", keys_click("{T2}061294", 3, 8), keys("{T2}061294{E}{B}{B}{B}")},
        SameAsKeys{"UntouchedFieldKeepsItsValue", keys_click("Ann{E}{B}", 14, 38), keys("Ann{E}{B}{T27}")},
        SameAsKeys{"FieldOnPageTwo", keys_click("{F10}", 5, 40), keys("{F10}{T2}")},
        // Inside the field being edited: the cursor moves, never past the text typed.
        SameAsKeys{"CursorBackInTheEntry", keys_click("Ann Example", 3, 11, "e{E}"),
                   keys("Ann Example{L}{L}{L}{L}{L}{L}{L}{L}e{E}")},
        SameAsKeys{"CursorNotPastTheText", keys_click("Ann", 3, 20, "a{E}"), keys("Anna{E}")},
        SameAsKeys{"CursorToTheStart", keys_click("Ann", 3, 8, "B{E}"), keys("Ann{L}{L}{L}B{E}")},
        // The wheel is Up and Down.
        SameAsKeys{"WheelDown",
                   [](HeadlessPlatform& p) {
                       test::script(p, "Ann");
                       p.mouse(MouseAction::wheel_down, 10, 10);
                   },
                   keys("Ann{D}")},
        SameAsKeys{"WheelUp",
                   [](HeadlessPlatform& p) {
                       test::script(p, "{T9}");
                       p.mouse(MouseAction::wheel_up, 3, 60);
                   },
                   keys("{T9}{U}")}),
    test::case_name);

INSTANTIATE_TEST_SUITE_P(
    StatusLine, ClickIsLikeKeys,
    testing::Values(SameAsKeys{"EscMenu", keys_click("Ann", 24, 1), keys("Ann{ESC}")},
                    SameAsKeys{"F1HelpLastCell", keys_click("", 24, 17), keys("{F1}")},
                    SameAsKeys{"F3ShiftLeft", keys_click("{T5}", 24, 19), keys("{T5}{F3}")},
                    SameAsKeys{"F4ShiftRight", keys_click("{T5}", 24, 46), keys("{T5}{F4}")},
                    SameAsKeys{"F10NextPage", keys_click("Ann", 24, 52), keys("Ann{F10}")},
                    SameAsKeys{"Page2F1Help", keys_click("{F10}", 24, 10), keys("{F10}{F1}")},
                    SameAsKeys{"Page2F3", keys_click("{F10}{T3}", 24, 30), keys("{F10}{T3}{F3}")},
                    SameAsKeys{"Page2F9PrevPage", keys_click("{F10}", 24, 47), keys("{F10}{F9}")},
                    SameAsKeys{"Page2F10NextPage", keys_click("{F10}", 24, 72), keys("{F10}{F10}")},
                    SameAsKeys{"Page3F9PrevPage", keys_click("{F10}{F10}", 24, 29), keys("{F10}{F10}{F9}")},
                    // Between and after the labels nothing happens.
                    SameAsKeys{"Page1BetweenLabels", keys_click("Ann", 24, 9), keys("Ann")},
                    SameAsKeys{"Page1WhereF9IsOnPage2", keys_click("Ann", 24, 62), keys("Ann")},
                    SameAsKeys{"Page3WhereF3IsOnPage2", keys_click("{F10}{F10}", 24, 40), keys("{F10}{F10}")}),
    test::case_name);

// Menu titles: Files 15-19, Options 22-28, Print 31-35, Quit 38-44, Help
// 66-72 of row 1; a pull-down's items are rows 3 on, columns title + 1 to
// title + 11.
INSTANTIATE_TEST_SUITE_P(
    Menu, ClickIsLikeKeys,
    testing::Values(
        SameAsKeys{"TitleFromAFieldOpensItsPullDown", keys_click("Ann", 1, 33), keys("Ann{ESC}P")},
        SameAsKeys{"HelpTitleLastCell", keys_click("", 1, 72), keys("{ESC}H")},
        SameAsKeys{"AnotherTitleInTheMenu", keys_click("{ESC}{D}", 1, 22), keys("{ESC}O")},
        SameAsKeys{"ItemRunsAsEnter", [](HeadlessPlatform& p) { p.click(1, 66).click(3, 70); }, keys("{ESC}H{E}")},
        SameAsKeys{"OpenNewFromStartUp", [](HeadlessPlatform& p) { p.click(1, 15).click(3, 16); }, keys("FN"), false},
        SameAsKeys{"BlankOfTheBarIsEscape", keys_click("Ann{ESC}", 1, 50), keys("Ann{ESC}{ESC}")},
        SameAsKeys{"PageIsEscapeWithAPullDown", keys_click("{ESC}P", 12, 40), keys("{ESC}P{ESC}")},
        SameAsKeys{"BoxBorderIsEscape", keys_click("{ESC}F", 3, 15), keys("{ESC}F{ESC}")},
        SameAsKeys{"RowBelowTheItemsIsEscape", keys_click("{ESC}Q", 4, 40), keys("{ESC}Q{ESC}")},
        SameAsKeys{"ElsewhereAtStartUpIsEscapeThere", keys_click("", 10, 10, "O"), keys("{ESC}O"), false},
        SameAsKeys{"WheelInAPullDown",
                   [](HeadlessPlatform& p) {
                       test::script(p, "{ESC}F");
                       p.mouse(MouseAction::wheel_down, 4, 20).mouse(MouseAction::wheel_down, 4, 20);
                       p.mouse(MouseAction::wheel_up, 4, 20);
                   },
                   keys("{ESC}F{D}{D}{U}")},
        SameAsKeys{"WheelOnTheBarDoesNothing",
                   [](HeadlessPlatform& p) {
                       test::script(p, "{ESC}");
                       p.mouse(MouseAction::wheel_down, 1, 16);
                   },
                   keys("{ESC}")}),
    test::case_name);

// The open-Old list from the start-up menu: alpha (7, 20), bravo (7, 34),
// charlie (7, 48) and delta (8, 20), 13 cells each.
INSTANTIATE_TEST_SUITE_P(
    FileList, ClickIsLikeKeys,
    testing::Values(
        SameAsKeys{"ClickHighlightsAFile", keys_click("FO", 7, 46), keys("FO{R}"), false, true},
        SameAsKeys{"ClickOnTheNextRow", keys_click("FO", 8, 20), keys("FO{D}"), false, true},
        SameAsKeys{"DoubleClickOpens", keys_clicks("FO", {{7, 40}, {7, 40}}), keys("FO{R}{E}"), false, true},
        SameAsKeys{"DoubleClickOnTheFirstFileOpens", keys_clicks("FO", {{7, 25}, {7, 25}}), keys("FO{E}"), false, true},
        SameAsKeys{"ClicksTooFarApartOnlyHighlight", keys_clicks("FO", {{7, 40}, {7, 40}}, 401), keys("FO{R}"), false,
                   true},
        SameAsKeys{"ClickThenEnter", keys_click("FO", 8, 32, "{E}"), keys("FO{D}{E}"), false, true},
        SameAsKeys{"CellWithoutAFileDoesNothing", keys_click("FO", 8, 40), keys("FO"), false, true},
        SameAsKeys{"OutsideTheListDoesNothing", keys_click("FO", 3, 5), keys("FO"), false, true},
        SameAsKeys{"WheelDown", keys_wheel("FO", MouseAction::wheel_down), keys("FO{D}"), false, true},
        SameAsKeys{"WheelUpAtTheTop", keys_wheel("FO", MouseAction::wheel_up), keys("FO{U}"), false, true}),
    test::case_name);

// The Setup dialog: Epson on row 11, LaserJet on row 12, columns 21 to 53;
// the highlight starts on Epson. The choice lands in rovat.cfg.
INSTANTIATE_TEST_SUITE_P(
    PrinterDialog, ClickIsLikeKeys,
    testing::Values(
        SameAsKeys{"ClickMovesTheHighlightNotTheMark", keys_click("PS", 12, 53), keys("PS{D}"), false},
        SameAsKeys{"DoubleClickChooses", keys_clicks("PS", {{12, 21}, {12, 21}}), keys("PS{D}{E}"), false},
        SameAsKeys{"DoubleClickOnEpsonChoosesIt", keys_clicks("PSSS", {{11, 30}, {11, 30}}), keys("PSSS{E}"), false},
        SameAsKeys{"ClickBackAndDoubleClick", keys_clicks("PS", {{12, 30}, {11, 30}, {11, 30}}), keys("PS{D}{U}{E}"),
                   false},
        SameAsKeys{"ClicksTooFarApartOnlyMove", keys_clicks("PS", {{12, 30}, {12, 30}}, 401), keys("PS{D}"), false},
        SameAsKeys{"OutsideDoesNothing", keys_clicks("PS", {{13, 30}, {11, 20}, {11, 54}}), keys("PS"), false},
        SameAsKeys{"Wheel", keys_wheel("PS", MouseAction::wheel_up), keys("PS{U}"), false}),
    test::case_name);

// A report filled in and saved with the mouse is the report the keys save.
const Script filled_and_saved_by_clicks = [](HeadlessPlatform& p) {
    test::script(p, "Ann");
    p.click(14, 27);
    test::script(p, "89.5");
    p.click(14, 38).click(24, 52);  // F10-Next Page
    p.click(7, 27);
    test::script(p, "12.25");
    p.click(9, 27);
    p.click(1, 17).click(5, 20);  // Files, Save
    test::script(p, "saved{E}");
};

INSTANTIATE_TEST_SUITE_P(Save, ClickIsLikeKeys,
                         testing::Values(SameAsKeys{"FilledAndSavedByClicks", filled_and_saved_by_clicks,
                                                    keys("Ann{E}{T25}89.5{E}{F10}{T6}12.25{E}{T4}{ESC}FSsaved{E}")}),
                         test::case_name);

TEST(Mouse, SavedFileHoldsWhatTheClicksStored) {
    const std::string saved = run_form(filled_and_saved_by_clicks).saved;
    ASSERT_EQ(saved.size(), report_record_size);
    auto at = [&](Slice s, int index) { return saved.substr(s.at(index), s.length); };
    EXPECT_EQ(at(field::employee_name, 0), "Ann" + std::string(22, ' '));
    EXPECT_EQ(at(field::hotel, 2), "008950");
    EXPECT_EQ(at(field::telephone, 2), "001225");
}

// Boxes that wait for a key close on any click, wherever it is.
INSTANTIATE_TEST_SUITE_P(Boxes, ClickIsLikeKeys,
                         testing::Values(SameAsKeys{"FieldHelp", keys_click("{F1}", 2, 2, "Ann"), keys("{F1}{E}Ann")},
                                         SameAsKeys{"MenuHelp", keys_click("{ESC}HH", 24, 79), keys("{ESC}HH{E}")},
                                         SameAsKeys{"NoReportFiles", keys_click("FO", 10, 30), keys("FO{E}"), false},
                                         SameAsKeys{"PrinterAlignmentAndNotReady",
                                                    [](HeadlessPlatform& p) {
                                                        p.printer_fails = true;
                                                        test::script(p, "{ESC}PP");
                                                        p.click(1, 1).pause(500).click(1, 1);
                                                    },
                                                    [](HeadlessPlatform& p) {
                                                        p.printer_fails = true;
                                                        test::script(p, "{ESC}PP{E}{E}");
                                                    }}),
                         test::case_name);

// Presses alone, a drag, other buttons and cells that are nothing change
// nothing and sound no bell.
TEST(Mouse, ClicksOnNothingDoNothing) {
    const Seen keyed = run_form(keys("Ann"));
    const Seen clicked = run_form([](HeadlessPlatform& p) {
        test::script(p, "Ann");
        p.click(5, 0).click(2, 40).click(3, 7).click(3, 38).click(24, 79);
        p.mouse(MouseAction::press, 3, 49).mouse(MouseAction::release, 3, 50);  // a drag
        p.mouse(MouseAction::press, 3, 49);  // held
        p.mouse(MouseAction::other, 3, 49).mouse(MouseAction::other, 3, 49);  // another button
        p.mouse(MouseAction::release, 14, 16);  // released elsewhere
    });
    expect_same(clicked, keyed);
    EXPECT_EQ(clicked.bells, 0);
    EXPECT_EQ(clicked.cursor_row, 3);
    EXPECT_EQ(clicked.cursor_col, 11);
}

// A click on another field stores what was typed in the record, as Enter.
TEST(Mouse, ClickOnAnotherFieldStoresAndEntersIt) {
    FormRun run;
    test::script(run.keys(), "{T26}89.5");
    run.keys().click(3, 8);
    test::script(run.keys(), "Ann");
    run.run();
    const Program& p = run.h.program;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.record.at(field::hotel, 2)), 6), "008950");
    EXPECT_EQ(run.field_text(14, 27, 7), "  89.50");
    EXPECT_EQ(run.last().cursor_row, 3);
    EXPECT_EQ(run.last().cursor_col, 11);
    EXPECT_TRUE(run.h.attributes_are(3, 11, 22, highlight_attribute));  // typed cells show normal
    EXPECT_TRUE(run.h.attributes_are(14, 27, 7, test::normal_attr));
}

struct GestureCase {
    std::string name;
    std::vector<MouseEvent> events;
    std::vector<Gesture> expected;  // one per event
};
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

constexpr MouseEvent at(MouseAction action, int64_t time, int row = 5, int column = 7) {
    return MouseEvent{action, static_cast<uint8_t>(row), static_cast<uint8_t>(column), time};
}
constexpr MouseAction press = MouseAction::press, release = MouseAction::release;
constexpr Gesture none = Gesture::none, click = Gesture::click, twice = Gesture::double_click;

class Clicks : public testing::TestWithParam<GestureCase> {};

TEST_P(Clicks, PairsPressesAndReleases) {
    ClickTracker tracker;
    std::vector<Gesture> seen;
    for (const MouseEvent& e : GetParam().events) seen.push_back(tracker.feed(e));
    EXPECT_EQ(seen, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Clicks,
    testing::Values(
        GestureCase{"PressAndReleaseOnACell", {at(press, 0), at(release, 90)}, {none, click}},
        GestureCase{"ReleasedOnAnotherCell", {at(press, 0), at(release, 10, 5, 8)}, {none, none}},
        GestureCase{"ReleaseWithoutPress", {at(release, 0)}, {none}},
        GestureCase{"TwoWithin400",
                    {at(press, 0), at(release, 10), at(press, 300), at(release, 410)},
                    {none, click, none, twice}},
        GestureCase{
            "TwoAt401", {at(press, 0), at(release, 10), at(press, 300), at(release, 411)}, {none, click, none, click}},
        GestureCase{"SecondOnAnotherCell",
                    {at(press, 0), at(release, 10), at(press, 50, 6, 7), at(release, 60, 6, 7)},
                    {none, click, none, click}},
        GestureCase{"ThirdStartsAfresh",
                    {at(press, 0), at(release, 0), at(press, 50), at(release, 50), at(press, 100), at(release, 100),
                     at(press, 150), at(release, 150)},
                    {none, click, none, twice, none, click, none, twice}},
        GestureCase{
            "DragBetweenBreaksTheDouble",
            {at(press, 0), at(release, 0), at(press, 50), at(release, 60, 9, 9), at(press, 100), at(release, 100)},
            {none, click, none, none, none, click}},
        GestureCase{"OtherButtonsAndWheel",
                    {at(MouseAction::other, 0), at(MouseAction::wheel_up, 1), at(MouseAction::wheel_down, 2)},
                    {none, Gesture::wheel_up, Gesture::wheel_down}}),
    test::case_name);

}  // namespace
}  // namespace rovat
