// Report files: the record's exact image, named from a directory handle.
#pragma once

#include <cstddef>

#include "platform/files.h"
#include "report/record.h"

namespace rovat {

struct FileIdentity;

// False, with the record unchanged, unless name is a regular file of exactly
// the record's size that gives all of it; identity, when given, then tells
// the file read.
bool read_report_file(int directory, ReportRecord& record, const char* name, FileIdentity* identity = nullptr);
// False when the file could not be written whole (an existing file
// survives); identity, when given, then tells the file written.
bool write_report_file(int directory, const ReportRecord& record, const char* name, FileIdentity* identity = nullptr);

// A report file: exactly the record's size, and no program extension.
bool is_report_file(const os::DirectoryEntry& entry);

struct Program;
struct AppState;
// The name Save's default stands for, as the file system spells it: the
// name opened, else the one Save's default shows (empty when there is none);
// false when it does not fit in size. (Save with an empty line writes the
// report's own file by its absolute path when there is one.)
bool default_report_name(const Program& program, char* name, size_t size);

// name as an absolute path, from the working directory when relative; the
// name itself when that directory's path cannot be told or it does not fit.
void absolute_report_path(const AppState& state, const char* name, char* path, size_t size);
// The report's own file is now path, as identity tells (unknown: none yet).
void adopt_report_file(Program& program, const char* path, const FileIdentity& identity);

// What Save must ask before it writes path.
enum class ReplaceQuestion { none, exists, changed };
// none for a name with no regular file there and for the report's own file
// holding the bytes it held when opened or saved (a touch is no change);
// exists for another file; changed for its own file, at that name or by
// device and inode, that holds other bytes now.
// A relative path is looked up from the working directory.
ReplaceQuestion replace_question(const Program& program, const char* path);

}  // namespace rovat
