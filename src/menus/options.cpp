// Color and print Name: the two commands of the Options menu.
#include "menus/options.h"

#include <cstring>

#include "app/config.h"
#include "app/program.h"
#include "forms/pages.h"
#include "screen/prompts.h"

namespace rovat {

namespace {

constexpr int title_name_size = 30;

void switch_scheme(ConfigRecord& config) {
    const uint8_t* scheme = config.color_scheme == 'N' ? color_scheme_y : color_scheme_n;
    std::memcpy(&config, scheme, sizeof color_scheme_y);
}

void draw_name_dialog(Program& program) {
    Screen& screen = program.screen;
    draw_dialog_box(screen, 13, program.config.menu_attribute);
    put_dialog_text(screen, 7, "Enter name to print at top of");
    put_dialog_text(screen, 8, "report.  Press ENTER when done.");
    put_dialog_text(screen, 10, "..............................");
}

}  // namespace

void toggle_colors(Program& program) {
    // What another run may have written since start-up counts, and so the
    // switch is from the file's scheme; when it cannot be written the
    // switch holds in memory only.
    const int directory = startup_directory_handle(program.state);
    ConfigRecord stored = program.config;
    read_config_file(directory, stored);
    switch_scheme(stored);
    write_config_file(directory, stored);
    program.config = stored;
    show_monochrome_when_asked(program.config);
    const Page page = program.state.current_page;
    if (page != Page::none) {
        draw_page_frame(program.screen, page);
        show_page_data(program, page);
    }
    // The menu closes onto this screen, so the page shows in the new scheme.
    Screen& screen = program.screen;
    screen.save(Slot::menu);
}

void edit_report_title_name(Program& program) {
    Screen& screen = program.screen;
    draw_name_dialog(program);
    // Nothing is held open while the name is typed: a program ended inside
    // the dialog leaves the file as it was.
    const int directory = startup_directory_handle(program.state);
    uint8_t before[report_name_size];
    std::memcpy(before, program.report_name, sizeof before);
    // A short file replaces only the leading bytes of the buffer.
    if (!read_report_name_file(directory, program.report_name, sizeof program.report_name))
        std::memset(program.report_name, ' ', sizeof program.report_name);

    screen.set_cursor(11, 21);
    screen.highlight_cells(11, 21, title_name_size);
    screen.put_text(program.report_name, 11, 21, title_name_size);
    LineBuffer line{};
    line.maximum = title_name_size;
    line.shown = title_name_size;
    if (!read_line(screen, line)) {
        // Escape: nothing written, the name as it was.
        std::memcpy(program.report_name, before, sizeof before);
        return;
    }
    if (line.count > 0) {
        std::memset(program.report_name, ' ', title_name_size);
        std::memcpy(program.report_name, line.text, line.count);
    }
    write_report_name_file(directory, program.report_name, sizeof program.report_name);
}

}  // namespace rovat
