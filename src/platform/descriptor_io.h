// Whole reads and writes on a descriptor, past interruptions and short counts.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace rovat::os {

// Bytes read (up to count, fewer only at the end), or -1 when nothing could be.
inline long read_fully(int fd, void* buffer, size_t count) {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<long>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

// True only when every byte was written.
inline bool write_fully(int fd, const void* data, size_t count) {
    size_t done = 0;
    const auto* in = static_cast<const uint8_t*>(data);
    while (done < count) {
        const ssize_t n = ::write(fd, in + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace rovat::os
