#include "app/state.h"

#include <cstring>

#include "app/program.h"
#include "platform/files.h"

namespace rovat {

namespace {
void enter(const DirectoryRecord& record) {
    if (record.drive == 0 || record.path[0] == '\0') return;  // names no drive: nothing changes
    os::change_directory(record.path);
}
}  // namespace

void capture_current_directory(DirectoryRecord& record) {
    record.drive = 'C';
    if (!os::current_directory(record.path, sizeof record.path)) record.path[0] = '\0';
}

void enter_startup_directory(Program& program) {
    // The handle keeps rovat.cfg and rovat.nam in the start-up directory even
    // when that directory has been renamed.
    if (os::change_to_directory_handle(program.state.startup_handle)) return;
    enter(program.state.startup_directory);
}

void capture_working_directory(Program& program) {
    capture_current_directory(program.state.working_directory);
    os::close_directory_handle(program.state.working_handle);
    program.state.working_handle = os::open_directory_handle(".");
}

void return_to_working_directory(Program& program) {
    if (os::change_to_directory_handle(program.state.working_handle)) return;
    const DirectoryRecord& working = program.state.working_directory;
    if (working.drive == 0) {
        // Before the first Directory command the start-up directory is the working one.
        return;
    }
    enter(working);
}

}  // namespace rovat
