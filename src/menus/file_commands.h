// The Files menu: open-New, open-Old, Save and Directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"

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

// Every report file of the working directory, built afresh by every Open.
struct FileList {
    os::NameList names;
};

// The file list dialog. False for no selection; otherwise name is the full
// name of the chosen entry, or "" when a blank cell was chosen.
bool choose_report_file(Program& program, FileList& list, const char*& name);

// The Directory dialog's typed line as a native path: a drive letter, "C:"
// and a path from the root with '\' read as '/', or a native path with a
// leading "~" for the home directory. False when the line names another
// drive or does not fit.
bool typed_directory_path(const uint8_t* text, int count, char* path, size_t size);

}  // namespace rovat
