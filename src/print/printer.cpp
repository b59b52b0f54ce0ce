// The Setup dialog: Epson-compatible dot-matrix printer or LaserJet, stored
// in byte 6 of rovat.cfg while the file is open between its read and write.
#include "print/printer.h"

#include <algorithm>
#include <cstring>

#include "app/config.h"
#include "app/program.h"
#include "screen/prompts.h"

namespace rovat {

namespace {
constexpr int epson_row = 11, laserjet_row = 12, option_column = 21, option_width = 33;

// A text in its 33-character field, blank-padded.
void put_field(Screen& screen, int row, const char* text) {
    uint8_t field[option_width];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, text, std::min(std::strlen(text), sizeof field));
    screen.put_text(field, row, option_column, option_width);
}

void draw_printer_dialog(Program& program) {
    Screen& screen = program.screen;
    const uint8_t menu = program.config.menu_attribute;
    screen.draw_frame(6, 19, 18, 61, menu);
    for (int row = 7; row <= 17; ++row) {
        screen.fill_characters(row, 20, 41, ' ');
        screen.set_attributes(row, 20, 41, menu);
    }
    for (int row = 7; row <= 19; ++row) screen.set_attributes(row, 62, 1, shadow_attribute);
    screen.set_attributes(19, 20, 43, shadow_attribute);
    put_field(screen, 8, "Move highlight to desired option,");
    put_field(screen, 9, "press ENTER");
    put_field(screen, epson_row, "Epson-Compatible Dot Matrix");
    put_field(screen, laserjet_row, "HP LaserJet Printer");
    screen.put_text("* current assignment", 17, option_column, 20);
    // Every value other than 'l' counts as the Epson-compatible printer.
    const uint8_t mark = '*';
    screen.put_text(&mark, program.config.printer_type == 'l' ? laserjet_row : epson_row, 20, 1);
}

void show_highlight(Program& program, int row) {
    Screen& screen = program.screen;
    const int other = row == epson_row ? laserjet_row : epson_row;
    screen.set_attributes(other, option_column, option_width, program.config.menu_attribute);
    screen.highlight_cells(row, option_column, option_width);
    screen.set_cursor(row, option_column);
}

// Runs between the read and the write of rovat.cfg.
void printer_dialog(Program& program, void*) {
    draw_printer_dialog(program);
    // The highlight starts on the Epson line whatever the current assignment.
    int row = epson_row;
    show_highlight(program, row);
    for (;;) {
        const Key key = wait_key(program.screen);
        if (key.character == 13) break;
        if (key.character == 0 && (key.scan == scan::up || key.scan == scan::down)) {
            row = row == epson_row ? laserjet_row : epson_row;
            show_highlight(program, row);
        }
        // Every other key, Esc included: there is no way out without a choice.
    }
    program.config.printer_type = row == epson_row ? 'd' : 'l';
}
}  // namespace

void choose_printer(Program& program) { rewrite_config(program, printer_dialog, nullptr); }

}  // namespace rovat
