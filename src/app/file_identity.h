// Which file a report belongs to and what that file held: taken when the
// report is read from it or saved to it, so that a later Save can tell the
// report's own file from another, and its own file from one that another
// program has changed since.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace rovat {

struct FileIdentity {
    bool known = false;
    os::FileStatus status{};  // device, inode, size and modification time
    uint64_t hash = 0;  // fnv1a64 of its bytes
};

// The identity of a file in the given status that holds these bytes.
FileIdentity file_identity(const os::FileStatus& status, const void* bytes, size_t count);
// The same from an open descriptor on the file; unknown when it cannot be told.
FileIdentity file_identity(int fd, const void* bytes, size_t count);

// The same file: the same device and inode.
bool same_file(const FileIdentity& identity, const os::FileStatus& status);
// The file holds the bytes it held: equal hashes.
bool same_bytes(const FileIdentity& identity, const void* bytes, size_t count);

}  // namespace rovat
