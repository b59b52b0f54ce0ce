// The whole program under a stream of keys, checked at every screen.
#include <cstddef>
#include <cstdint>

#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4000) return -1;  // longer scripts only repeat states
    rovat::fuzz::enter_clean_scratch_directory();
    rovat::fuzz::CheckingPlatform platform;
    for (size_t i = 0; i < size; ++i) platform.script.push_back(rovat::fuzz::key_for_byte(data[i]));
    const int status = platform.run();
    if (status != 0 && status != rovat::HeadlessPlatform::script_end_status) __builtin_trap();
    if (platform.checks == 0) __builtin_trap();  // the program never showed a screen
    return 0;
}
