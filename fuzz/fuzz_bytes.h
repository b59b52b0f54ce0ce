// A fuzz input read a byte at a time, as the targets turn it into choices.
#pragma once
#include <cstddef>
#include <cstdint>

namespace rovat::fuzz {

// 0 once the bytes are used up, so that every input decodes to something.
struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool more() const { return at < size; }
};

}  // namespace rovat::fuzz
