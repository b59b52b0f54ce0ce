// The whole program under a stream of keys and mouse events, checked at
// every screen, its files held in memory (memory_files.h).
#include <cstddef>
#include <cstdint>

#include "app/config.h"
#include "memory_files.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4000) return -1;  // longer scripts only repeat states
    rovat::fuzz::reset_memory_files({rovat::config_file_name});
    auto& platform = rovat::fuzz::CheckingPlatform::fresh();
    for (size_t i = 0; i < size; ++i) {
        // The four highest bytes and the two after them are the mouse at a cell.
        if (data[i] >= 0xFC && i + 2 < size) {
            const int row = data[i + 1] % 25, column = data[i + 2] % 80;
            switch (data[i]) {
                case 0xFC: platform.mouse(rovat::MouseAction::wheel_up, row, column); break;
                case 0xFD: platform.mouse(rovat::MouseAction::wheel_down, row, column); break;
                case 0xFE: platform.click(row, column).click(row, column); break;
                default: platform.click(row, column).pause(500); break;
            }
            i += 2;
            continue;
        }
        platform.script.push_back(rovat::fuzz::key_for_byte(data[i]));
    }
    const int status = platform.run();
    if (status != 0 && status != rovat::HeadlessPlatform::script_end_status) __builtin_trap();
    if (platform.checks == 0) __builtin_trap();  // the program never showed a screen
    return 0;
}
