// Color and print Name: the two commands of the Options menu.
#include "menus/options.h"

#include <cstring>

#include "app/config.h"
#include "app/program.h"
#include "forms/pages.h"
#include "platform/files.h"
#include "screen/prompts.h"

namespace rovat {

namespace {

constexpr int title_name_size = 30;

void switch_scheme(Program& program, void*) {
    const uint8_t* scheme = program.config.color_scheme == 'N' ? color_scheme_y : color_scheme_n;
    std::memcpy(&program.config, scheme, sizeof color_scheme_y);
}

void draw_name_dialog(Program& program) {
    Screen& screen = program.screen;
    draw_dialog_box(screen, 13, program.config.menu_attribute);
    put_dialog_text(screen, 7, "Enter name to print at top of");
    put_dialog_text(screen, 8, "report.  Press ENTER when done.");
    put_dialog_text(screen, 10, "..............................");
}

// Opens rovat.nam, creating it with blanks when it cannot be opened; the
// second open is tried once, so an unwritable directory cannot loop.
bool open_report_name_file(Program& program, os::File& file) {
    if (file.open_read_write(report_name_file_name)) return true;
    std::memset(program.report_name, ' ', sizeof program.report_name);
    os::create_file_whole(report_name_file_name, program.report_name, sizeof program.report_name);
    return file.open_read_write(report_name_file_name);
}

}  // namespace

void toggle_colors(Program& program) {
    rewrite_config(program, switch_scheme, nullptr);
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
    enter_startup_directory(program);
    os::File file;
    // A short file replaces only the leading bytes of the buffer.
    if (open_report_name_file(program, file)) file.read(program.report_name, sizeof program.report_name);

    screen.set_cursor(11, 21);
    screen.highlight_cells(11, 21, title_name_size);
    screen.put_text(program.report_name, 11, 21, title_name_size);
    LineBuffer line{};
    line.maximum = title_name_size;
    line.shown = title_name_size;
    read_line(screen, line);
    if (line.count > 0) {
        std::memset(program.report_name, ' ', title_name_size);
        std::memcpy(program.report_name, line.text, line.count);
    }
    if (file.is_open() && file.rewind()) file.write(program.report_name, sizeof program.report_name);
    file.close();
    return_to_working_directory(program);
}

}  // namespace rovat
