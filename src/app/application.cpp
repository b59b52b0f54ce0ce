/*
 * Runs the program from start to end: run_application builds the Program, run_program turns the
 * way it ends into an exit status, and run moves between the menu and the page cycle. Control
 * travels by exceptions as well as returns. PageCycleEntry leaves the menu from any depth and
 * starts the page cycle; ProgramEnd unwinds as far as run_program. An ordinary end goes through
 * exit_sequence, which ProgramEnd skips.
 */
#include <memory>

#include "app/config.h"
#include "app/emergency_copy.h"
#include "app/program.h"
#include "forms/field_editor.h"
#include "forms/pages.h"
#include "menus/file_commands.h"
#include "menus/menu.h"
#include "platform/files.h"

namespace rovat {

namespace {

constexpr char farewell[37] = "     Thank you for using ROVAT.     ";

void start_up(Program& program) {
    // The platform decides how a monochrome display shows the attributes;
    // the program logic draws the same cells either way.
    load_config(program);
    // Path and handle are taken before the menu or a page runs, so that they name the directory
    // the run began in.
    capture_current_directory(program.state.startup_directory);
    program.state.startup_handle = os::open_directory_handle(".");
    program.state.day_window = 'm';
}

int exit_sequence(Program& program) {
    Screen& screen = program.screen;
    screen.clear_screen();
    screen.put_text(farewell, 3, 22, 36);
    screen.set_cursor(15, 1);
    enter_startup_directory(program);
    program.platform.finish(screen.video, 15, 1);
    return 0;
}

// Returns when the program is to end (page command 11).
void page_cycle(Program& program, bool clear) {
    AppState& state = program.state;
    if (clear) {
        // Clear first, then mark: in the other order the old record would be the saved one and the
        // blank record would count as changed.
        clear_report(program.record, program.totals);
        mark_report_saved(program);
    }
    int page = 1;
    for (;;) {
        if (page != 1) state.page_command = page_code::none;
        draw_page_frame(program, page);
        show_page_data(program, page);
        // A command that leads nowhere, such as previous on page 1 or next on page 3, leaves next
        // equal to page: the editor runs again without a new frame.
        int next = page;
        while (next == page) {
            switch (page) {
                case 1: edit_page1(program); break;
                case 2: edit_page2(program); break;
                default: edit_page3(program); break;
            }
            const uint8_t command = state.page_command;
            if (command == page_code::end) return;
            if (command == page_code::next && page < 3) next = page + 1;
            if (command == page_code::previous && page > 1) next = page - 1;
        }
        page = next;
    }
}

int run(Program& program) {
    start_up(program);
    // With a report given at the start the menu is skipped, and clear stays false so that
    // page_cycle keeps the record.
    bool in_cycle = program.begin_with_report, clear = false;
    for (;;) {
        try {
            if (!in_cycle) {
                draw_page_frame(program, 1);
                run_menu(program);
                if (program.state.quit_requested) return exit_sequence(program);
            } else {
                page_cycle(program, clear);
                return exit_sequence(program);
            }
        } catch (const PageCycleEntry& entry) {
            // New or Open from the menu: whatever called the menu is abandoned.
            in_cycle = true;
            clear = entry.clear;
        }
    }
}

void close_handles(Program& program) {
    os::close_directory_handle(program.state.startup_handle);
    os::close_directory_handle(program.state.working_handle);
    // With -1 no later use can reach a descriptor number that the system has since given out
    // again.
    program.state.startup_handle = program.state.working_handle = -1;
}

}  // namespace

int run_program(Program& program) {
    try {
        int status = run(program);
        close_handles(program);
        return status;
    } catch (const ProgramEnd& end) {
        // Outside the signal handler, with the terminal already given back.
        if (end.cause == EndCause::hangup || end.cause == EndCause::terminate || end.cause == EndCause::input_lost)
            write_emergency_copy(program);
        close_handles(program);
        return end.status;
    }
}

int run_application(Platform& platform, const OpenedReport* opened) {
    // The program's single instances, about 20 KB, on the heap once at start-up.
    auto program = std::make_unique<Program>(platform);
    if (opened != nullptr) {
        program->record = opened->record;
        remember_opened_name(*program, opened->name);
        program->begin_with_report = true;
    }
    return run_program(*program);
}

}  // namespace rovat
