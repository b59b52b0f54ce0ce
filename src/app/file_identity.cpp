/*
 * Pairs a file's status with a hash of bytes the caller supplies; the file itself is not read
 * here. Which file it is and what it holds are compared separately.
 */
#include "app/file_identity.h"

#include "core/hash.h"

namespace rovat {

FileIdentity file_identity(const os::FileStatus& status, const void* bytes, size_t count) {
    return FileIdentity{true, status, fnv1a64(static_cast<const uint8_t*>(bytes), count)};
}

FileIdentity file_identity(int fd, const void* bytes, size_t count) {
    os::FileStatus status;
    // known stays false here, so both comparisons below answer false.
    if (!os::descriptor_status(fd, status)) return FileIdentity{};
    return file_identity(status, bytes, count);
}

bool same_file(const FileIdentity& identity, const os::FileStatus& status) {
    return identity.known && identity.status.device == status.device && identity.status.inode == status.inode;
}

bool same_bytes(const FileIdentity& identity, const void* bytes, size_t count) {
    return identity.known && identity.hash == fnv1a64(static_cast<const uint8_t*>(bytes), count);
}

}  // namespace rovat
