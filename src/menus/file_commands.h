// The Files menu: open-New, open-Old, Save and Directory.
#pragma once

namespace rovat {

struct Program;

[[noreturn]] void new_report(Program& program);
// Returns when cancelled or when the file could not be opened; a load
// throws PageCycleEntry.
void open_report(Program& program);
void save_report(Program& program);
void change_directory(Program& program);

}  // namespace rovat
