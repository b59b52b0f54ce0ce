#include "app/config.h"

#include <cstdlib>
#include <cstring>

#include "core/config_record.h"
#include "platform/files.h"

namespace rovat {

namespace {
uint8_t* bytes_of(ConfigRecord& config) { return reinterpret_cast<uint8_t*>(&config); }
const uint8_t* bytes_of(const ConfigRecord& config) { return reinterpret_cast<const uint8_t*>(&config); }

// A file that opens but cannot be read leaves the bytes as they were.
bool read_settings(int directory, const char* name, uint8_t* bytes, size_t count) {
    os::File file;
    if (!file.open_regular_read(directory, name)) return false;
    file.read(bytes, count);
    return true;
}

// An existing, writable regular file rewritten from its start.
bool rewrite_settings(int directory, const char* name, const uint8_t* bytes, size_t count) {
    os::File file;
    return file.open_read_write(directory, name) && file.write(bytes, count);
}
}  // namespace

bool read_config_file(int directory, ConfigRecord& config) {
    return read_settings(directory, config_file_name, bytes_of(config), sizeof(ConfigRecord));
}

void load_config(int directory, ConfigRecord& config) {
    // A read-only file still gives its values; only its rewrites fail.
    if (read_config_file(directory, config)) return;
    // A missing file is created, whole or not at all (a full disk leaves no
    // empty one). Anything else under the name (a FIFO, a device, a file
    // that cannot be read) stays, and so does an unwritable directory: the
    // creation values are then kept in memory only.
    std::memcpy(bytes_of(config), &creation_config, 7);
    os::create_file_whole(directory, config_file_name, bytes_of(config), sizeof(ConfigRecord));
}

void read_config(int directory, ConfigRecord& config) {
    if (!read_config_file(directory, config)) std::memcpy(bytes_of(config), &creation_config, 7);
}

void show_monochrome_when_asked(ConfigRecord& shown) {
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && no_color[0] != '\0') std::memcpy(&shown, color_scheme_n, sizeof color_scheme_n);
}

bool write_config_file(int directory, const ConfigRecord& config) {
    return rewrite_settings(directory, config_file_name, bytes_of(config), sizeof(ConfigRecord));
}

bool read_report_name_file(int directory, uint8_t* name, size_t count) {
    return read_settings(directory, report_name_file_name, name, count);
}

bool write_report_name_file(int directory, const uint8_t* name, size_t count) {
    return rewrite_settings(directory, report_name_file_name, name, count) ||
           os::create_file_whole(directory, report_name_file_name, name, count);
}

}  // namespace rovat
