// rovat.cfg of any length and content at start-up, then a page, help, and
// the Color command that rewrites it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256) return -1;
    const rovat::fuzz::ScratchDirectory scratch({"rovat.cfg"});
    rovat::fuzz::write_file("rovat.cfg", data, size);

    auto& platform = rovat::fuzz::CheckingPlatform::fresh();
    platform.text("FN").text("12").enter().extended(rovat::scan::f1).key('x');
    platform.escape().text("OC").extended(rovat::scan::f10).escape().text("QQ");
    if (platform.run() != 0) __builtin_trap();

    // What Color leaves: the other scheme in bytes 0-5, bytes 6-24 as read
    // (the built-in values where the file was shorter), any tail untouched.
    const uint8_t builtin[25] = {'Y', 0x07, 0x07, 0x07, 0x70};
    uint8_t before[25];
    for (size_t i = 0; i < 25; ++i) before[i] = i < size ? data[i] : builtin[i];
    const uint8_t colour[6] = {'Y', 0x1E, 0x2F, 0x20, 0x4F, 0x5F};
    const uint8_t mono[6] = {'N', 0x07, 0x07, 0x07, 0x70, 0x07};
    const uint8_t* scheme = before[0] == 'N' ? colour : mono;
    const std::string after = rovat::fuzz::read_file("rovat.cfg");
    if (after.size() != (size > 25 ? size : 25)) __builtin_trap();
    if (std::memcmp(after.data(), scheme, 6) != 0) __builtin_trap();
    if (std::memcmp(after.data() + 6, before + 6, 19) != 0) __builtin_trap();
    if (size > 25 && std::memcmp(after.data() + 25, data + 25, size - 25) != 0) __builtin_trap();
    return 0;
}
