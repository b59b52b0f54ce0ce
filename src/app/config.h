// rovat.cfg and rovat.nam: read or created at start-up, rewritten by Color,
// Setup and print Name. Each is looked up from the directory handle given.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rovat {

// The two settings files, kept in the start-up directory.
inline constexpr const char config_file_name[] = "rovat.cfg";
inline constexpr const char report_name_file_name[] = "rovat.nam";

struct ConfigRecord;

// The one reader of rovat.cfg: its bytes over config (a short file replaces
// only the leading ones, a long one is read to byte 24). Anything but a
// regular file under the name (a FIFO, a terminal, a device) counts as
// missing, and is neither waited for nor read: false then, config unchanged.
bool read_config_file(int directory, ConfigRecord& config);

// Start-up: the file's values, or the creation values, with a missing file
// created whole (never an empty one, nor one over a FIFO or a device).
void load_config(int directory, ConfigRecord& config);

// The same without creating or writing the file (a print from the command
// line): a missing file gives the values a created one would hold.
void read_config(int directory, ConfigRecord& config);

// NO_COLOR (no-color.org), set and not empty: the record the screen is
// drawn from takes the monochrome scheme, whatever the file holds. Color
// and Setup change a copy of the file's record and show it through this, so
// the file keeps the scheme Color chose, which shows once NO_COLOR is gone.
void show_monochrome_when_asked(ConfigRecord& shown);

// Color and Setup: read the file again before the change (another run may
// have changed it), write all 25 bytes back after it. Nothing is held open
// in between. False when it is not there to be written or has no write bit.
bool write_config_file(int directory, const ConfigRecord& config);

// rovat.nam's bytes over name (count of them at most); false, name
// unchanged, when it is missing or not a regular file.
bool read_report_name_file(int directory, uint8_t* name, size_t count);
// print Name: the file rewritten with name, or created when missing; false
// when it cannot be written (it is left as it was).
bool write_report_name_file(int directory, const uint8_t* name, size_t count);

}  // namespace rovat
