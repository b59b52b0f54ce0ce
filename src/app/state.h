// Application-wide state of the run: the two directories, the page shown and
// the day window.
#pragma once
#include <climits>
#include <cstdint>

#include "report/days.h"

namespace rovat {

// Drive C: is the root of the file system; the path is native and of any
// length. A record whose drive is 0 names no drive (the working directory
// before the first Directory command, which is then the start-up one).
struct DirectoryRecord {
    char drive = 0;
    char path[PATH_MAX] = {};
};

// The page on the screen: none until the first one is drawn.
enum class Page : uint8_t { none, one, two, three };

// The program never changes its current directory: the start-up and the
// working directory are handles that names are looked up from, each with
// the path it is shown by. A handle survives its directory's renaming.
struct AppState {
    DirectoryRecord startup_directory;
    DirectoryRecord working_directory;
    // -1 when it could not be kept: the current directory, which is the
    // start-up one, stands in.
    int startup_handle = -1;
    // -1 before the first Directory command: the start-up directory is the working one.
    int working_handle = -1;
    Page current_page = Page::none;
    DayWindow day_window = DayWindow::middle;
};

// At start-up: the current directory becomes the start-up directory.
void open_startup_directory(AppState& state);
void close_directories(AppState& state);
// Where rovat.cfg and rovat.nam are.
int startup_directory_handle(const AppState& state);
// Where report files are listed, read and saved, and printouts written.
int working_directory_handle(const AppState& state);
// The working directory as it is shown.
const char* working_directory_path(const AppState& state);
// Directory: path (from the working directory when relative) becomes the
// working directory; false, with nothing changed, when it names none that
// can be entered.
bool change_working_directory(AppState& state, const char* path);
// After Directory: the working directory is recorded with its drive and
// its path as it is now.
void capture_working_directory(AppState& state);

}  // namespace rovat
