// Mouse reports as terminals send them, in both formats, and where they land
// on the 80 x 25 screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal_keys.h"
#include "platform/terminal_mouse.h"

namespace rovat::term {
namespace {

// One row for parse_mouse_report. A positive taken is how many bytes the report used, 0 means the
// bytes may still become a report, and -1 means they cannot. Rows with 0 or -1 leave out the
// action and position, which are then not compared.
struct ReportCase {
    std::string name;
    std::string bytes;
    int taken;  // what parse_mouse_report returns
    MouseAction action = MouseAction::other;
    // Both count from 0, while the terminal counts from 1, so the top left cell arrives as 1;1 and
    // is expected as 0, 0.
    int line = 0, column = 0;
};
// Also supplies the test's name through PrintToStringParamName, so a row's name must be letters,
// digits or underscores and unique within its table.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

// X10 bytes: 32 + code, 33 + column, 33 + line.
std::string x10(int code, int column, int line) {
    // For example x10(0, 9, 4) gives ESC [ M, then 32, 42 and 37, which are a space, '*' and '%':
    // six bytes in all.
    return std::string("\033[M") + char(32 + code) + char(33 + column) + char(33 + line);
}

class Reports : public testing::TestWithParam<ReportCase> {};

TEST_P(Reports, AreDecoded) {
    const ReportCase& c = GetParam();
    // No row expects -7, so a position the parser forgot to fill in cannot pass as a right one.
    MouseReport report{MouseAction::other, -7, -7};
    const int taken = parse_mouse_report(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), report);
    ASSERT_EQ(taken, c.taken);
    if (taken <= 0) return;
    EXPECT_EQ(report.action, c.action);
    EXPECT_EQ(report.line, c.line);
    EXPECT_EQ(report.column, c.column);
}

constexpr MouseAction press = MouseAction::press, release = MouseAction::release, other = MouseAction::other;

INSTANTIATE_TEST_SUITE_P(
    Sgr, Reports,
    testing::Values(ReportCase{"LeftPress", "\033[<0;10;5M", 10, press, 4, 9},
                    ReportCase{"LeftRelease", "\033[<0;10;5m", 10, release, 4, 9},
                    ReportCase{"TopLeftCell", "\033[<0;1;1M", 9, press, 0, 0},
                    ReportCase{"ColumnBeyond223", "\033[<0;300;25M", 12, press, 24, 299},
                    ReportCase{"KeysAfterTheReportAreLeft", "\033[<0;2;3mabc", 9, release, 2, 1},
                    ReportCase{"ControlClickIsAClick", "\033[<16;4;4M", 10, press, 3, 3},
                    ReportCase{"MiddleButton", "\033[<1;4;4M", 9, other, 3, 3},
                    ReportCase{"RightRelease", "\033[<2;4;4m", 9, other, 3, 3},
                    ReportCase{"WheelUp", "\033[<64;8;9M", 10, MouseAction::wheel_up, 8, 7},
                    ReportCase{"WheelDown", "\033[<65;8;9M", 10, MouseAction::wheel_down, 8, 7},
                    ReportCase{"WheelSideways", "\033[<66;8;9M", 10, other, 8, 7},
                    ReportCase{"Motion", "\033[<32;8;9M", 10, other, 8, 7},
                    ReportCase{"ExtraButton", "\033[<128;8;9M", 11, other, 8, 7},
                    ReportCase{"CutShortWaitsForMore", "\033[<0;10", 0}, ReportCase{"OnlyTheIntroducer", "\033[<", 0},
                    ReportCase{"MissingNumber", "\033[<0;;5M", -1}, ReportCase{"TwoNumbers", "\033[<0;5M", -1},
                    ReportCase{"FourNumbers", "\033[<0;5;5;5M", -1}, ReportCase{"WrongFinal", "\033[<0;5;5~", -1},
                    ReportCase{"EndlessDigits", "\033[<0;1234567;5M", -1}),
    testing::PrintToStringParamName());

// Here a release has code 3 and does not say which button it was, so any release counts as the
// left one's. Code 4 is Shift with the left button. The length is fixed at six, so five bytes give
// 0.
INSTANTIATE_TEST_SUITE_P(X10, Reports,
                         testing::Values(ReportCase{"LeftPress", x10(0, 9, 4), 6, press, 4, 9},
                                         ReportCase{"ReleaseOfAnyButton", x10(3, 9, 4), 6, release, 4, 9},
                                         ReportCase{"ShiftedPress", x10(4, 0, 0), 6, press, 0, 0},
                                         ReportCase{"RightPress", x10(2, 79, 24), 6, other, 24, 79},
                                         ReportCase{"WheelUp", x10(64, 1, 2), 6, MouseAction::wheel_up, 2, 1},
                                         ReportCase{"WheelDown", x10(65, 1, 2), 6, MouseAction::wheel_down, 2, 1},
                                         ReportCase{"CutShort", "\033[M !", 0}, ReportCase{"Introducer", "\033[M", 0}),
                         testing::PrintToStringParamName());

// A start that could still grow into ESC [ < or ESC [ M gives 0; the first byte that rules both
// out gives -1.
INSTANTIATE_TEST_SUITE_P(NotMouse, Reports,
                         testing::Values(ReportCase{"ArrowKey", "\033[A", -1}, ReportCase{"F5", "\033[15~", -1},
                                         ReportCase{"AltDigit", "\0331", -1}, ReportCase{"LoneEscape", "\033", 0},
                                         ReportCase{"EscapeBracket", "\033[", 0}, ReportCase{"Letter", "a", -1}),
                         testing::PrintToStringParamName());

struct CellCase {
    std::string name;
    MouseReport report;
    int first_row;
    bool on_screen;
    int row = 0, column = 0;
};
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class Cells : public testing::TestWithParam<CellCase> {};

TEST_P(Cells, MapTerminalLinesToScreenRows) {
    const CellCase& c = GetParam();
    // 99 lies outside the screen, so a row or column left unset fails the comparison.
    MouseEvent event{MouseAction::other, 99, 99, 0};
    ASSERT_EQ(to_mouse_event(c.report, c.first_row, 1234, event), c.on_screen);
    if (!c.on_screen) return;
    EXPECT_EQ(event.row, c.row);
    EXPECT_EQ(event.column, c.column);
    EXPECT_EQ(event.action, c.report.action);
    EXPECT_EQ(event.time_ms, 1234);
}

// On 25 lines or more the screen starts at line 0; on 24, line 0 shows row 1.
INSTANTIATE_TEST_SUITE_P(Table, Cells,
                         testing::Values(CellCase{"TopLeft25", {press, 0, 0}, 0, true, 0, 0},
                                         CellCase{"BottomRight25", {press, 24, 79}, 0, true, 24, 79},
                                         CellCase{"MenuBarOn24Lines", {press, 0, 15}, 1, true, 1, 15},
                                         CellCase{"StatusLineOn24Lines", {release, 23, 52}, 1, true, 24, 52},
                                         CellCase{"BelowTheScreenOf25", {press, 25, 10}, 0, false},
                                         CellCase{"BelowTheScreenOf24", {press, 24, 10}, 1, false},
                                         CellCase{"RightOfTheScreen", {press, 3, 80}, 0, false},
                                         CellCase{"NoCellOfItsOwn", {press, -1, -1}, 0, false}),
                         testing::PrintToStringParamName());

// The key decoder reads reports among the keys: what arrives, when (ms
// after the input before), and what comes out, keys as their character
// (0 for an extended key) and reports as 'M'.
struct StreamCase {
    std::string name;
    std::string bytes;
    // Passed with each byte, the first included.
    int gap_ms;  // between the bytes
    bool idle_at_end;  // then nothing for the escape delay
    std::string decided;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class Decoder : public testing::TestWithParam<StreamCase> {};

TEST_P(Decoder, ReadsReportsAmongKeys) {
    const StreamCase& c = GetParam();
    KeyDecoder decoder(50);
    std::string decided;
    // Run after each byte, so keys and reports are joined in the order they are decided. An
    // extended key adds a NUL, which is why such rows expect std::string(1, '\0') and not a
    // literal.
    auto drain = [&] {
        Decoded d{};
        while (decoder.next(d)) decided += d.is_mouse ? 'M' : static_cast<char>(d.key.character);
    };
    for (unsigned char b : c.bytes) {
        decoder.feed(b, c.gap_ms);
        drain();
    }
    // The limit is asked of the decoder because a report already begun is given longer than the 50
    // ms of a lone Escape.
    if (c.idle_at_end) decoder.idle(decoder.wait_limit());
    drain();
    EXPECT_EQ(decided, c.decided);
    EXPECT_FALSE(decoder.escape_pending());
}

// In the X10 click, '#' is 35, so its code is 3, a release. A byte that cannot belong to a report
// makes the whole sequence one unused key, but a new ESC inside it releases the bytes held so far
// as single keys and starts again.
INSTANTIATE_TEST_SUITE_P(
    Table, Decoder,
    testing::Values(StreamCase{"SgrClick", "\033[<0;16;2M\033[<0;16;2m", 0, false, "MM"},
                    StreamCase{"X10Click", "\033[M !\"\033[M#!\"", 0, false, "MM"},
                    StreamCase{"KeysAroundAReport", "a\033[<64;1;1Mb", 0, false, "aMb"},
                    StreamCase{"NoReportIsAnUnusedKey", "\033[<0;x", 0, false, std::string(1, '\0')},
                    StreamCase{"CutShortFallsApartWhenIdle", "\033[<0;16", 0, true, "\033[<0;16"},
                    StreamCase{"SlowBracketIsEscapeThenBracket", "\033[", 60, false, "\033["},
                    StreamCase{"EscapeInsideStartsAfresh", "\033[<\033[<0;1;1M", 0, false, "\033[<M"},
                    StreamCase{"AltDigitStillF1", "\0331", 0, false, std::string(1, '\0')}),
    testing::PrintToStringParamName());

// Over a slow link the rest of a report may come later than an Escape's
// delay: once ESC [ < or ESC [ M has arrived, the rest is waited for, up to
// the decoder's longer limit; what is cut short beyond it falls apart.
TEST(DecoderTiming, AReportBegunWaitsForItsRest) {
    const struct {
        const char* what;
        std::string start, rest;
        // Comes before each byte of the rest, while the start arrives at once. A gap of exactly
        // rest_wait_ms is already too late.
        int gap_ms;
        std::string decided;
    } cases[] = {
        {"SGR in slow pieces", "\033[<", "0;51;4Mx", 200, "Mx"},
        {"X10 in slow pieces", "\033[M", " !\"x", 200, "Mx"},
        {"SGR rest too late", "\033[<", "0;51;4Mx", KeyDecoder::rest_wait_ms, "\033[<0;51;4Mx"},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder(50);
        std::string decided;
        auto drain = [&] {
            Decoded d{};
            while (decoder.next(d)) decided += d.is_mouse ? 'M' : static_cast<char>(d.key.character);
        };
        for (unsigned char b : c.start) decoder.feed(b, 0);
        drain();
        EXPECT_EQ(decided, "") << c.what;
        // 199 ms is well past the 50 ms of an Escape, and in the last case this is one ms short of
        // the longer limit: neither may decide anything.
        decoder.idle(c.gap_ms - 1);
        drain();
        EXPECT_EQ(decided, "") << c.what << ": decided before the rest could come";
        for (unsigned char b : c.rest) {
            decoder.feed(b, c.gap_ms);
            drain();
        }
        EXPECT_EQ(decided, c.decided) << c.what;
        EXPECT_FALSE(decoder.escape_pending()) << c.what;
    }
}

}  // namespace
}  // namespace rovat::term
