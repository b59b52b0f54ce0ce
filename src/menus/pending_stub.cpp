// Temporary definitions until the file commands land; remove when replaced.
#include "app/program.h"
#include "menus/file_commands.h"
#include "menus/options.h"

namespace rovat {
void new_report(Program&) { throw PageCycleEntry{true}; }
void open_report(Program&) {}
void save_report(Program&) {}
void change_directory(Program&) {}
void toggle_colors(Program&) {}
void edit_report_title_name(Program&) {}
}  // namespace rovat
