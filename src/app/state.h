// Application-wide state of the run: the two directory records, the page
// shown and the day window.
#pragma once
#include <climits>
#include <cstdint>

#include "report/days.h"

namespace rovat {

// Drive C: is the root of the file system; the path is native and of any
// length. A record whose drive is 0 names no drive (the working directory
// before the first Directory command): returning to it changes nothing.
struct DirectoryRecord {
    char drive = 0;
    char path[PATH_MAX] = {};
};

// The page on the screen: none until the first one is drawn.
enum class Page : uint8_t { none, one, two, three };

struct AppState {
    DirectoryRecord startup_directory;
    DirectoryRecord working_directory;
    // A handle on the start-up directory, so rovat.cfg and rovat.nam stay
    // there even when the directory is renamed; -1 when it could not be kept.
    int startup_handle = -1;
    // The same for the directory chosen with Directory, so that coming back
    // from the start-up directory finds it even when it has been renamed.
    int working_handle = -1;
    Page current_page = Page::none;
    DayWindow day_window = DayWindow::middle;
};

struct Program;
// The two moves around every use of rovat.cfg and rovat.nam after start-up.
// Neither reports a failure.
void enter_startup_directory(Program& program);
void return_to_working_directory(Program& program);
// Fills a record from the current directory (drive C:).
void capture_current_directory(DirectoryRecord& record);
// After Directory: the current directory becomes the working directory.
void capture_working_directory(Program& program);

}  // namespace rovat
