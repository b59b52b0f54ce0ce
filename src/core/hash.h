// A 64-bit FNV-1a hash: cheap, and enough to tell whether the bytes of a
// report file or a state file are the ones written earlier. Not for secrets.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rovat {

constexpr uint64_t fnv1a64(const uint8_t* bytes, size_t count, uint64_t hash = 0xcbf29ce484222325ULL) {
    for (size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace rovat
