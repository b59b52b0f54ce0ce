// The screen-picture assertion: it passes on the screen it pictures, fails on
// one wrong cell, attribute or cursor, and what it draws reads back as the
// same screen.
#include <gtest/gtest.h>

#include "support/form_screen.h"
#include "support/screen_picture.h"
#include "support/tmux.h"

namespace rovat {
namespace {

using test::Frame;
using test::Legend;

const Legend& colours = test::colour_legend;

// Page 1 after New, the hotel line in window 'm': Monday's field highlighted with the cursor on it.
Frame hotel_field() {
    test::FormRun run;
    test::script(run.keys(), "{T25}");
    const size_t hotel = run.mark();
    test::script(run.keys(), "x");
    run.run();
    return run.frame(hotel);
}

TEST(ScreenPicture, PassesOnTheScreenItPictures) {
    EXPECT_TRUE(test::screen_shows(hotel_field(), 14, 0, colours, R"(
        |║ Hotel/Motel│  ^{h:    .00} │|
        |║ Breakfast  │      .00 │|
    )"));
}

TEST(ScreenPicture, FailsOnOneWrongCellAttributeOrCursor) {
    const Frame frame = hotel_field();
    struct Case {
        const char* picture;
        const char* message;  // the start of the failure message
    } cases[] = {
        {"|║ Hotel/Motel│  ^{h:    .01} │|", "row 14 column 22 shows 0 in 70, the picture has 1 in 70"},
        {"|║ Hotel/Motel│  ^{h:    .0}0 │|", "row 14 column 22 shows 0 in 70, the picture has 0 in 1E"},
        {"|║ Hotel/Motel│ ^ {h:    .00} │|", "the cursor is at 14,16, the picture has it at 14,15"},
        {"|║ Hotel/Motel│  ^{x:    .00} │|", "the picture is not readable: the legend has no letter x"},
        {"║ Hotel/Motel│", "the picture is not readable: a line without its | edges"},
    };
    for (const Case& c : cases) {
        const ::testing::AssertionResult result = test::screen_shows(frame, 14, 0, colours, c.picture);
        ASSERT_FALSE(result) << c.picture;
        EXPECT_EQ(std::string(result.message()).rfind(c.message, 0), 0u) << result.message();
    }
    // The failure draws the block as it is.
    const std::string message = test::screen_shows(frame, 14, 0, colours, cases[0].picture).message();
    EXPECT_NE(message.find("\n|║ Hotel/Motel│  {h:^    .00} │|\n"), std::string::npos) << message;
}

// Whole screens drawn and read back: every character code and attribute run,
// the cursor, and the menu bar.
TEST(ScreenPicture, WhatItDrawsReadsBackAsTheSameScreen) {
    Frame every_code{};
    for (int i = 0; i < 4 * screen_columns; ++i)
        every_code.video.cells[i] = Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i % 3 == 0 ? 0x70 : 0x1E)};
    for (int i = 4 * screen_columns; i < screen_cells; ++i)
        every_code.video.cells[i] = Cell{' ', 0x42};  // not in the legend
    every_code.cursor_row = 2;
    every_code.cursor_col = 5;
    test::FormRun run(false);
    run.run();
    for (const Frame& frame : {every_code, hotel_field(), run.last()}) {
        const std::string drawn = test::draw_screen(frame, 0, 0, screen_rows, screen_columns, colours);
        if (drawn.find("{?") != std::string::npos) {
            // Attributes outside the legend: drawn, but not a picture to compare with.
            EXPECT_NE(drawn.find("{?42:"), std::string::npos);
            const std::string within = test::draw_screen(frame, 0, 0, 4, screen_columns, colours);
            EXPECT_TRUE(test::screen_shows(frame, 0, 0, colours, within)) << within;
            continue;
        }
        EXPECT_TRUE(test::screen_shows(frame, 0, 0, colours, drawn)) << drawn;
    }
}

// A terminal's capture in the picture form: reverse video (inverse or black
// on light grey) and bold as legend letters, glyphs to their characters.
TEST(ScreenPicture, ATerminalsCellsReadAsTheirLook) {
    // "ab" inverse, "c" black on grey, "d" bold, "e" bold inverse, "f" plain, "✓" outside code page 437.
    const test::TermScreen screen =
        test::parse_capture("\033[7mab\033[0m\033[30;47mc\033[0m\033[1md\033[7me\033[0mf\u2713╗\n", 10, 2);
    test::PaneState cursor;
    cursor.cursor_y = 0;
    cursor.cursor_x = 5;
    const test::Grid grid = test::grid_of(screen, cursor);
    struct Case {
        const char* picture;
        bool shown;
        Legend legend = test::term_legend;
    };
    for (const Case& c : {
             Case{"|{r:abc}{b:d}{B:e}^f{#7F}╗|", true},
             Case{"|abcdef{#7F}╗  |", true, Legend{}},  // no legend: characters only
             Case{"|abcdef{#7F}╗  |", false},
             Case{"|{r:ab}c{b:d}{B:e}f{#7F}╗|", false},  // grey background is reverse too
             Case{"|{r:abc}d{B:e}f{#7F}╗|", false}, Case{"|{r:abc}{b:d}{r:e}f{#7F}╗|", false},
             Case{"|{r:abc}{b:d}{B:e}{r:f}{#7F}╗|", false}, Case{"|{r:abc}{b:d}{B:e}f?╗|", false},
             Case{"|{r:abc}{b:d}{B:e}f{#7F}╗{r: }|", false},
             Case{"|{r:abc}{b:d}^{B:e}f{#7F}╗|", false},  // the cursor elsewhere
         }) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(static_cast<bool>(test::grid_shows(grid, 0, 0, c.legend, c.picture)), c.shown);
    }
}

}  // namespace
}  // namespace rovat
