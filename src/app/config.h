// rovat.cfg: read or created at start-up, rewritten by Color and Setup.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rovat {

// The two settings files, kept in the start-up directory.
inline constexpr const char config_file_name[] = "rovat.cfg";
inline constexpr const char report_name_file_name[] = "rovat.nam";

struct Program;
struct ConfigRecord;

// With the start-up directory current.
void load_config(Program& program);

// The same without creating or writing the file (a print from the command
// line), in the current directory: a missing file gives the values a
// created one would hold.
void read_config(ConfigRecord& config);
// rovat.nam of the current directory, read only, into name (size bytes);
// when it cannot be read, its first printed bytes are blanks instead.
void read_report_name_file(uint8_t* name, size_t size, size_t printed);

// Enter the start-up directory, read the file's 25 bytes over the record,
// apply change (which may run a dialog), write the 25 bytes back, return to
// the working directory. When the file cannot be opened, the change is
// applied in memory only and nothing is written.
using ConfigChange = void (*)(Program& program, void* context);
void rewrite_config(Program& program, ConfigChange change, void* context);

}  // namespace rovat
