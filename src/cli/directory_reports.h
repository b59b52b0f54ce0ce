// The reports a command works on when it names none: the working
// directory's report files as open-Old lists them, without the emergency
// copies, which only duplicate a report.
#pragma once
#include <string>
#include <vector>

namespace rovat::cli {

// NAME.save or NAME.save.1 to NAME.save.99: what an emergency copy is called.
bool is_emergency_copy_name(const char* name);

// The names, sorted; false when the directory cannot be read.
bool list_directory_reports(std::vector<std::string>& names);

}  // namespace rovat::cli
