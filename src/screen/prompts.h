// The small interactions every dialog uses: bell, key read, line input,
// the message box and the two boxed prompt layouts.
#pragma once
#include <cstdint>

#include "screen/video.h"

namespace rovat {

void beep(Screen& screen);
// Presents the screen and blocks for a key, or a click, double click or
// wheel step (a press alone waits on); nothing is echoed.
Action wait_action(Screen& screen);
// wait_action that gives up after timeout_ms without input: false then.
bool wait_action_within(Screen& screen, int timeout_ms, Action& action);
// What closes a box that says "Press ENTER": any key or any click.
void wait_dismissal(Screen& screen);

// The platform's buffered-input format: byte 0 the maximum (with the closing
// CR), byte 1 the count typed, then the characters and a CR. shown is the
// width of the current value shown from the cursor (0 for none): it stays
// visible while the line is empty and gives way to the typed text, so the
// screen never shows a mix of the two.
struct LineBuffer {
    uint8_t maximum;
    uint8_t count;
    uint8_t text[256];
    uint8_t shown = 0;
};
// False when Escape cancelled the line: nothing typed counts.
bool read_line(Screen& screen, LineBuffer& line);

// text is exactly 30 characters.
void message_box(Screen& screen, const char* text);
// A question in the message box's place, the box as wide as the text (at
// most question_max characters), after the bell: true for Y, false for N or
// Escape; other keys and the mouse wait on. The caller restores the screen.
inline constexpr int question_max = 75;
bool ask_yes_no(Screen& screen, const uint8_t* text, int length);

enum class PromptLayout { file_name, directory };
// Draws the box (the caller has saved the screen into slot B first), the
// prompt (25 characters) and the value (25 or 67 characters), recolours it
// 0x70, adds the shadow and puts the cursor where the answer is typed.
void show_prompt_box(Screen& screen, PromptLayout layout, const char* prompt, const char* value);

// The boxes of the file list, printer and report-name dialogs: a frame from
// (6, 19) to (bottom, 61) in the given attribute, its inside blanked in the
// same attribute, and a shadow on column 62 and the row below.
void draw_dialog_box(Screen& screen, int bottom, uint8_t attribute);
// A text blank-padded into the 33-character field at column 21 of a dialog row.
void put_dialog_text(Screen& screen, int row, const char* text);
inline constexpr int dialog_text_column = 21, dialog_text_width = 33;

}  // namespace rovat
