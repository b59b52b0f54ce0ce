// Print: the report name from rovat.nam, the alignment prompt, then the
// whole page as one byte stream to the printer port. Setup: Epson-compatible
// dot-matrix printer or LaserJet, stored in byte 6 of rovat.cfg, which is
// read again before the dialog and written after it.
#include "menus/print_commands.h"

#include <algorithm>
#include <cstring>

#include "app/config.h"
#include "app/program.h"
#include "app/report_files.h"
#include "forms/help.h"
#include "screen/prompts.h"

namespace rovat {

namespace {
constexpr int epson_row = 11, laserjet_row = 12;
constexpr int option_column = dialog_text_column, option_width = dialog_text_width;

void draw_printer_dialog(Program& program) {
    Screen& screen = program.screen;
    draw_dialog_box(screen, 18, program.config.menu_attribute);
    put_dialog_text(screen, 8, "Move highlight to desired option,");
    put_dialog_text(screen, 9, "press ENTER");
    put_dialog_text(screen, epson_row, "Epson-Compatible Dot Matrix");
    put_dialog_text(screen, laserjet_row, "HP LaserJet Printer");
    screen.put_text("* current assignment", 17, option_column, 20);
    const uint8_t mark = '*';
    screen.put_text(&mark, stored_printer(program.config) == PrinterType::laserjet ? laserjet_row : epson_row, 20, 1);
}

void show_highlight(Program& program, int row) {
    Screen& screen = program.screen;
    const int other = row == epson_row ? laserjet_row : epson_row;
    screen.set_attributes(other, option_column, option_width, program.config.menu_attribute);
    screen.highlight_cells(row, option_column, option_width);
    screen.set_cursor(row, option_column);
}

// Runs between the read and the write of rovat.cfg.
void printer_dialog(Program& program) {
    draw_printer_dialog(program);
    // The highlight starts on the Epson line whatever the current assignment.
    int row = epson_row;
    show_highlight(program, row);
    for (;;) {
        const Action action = wait_action(program.screen);
        Key key = action.key;
        if (!action.is_key && !wheel_key(action, key)) {
            // A click moves the highlight, a double click on the highlighted
            // printer chooses it.
            int clicked = 0;
            for (const int option : {epson_row, laserjet_row})
                if (action.clicked_in(option, option_column, option_width)) clicked = option;
            if (clicked == row && action.gesture == Gesture::double_click) break;
            if (clicked != 0 && clicked != row) {
                row = clicked;
                show_highlight(program, row);
            }
            continue;
        }
        if (key.character == key_char::enter) break;
        if (key.character == key_char::extended && (key.scan == scan::up || key.scan == scan::down)) {
            row = row == epson_row ? laserjet_row : epson_row;
            show_highlight(program, row);
        }
        // Every other key, Esc included: there is no way out without a choice.
    }
    store_printer(program.config, row == epson_row ? PrinterType::epson : PrinterType::laserjet);
}
}  // namespace

void choose_printer(Program& program) {
    // As Color: from the file as it is now, back into it after the choice,
    // with nothing held open while the dialog waits.
    // The dialog is drawn in the scheme shown; the file keeps its own.
    const int directory = startup_directory_handle(program.state);
    ConfigRecord stored = program.config;
    read_config_file(directory, stored);
    printer_dialog(program);
    stored.printer_type = program.config.printer_type;
    write_config_file(directory, stored);
    program.config = stored;
    show_monochrome_when_asked(program.config);
}

static void read_report_name(Program& program) {
    // Read-only is enough: the file is only read here and never created.
    if (!read_report_name_file(startup_directory_handle(program.state), program.report_name,
                               sizeof program.report_name))
        std::memset(program.report_name, ' ', printed_name_width);
}

PrintedReport printed_report(const Program& program) {
    return {program.record, program.totals, program.report_name, stored_printer(program.config)};
}

void print_report(Program& program) {
    read_report_name(program);
    show_help(program.screen, help_printer_alignment);  // any key goes on; there is no cancel
    uint8_t stream[print_stream_capacity];
    WholeStream page(stream, build_print_stream(printed_report(program), stream, sizeof stream));
    char title[long_file_name_size];
    const bool titled = default_report_name(program, title, sizeof title) && title[0] != '\0';
    if (!program.printer.print(working_directory_handle(program.state), page, titled ? title : nullptr).printed) {
        beep(program.screen);
        message_box(program.screen, "Printer Not Ready--Press ENTER");
        wait_dismissal(program.screen);
    }
}

}  // namespace rovat
