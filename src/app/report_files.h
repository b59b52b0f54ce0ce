// Report files: the record's exact image, named from a directory handle.
// The one module that tells, lists and reads them, for open-Old, the
// command line and the export alike.
#pragma once

#include <cstddef>

#include "platform/files.h"
#include "report/record.h"

namespace rovat {

struct FileIdentity;

// A name open-Old would list: none of the program extensions .EXE, .COM
// and .BAT (in any case).
bool is_report_name(const char* name);

// The one reader: the record from name when it is a regular file of
// exactly the record's size that gives all of it; otherwise why not, with
// the record unchanged. It is opened without blocking and looked at once
// (no FIFO, terminal or device is read).
os::ImageRead read_report(int directory, const char* name, ReportRecord& record);
// The same without the file's status, through reader (for one of many
// reports read in a row, which needs none): one system call fewer a file.
os::ImageRead read_report_contents(os::ImageReader& reader, int directory, const char* name, ReportRecord& record);
// The same as a yes or no; identity, when given, then tells the file read.
bool read_report_file(int directory, ReportRecord& record, const char* name, FileIdentity* identity = nullptr);
// False when the file could not be written whole (an existing file
// survives); identity, when given, then tells the file written.
bool write_report_file(int directory, const ReportRecord& record, const char* name, FileIdentity* identity = nullptr);

// open-Old's list: the directory's report files, sorted by name.
bool list_report_files(int directory, os::NameList& list);
// What a command takes when it names no file: the names that may be report
// files, sorted, without the emergency copies (which only duplicate a
// report). Each is asked about only once, when read_report opens it; one
// that is then no report file is not one of the directory's reports.
bool list_report_names(int directory, os::NameList& list);
// Whether a name that list_report_names gave, and read_report refused with
// failure, is a report file all the same (one that cannot be read), rather
// than a name that only looked like one.
bool refused_report_file(int directory, const char* name, const os::ImageRead& failure);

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
