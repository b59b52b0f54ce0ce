#include <cstring>
#include <memory>

#include "app/config.h"
#include "app/program.h"
#include "forms/page_table.h"
#include "forms/pages.h"
#include "menus/file_commands.h"
#include "menus/menu.h"
#include "platform/files.h"
#include "session/emergency_copy.h"
#include "session/field_editor.h"
#include "session/recovery.h"
#include "session/session.h"

namespace rovat {

namespace {

constexpr char farewell[37] = "     Thank you for using ROVAT.     ";

void start_up(Program& program) {
    // The platform decides how a monochrome display shows the attributes;
    // the program logic draws the same cells either way.
    open_startup_directory(program.state);
    load_config(startup_directory_handle(program.state), program.config);
    show_monochrome_when_asked(program.config);
    program.state.day_window = DayWindow::middle;
    open_recovery(program);
}

int exit_sequence(Program& program) {
    Screen& screen = program.screen;
    screen.clear_screen();
    screen.put_text(farewell, 3, 22, 36);
    screen.set_cursor(15, 1);
    program.platform.finish(screen.video(), 15, 1);
    return 0;
}

// The pages from page 1 until a page command ends the cycle: Quit, or a
// New or an Open, which start it again.
PageCommand page_cycle(Program& program) {
    const auto resumed = static_cast<Page>(program.resumed_entry.page);
    Page page = resumed == Page::two || resumed == Page::three ? resumed : Page::one;
    for (;;) {
        draw_page_frame(program.screen, page);
        show_page_data(program, page);
        Page next = page;
        while (next == page) {
            const PageCommand command = edit_page(program, page_table(page));
            switch (command) {
                case PageCommand::next: next = page == Page::one ? Page::two : Page::three; break;
                case PageCommand::previous: next = page == Page::three ? Page::two : Page::one; break;
                case PageCommand::none: break;
                case PageCommand::quit:
                case PageCommand::new_report:
                case PageCommand::opened_report: return command;
            }
        }
        page = next;
    }
}

// Back to the state of a start without a report.
void forget_report(Program& program) {
    program.record = ReportRecord{};
    mark_report_saved(program);
    std::memset(program.report_file_name, ' ', sizeof program.report_file_name);
    program.opened_file_name[0] = '\0';
    program.report_path[0] = '\0';
    program.report_identity = FileIdentity{};
    program.begin_with_report = false;
}

int run(Program& program) {
    start_up(program);
    draw_page_frame(program.screen, Page::one);
    // rovat FILE asks as open-Old does when another rovat has FILE open; No
    // starts as rovat alone does.
    if (!offer_recovery(program) && program.begin_with_report && program.opened_file_name[0] != '\0' &&
        !may_open_report(program, program.opened_file_name))
        forget_report(program);
    // Only New, a successful Open or Quit lead on from the first menu; a
    // report read before the start begins as after an Open.
    MenuOutcome outcome = program.begin_with_report ? MenuOutcome::opened_report : MenuOutcome::closed;
    while (outcome == MenuOutcome::closed) {
        draw_page_frame(program.screen, Page::one);
        outcome = run_menu(program);
    }
    PageCommand command = page_command_of(outcome);
    while (command != PageCommand::quit) {
        if (command == PageCommand::new_report) {
            clear_report(program.record, program.totals);
            mark_report_saved(program);
            // Save's default stays, but the file is not the new report's:
            // Save asks before it replaces it.
            program.report_identity = FileIdentity{};
        }
        command = page_cycle(program);
    }
    // The terminal first: the file's removal waits for the disk.
    const int status = exit_sequence(program);
    drop_recovery(program);
    return status;
}

}  // namespace

int run_program(Program& program) {
    int status = 0;
    try {
        status = run(program);
    } catch (const ProgramEnd& end) {
        // Outside the signal handler, with the terminal already given back.
        // A copy that holds the work makes the recovery file redundant.
        if ((end.cause == EndCause::hangup || end.cause == EndCause::terminate || end.cause == EndCause::input_lost) &&
            write_emergency_copy(program))
            drop_recovery(program);
        status = end.status;
    }
    close_directories(program.state);
    finish_recovery(program);
    return status;
}

int run_application(Platform& platform, PrinterPort& printer, const OpenedReport* opened) {
    // The program's single instances, about 20 KB, on the heap once at start-up.
    auto program = std::make_unique<Program>(platform, printer);
    if (opened != nullptr) {
        program->record = opened->record;
        remember_opened_name(*program, opened->name);
        program->report_identity = file_identity(opened->status, opened->record.bytes, report_record_size);
        mark_report_saved(*program);
        program->begin_with_report = true;
    }
    return run_program(*program);
}

}  // namespace rovat
