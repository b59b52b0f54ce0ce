#include "app/config.h"

#include <cstring>

#include "app/program.h"
#include "platform/files.h"

namespace rovat {

namespace {
uint8_t* bytes_of(ConfigRecord& config) { return reinterpret_cast<uint8_t*>(&config); }
}  // namespace

void load_config(Program& program) {
    os::File file;
    // A read-only file still gives its values; only its rewrites fail.
    if (file.open_read_write(config_file_name) || file.open_regular_read(config_file_name)) {
        // A short file replaces only the leading bytes; a long one is read to byte 24.
        file.read(bytes_of(program.config), sizeof(ConfigRecord));
        return;
    }
    // A missing file is created, whole or not at all (a full disk leaves no
    // empty one). Anything else under the name (a FIFO, a device, a file
    // that cannot be read) stays, and so does an unwritable directory: the
    // creation values are then kept in memory only.
    std::memcpy(bytes_of(program.config), &creation_config, 7);
    os::create_file_whole(config_file_name, bytes_of(program.config), sizeof(ConfigRecord));
}

void read_config(ConfigRecord& config) {
    os::File file;
    if (file.open_read(config_file_name))
        file.read(bytes_of(config), sizeof(ConfigRecord));
    else
        std::memcpy(bytes_of(config), &creation_config, 7);
}

void read_report_name_file(uint8_t* name, size_t size, size_t printed) {
    // Read-only is enough: the file is only read here and never created.
    os::File file;
    if (!file.open_regular_read(report_name_file_name) || file.read(name, size) < 0)
        std::memset(name, ' ', printed < size ? printed : size);
}

void rewrite_config(Program& program, ConfigChange change, void* context) {
    enter_startup_directory(program);
    os::File file;
    const bool opened = file.open_read_write(config_file_name);
    if (opened || file.open_regular_read(config_file_name)) {
        ConfigRecord from_file = program.config;
        if (file.read(bytes_of(from_file), sizeof(ConfigRecord)) >= 0) program.config = from_file;
    }
    change(program, context);
    if (opened && file.rewind()) file.write(bytes_of(program.config), sizeof(ConfigRecord));
    file.close();
    return_to_working_directory(program);
}

}  // namespace rovat
