#include "session/emergency_copy.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "app/report_files.h"
#include "platform/files.h"

namespace rovat {

namespace {

constexpr const char* suffix = ".save";
constexpr const char* unnamed = "rovat";
constexpr int last_number = 99;
// Room in one directory entry for ".save.99" and the temporary file's additions.
constexpr size_t longest_name = NAME_MAX - 24;

// name + ".save" (and its numbered forms) in directory, or beside name in
// the working directory when directory is null.
bool write_copy(const Program& program, const char* directory, const char* name, char* used, size_t size) {
    char base[PATH_MAX];
    const int n = directory == nullptr ? std::snprintf(base, sizeof base, "%s%s", name, suffix)
                                       : std::snprintf(base, sizeof base, "%s/%s%s", directory, name, suffix);
    if (n < 0 || static_cast<size_t>(n) >= sizeof base) return false;
    const int from = directory == nullptr ? working_directory_handle(program.state) : os::current_directory_handle;
    return os::save_new_file(from, base, last_number, program.record.bytes, sizeof program.record.bytes, used, size);
}

}  // namespace

bool write_emergency_copy(Program& program) {
    if (!report_changed(program)) return false;
    char name[long_file_name_size];
    if (!default_report_name(program, name, sizeof name)) name[0] = '\0';
    const char* slash = std::strrchr(name, '/');
    const char* leaf = slash != nullptr ? slash + 1 : name;
    if (leaf[0] == '\0' || std::strlen(leaf) > longest_name) {
        std::strcpy(name, unnamed);
        leaf = name;
    }
    char used[PATH_MAX];
    bool written = write_copy(program, nullptr, name, used, sizeof used);
    char shown[PATH_MAX + 1 + PATH_MAX];
    if (written) {
        // Named as the shell that started rovat sees it, even after Directory.
        const char* working = working_directory_path(program.state);
        if (used[0] != '/' && working[0] != '\0' && std::strcmp(working, program.state.startup_directory.path) != 0) {
            std::snprintf(shown, sizeof shown, "%s/%s", working, used);
        } else {
            std::snprintf(shown, sizeof shown, "%s", used);
        }
    } else if (const char* home = os::home_directory(); home[0] != '\0') {
        // The working directory cannot take it (removed, read-only, full): the same name at home.
        written = write_copy(program, home, leaf, used, sizeof used);
        std::snprintf(shown, sizeof shown, "%s", used);
    }
    if (written) {
        os::write_standard_error("rovat: unsaved report written to ");
        os::write_standard_error_shown(shown);
        os::write_standard_error("\n");
    } else {
        os::write_standard_error("rovat: the unsaved report could not be written, not even in $HOME\n");
    }
    return written;
}

}  // namespace rovat
