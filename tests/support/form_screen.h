// Whole-program runs on the form pages: a colour configuration whose
// attributes all differ, New from the start-up menu, the screen as it stood
// before each scripted key, and whole-screen pictures compared with golden
// files (UTF-8 characters, then one letter per cell for the attribute).
#pragma once
#include <string>
#include <vector>

#include "support/headless_program.h"
#include "support/screen_picture.h"

namespace rovat::test {

// The colour scheme's attributes: normal, frame, menu, message, help.
inline constexpr uint8_t normal_attr = 0x1E, menu_attr = 0x20, help_attr = 0x5F;
// Their letters in screen pictures (screen_shows), as in the golden files.
inline const Legend colour_legend{
    .base = normal_attr,
    .letters = {{'m', menu_attr}, {'h', highlight_attribute}, {'p', help_attr}, {'s', shadow_attribute}}};

class FormRun {
public:
    // With new_report, the script starts with New from the start-up menu.
    explicit FormRun(bool new_report = true);
    HeadlessPlatform& keys() { return h.platform; }
    // The index of the next key added: frame(mark) is the screen while that key is awaited.
    size_t mark() const { return h.platform.script.size(); }
    int run();
    const Frame& frame(size_t key_index) const { return frames.at(key_index); }
    // The screen when the script ran out.
    const Frame& last() const { return frames.back(); }
    std::string text(const Frame& f, int row, int column, int count) const;
    std::string field_text(int row, int column, int count) const { return text(last(), row, column, count); }

    HeadlessProgram h;
    std::vector<Frame> frames;
};

// 25 lines of characters as UTF-8 glyphs (character 0 as '¤'), a line "--",
// then 25 lines of attribute letters.
std::string picture(const VideoBuffer& video);
// Compares with tests/data/<name>; ROVAT_UPDATE_GOLDENS=1 writes the file instead.
void expect_golden(const VideoBuffer& video, const std::string& name);

// Scripts keys written as text: characters as typed, and in braces {E} Enter,
// {T} Tab (also {T25}: 25 Tabs), {B} Shift-Tab, {BS} Backspace, {ESC},
// {U} {D} {L} {R} the arrows, {F1} to {F10}, {X} an extended key of no use.
void script(HeadlessPlatform& platform, const std::string& keys);

// A filled report (every field distinct) for the page display.
void fill_report(ReportRecord& record);

}  // namespace rovat::test
