// The 25 bytes of rovat.cfg, byte for byte.
#pragma once
#include <cstdint>

namespace rovat {

struct ConfigRecord {
    uint8_t color_scheme;
    uint8_t normal_attribute;
    uint8_t frame_attribute;
    uint8_t menu_attribute;
    uint8_t message_attribute;
    uint8_t help_attribute;
    uint8_t printer_type;
    uint8_t reserved[18];
};
static_assert(sizeof(ConfigRecord) == 25);

// Byte 6: 'l' is the LaserJet; every other value counts as the
// Epson-compatible printer, which Setup stores as 'd'.
enum class PrinterType { epson, laserjet };
constexpr PrinterType stored_printer(const ConfigRecord& config) {
    return config.printer_type == 'l' ? PrinterType::laserjet : PrinterType::epson;
}
constexpr void store_printer(ConfigRecord& config, PrinterType printer) {
    config.printer_type = printer == PrinterType::laserjet ? 'l' : 'd';
}

// Before anything is read: what a short file leaves in the bytes it does not reach.
inline constexpr ConfigRecord builtin_config{'Y', 0x07, 0x07, 0x07, 0x70, 0x00, 0x00, {}};
// What a created rovat.cfg holds.
inline constexpr ConfigRecord creation_config{'N', 0x07, 0x07, 0x07, 0x70, 0x07, 'd', {}};
// Bytes 0 to 5 of the two schemes.
inline constexpr uint8_t color_scheme_y[6] = {'Y', 0x1E, 0x2F, 0x20, 0x4F, 0x5F};
inline constexpr uint8_t color_scheme_n[6] = {'N', 0x07, 0x07, 0x07, 0x70, 0x07};

}  // namespace rovat
