#include "app/config.h"

#include <cstring>

#include "app/program.h"
#include "platform/files.h"

namespace rovat {

namespace {
constexpr const char* config_file_name = "rovat.cfg";
uint8_t* bytes_of(ConfigRecord& config) { return reinterpret_cast<uint8_t*>(&config); }
}  // namespace

void load_config(Program& program) {
    os::File file;
    if (file.open_read_write(config_file_name)) {
        // A short file replaces only the leading bytes; a long one is read to byte 24.
        file.read(bytes_of(program.config), sizeof(ConfigRecord));
        return;
    }
    // Any failure to open read-write recreates the file. If that fails too
    // (an unwritable directory) the creation values stay in memory only.
    std::memcpy(bytes_of(program.config), &creation_config, 7);
    if (file.create(config_file_name)) file.write(bytes_of(program.config), sizeof(ConfigRecord));
}

void read_config(Program& program) {
    os::File file;
    if (file.open_read(config_file_name))
        file.read(bytes_of(program.config), sizeof(ConfigRecord));
    else
        std::memcpy(bytes_of(program.config), &creation_config, 7);
}

void rewrite_config(Program& program, ConfigChange change, void* context) {
    enter_startup_directory(program);
    os::File file;
    bool opened = file.open_read_write(config_file_name);
    if (opened) {
        ConfigRecord from_file = program.config;
        if (file.read(bytes_of(from_file), sizeof(ConfigRecord)) >= 0) program.config = from_file;
    }
    change(program, context);
    if (opened && file.rewind()) file.write(bytes_of(program.config), sizeof(ConfigRecord));
    file.close();
    return_to_working_directory(program);
}

}  // namespace rovat
