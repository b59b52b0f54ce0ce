#include "platform/printer_port.h"

#include "platform/files.h"

namespace rovat::os {

// A plain file for now; the device and command forms come with printing.
bool send_to_printer_port(const char* setting, const uint8_t* bytes, size_t count) {
    const char* path = (setting == nullptr || setting[0] == '\0') ? "rovat.prn" : setting;
    File file;
    if (!file.create(path)) return false;
    return file.write(bytes, count);
}

}  // namespace rovat::os
