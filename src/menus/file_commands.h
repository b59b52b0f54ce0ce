// The Files menu: open-New, open-Old, Save and Directory.
#pragma once

namespace rovat {

struct Program;

// True when a report was read into the record; false when cancelled or
// when the file could not be opened.
bool open_report(Program& program);
// Before a report file name is opened: when another live rovat of this
// host has it open, asks whether to open it anyway; true to go on.
bool may_open_report(Program& program, const char* name);
// Save and Directory: false when cancelled (Escape, or No to a question),
// with nothing written or changed.
bool save_report(Program& program);
// Save's default after an Open of the native name, which becomes the
// report's own file, still of unknown identity.
void remember_opened_name(Program& program, const char* name);
bool change_directory(Program& program);

}  // namespace rovat
