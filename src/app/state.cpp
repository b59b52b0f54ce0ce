/*
 * Keeps the start-up and working directories as open handles for lookups, each paired with a path
 * for display. Lookups fall back from the working handle to the start-up handle, then to the
 * current directory, so open_startup_directory comes first. The shown path can be empty while its
 * handle still works.
 */
#include "app/state.h"

#include <cstdio>

#include "platform/files.h"

namespace rovat {

void open_startup_directory(AppState& state) {
    state.startup_directory.drive = 'C';
    if (!os::current_directory(state.startup_directory.path, sizeof state.startup_directory.path))
        state.startup_directory.path[0] = '\0';
    os::close_directory_handle(state.startup_handle);
    state.startup_handle = os::open_directory_handle(os::current_directory_handle, ".");
}

void close_directories(AppState& state) {
    os::close_directory_handle(state.startup_handle);
    os::close_directory_handle(state.working_handle);
    // At -1 the lookups below fall back to the current directory instead of using a closed handle.
    state.startup_handle = state.working_handle = -1;
}

int startup_directory_handle(const AppState& state) {
    return state.startup_handle >= 0 ? state.startup_handle : os::current_directory_handle;
}

int working_directory_handle(const AppState& state) {
    return state.working_handle >= 0 ? state.working_handle : startup_directory_handle(state);
}

const char* working_directory_path(const AppState& state) {
    // Drive decides here, not the handle: capture_working_directory sets drive even while
    // working_handle is still -1.
    return state.working_directory.drive != 0 ? state.working_directory.path : state.startup_directory.path;
}

bool change_working_directory(AppState& state, const char* path) {
    const int handle = os::open_directory_handle(working_directory_handle(state), path);
    if (handle < 0) return false;
    char shown[PATH_MAX];
    // Without /proc the path is told from what was typed.
    if (!os::directory_handle_path(handle, shown, sizeof shown)) {
        // Joined as typed, not normalized: "../b" from "/home/a" shows as "/home/a/../b".
        const int n = path[0] == '/' ? std::snprintf(shown, sizeof shown, "%s", path)
                                     : std::snprintf(shown, sizeof shown, "%s/%s", working_directory_path(state), path);
        if (n < 0 || static_cast<size_t>(n) >= sizeof shown) shown[0] = '\0';
    }
    // Closed only now, because a relative path was opened from this handle.
    os::close_directory_handle(state.working_handle);
    state.working_handle = handle;
    state.working_directory.drive = 'C';
    std::snprintf(state.working_directory.path, sizeof state.working_directory.path, "%s", shown);
    return true;
}

void capture_working_directory(AppState& state) {
    DirectoryRecord& record = state.working_directory;
    // Stands as the recorded path if the handle cannot give one.
    if (record.drive == 0) std::snprintf(record.path, sizeof record.path, "%s", state.startup_directory.path);
    char now[PATH_MAX];
    if (os::directory_handle_path(working_directory_handle(state), now, sizeof now))
        std::snprintf(record.path, sizeof record.path, "%s", now);
    record.drive = 'C';
}

}  // namespace rovat
