#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cp437.h"

namespace rovat::os {

namespace {
long read_fully(int fd, void* buffer, size_t count) {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::read(fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<long>(done) : -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

bool write_fully(int fd, const void* data, size_t count) {
    size_t done = 0;
    const auto* in = static_cast<const uint8_t*>(data);
    while (done < count) {
        ssize_t n = ::write(fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool File::open_read_write(const char* name) {
    close();
    fd_ = ::open(name, O_RDWR | O_CLOEXEC);
    return fd_ >= 0;
}

bool File::open_read(const char* name) {
    close();
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

bool File::open_standard_input() {
    close();
    fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0;
}

bool File::open_write(const char* name) {
    close();
    fd_ = ::open(name, O_WRONLY | O_CLOEXEC);
    return fd_ >= 0;
}

bool File::open_write_to_reader(const char* name) {
    close();
    fd_ = ::open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    // Writes then wait for the reader as any pipe write does.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close();
        return false;
    }
    return true;
}

bool File::create(const char* name) {
    close();
    fd_ = ::open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

long File::read(void* buffer, size_t count) { return fd_ < 0 ? -1 : read_fully(fd_, buffer, count); }

bool File::rewind() { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0; }

bool File::write(const void* data, size_t count) { return fd_ >= 0 && write_fully(fd_, data, count); }

void File::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

namespace {
// Writes data to a new temporary file beside name (its name left in temp)
// and flushes it to disk; on failure nothing is left behind.
bool write_temporary_beside(const char* name, mode_t mode, const void* data, size_t count, char (&temp)[4096]) {
    // Beside the target, so that the final rename or link stays in one file system.
    const char* slash = std::strrchr(name, '/');
    int dir_length = slash ? static_cast<int>(slash - name + 1) : 0;
    if (std::snprintf(temp, sizeof temp, "%.*s.%s.rovat-XXXXXX", dir_length, name,
                      slash ? slash + 1 : name) >= static_cast<int>(sizeof temp))
        return false;
    int fd = ::mkstemp(temp);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && write_fully(fd, data, count) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) ::unlink(temp);
    return ok;
}

// Flushes the directory holding name, so that a new name survives a crash.
void sync_directory_of(const char* name) {
    char directory[4096];
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr) {
        std::strcpy(directory, ".");
    } else if (std::snprintf(directory, sizeof directory, "%.*s", static_cast<int>(slash - name + 1), name) >=
               static_cast<int>(sizeof directory)) {
        return;
    }
    int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Gives temp the name target unless target exists; errno EEXIST then.
bool rename_without_replacing(const char* temp, const char* target) {
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name just as well.
    if (::link(temp, target) != 0) return false;
    ::unlink(temp);
    return true;
}
}  // namespace

ImageRead read_file_image(const char* name, void* buffer, size_t size) {
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {ImageFailure::cannot_open, errno, 0};
    struct stat st {};
    ImageRead result{ImageFailure::none, 0, 0};
    if (::fstat(fd, &st) != 0) {
        result = {ImageFailure::read_error, errno, 0};
    } else if (S_ISDIR(st.st_mode)) {
        result.failure = ImageFailure::directory;
    } else if (!S_ISREG(st.st_mode)) {
        result.failure = ImageFailure::not_regular;
    } else if (static_cast<uint64_t>(st.st_size) != size) {
        result = {ImageFailure::wrong_size, 0, static_cast<uint64_t>(st.st_size)};
    } else {
        const long got = read_fully(fd, buffer, size);
        if (got < 0) result = {ImageFailure::read_error, errno, 0};
        // Shortened since fstat: what is there now is not a whole image.
        else if (static_cast<size_t>(got) != size) result = {ImageFailure::wrong_size, 0, static_cast<uint64_t>(got)};
    }
    ::close(fd);
    return result;
}

bool save_file_atomically(const char* name, const void* data, size_t count) {
    if (name == nullptr || name[0] == '\0') return false;
    // Saving through a symbolic link updates the file it points to, and the
    // link stays a link.
    char target[PATH_MAX];
    struct stat link {};
    if (::lstat(name, &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(name, target) != nullptr) name = target;
    struct stat existing {};
    bool replacing = ::stat(name, &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) return false;

    mode_t mode = replacing ? (existing.st_mode & 07777) : 0666;
    if (!replacing) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    char temp[4096];
    if (!write_temporary_beside(name, mode, data, count, temp)) return false;
    bool ok = ::rename(temp, name) == 0;
    if (!ok) ::unlink(temp);
    return ok;
}

bool save_new_file(const char* base, int last, const void* data, size_t count, char* used, size_t used_size) {
    if (base == nullptr || base[0] == '\0') return false;
    char temp[4096];
    if (!write_temporary_beside(base, 0600, data, count, temp)) return false;
    bool ok = false;
    for (int number = 0; number <= last && !ok; ++number) {
        const int n = number == 0 ? std::snprintf(used, used_size, "%s", base)
                                  : std::snprintf(used, used_size, "%s.%d", base, number);
        if (n < 0 || static_cast<size_t>(n) >= used_size) break;
        ok = rename_without_replacing(temp, used);
        if (!ok && errno != EEXIST) break;
    }
    if (ok) {
        sync_directory_of(base);
    } else {
        ::unlink(temp);
    }
    return ok;
}

void write_standard_output(const char* text) { (void)write_fully(STDOUT_FILENO, text, std::strlen(text)); }
void write_standard_error(const char* text) { (void)write_fully(STDERR_FILENO, text, std::strlen(text)); }
bool write_standard_output(const void* bytes, size_t count) { return write_fully(STDOUT_FILENO, bytes, count); }

bool change_directory(const char* path) { return ::chdir(path) == 0; }

bool current_directory(char* buffer, size_t size) { return ::getcwd(buffer, size) != nullptr; }

int open_directory_handle(const char* path) { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

bool change_to_directory_handle(int handle) { return handle >= 0 && ::fchdir(handle) == 0; }

void close_directory_handle(int handle) {
    if (handle >= 0) ::close(handle);
}

const char* home_directory() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

bool expand_home(const char* path, char* out, size_t size) {
    const bool tilde = path[0] == '~' && (path[1] == '\0' || path[1] == '/');
    const char* home = home_directory();
    // With no home directory the "~" stays as typed and names nothing.
    int n = tilde && home[0] != '\0' ? std::snprintf(out, size, "%s%s", home, path + 1)
                                      : std::snprintf(out, size, "%s", path);
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool native_from_cp437(const uint8_t* text, int count, char* out, size_t size) {
    size_t n = 0;
    for (int i = 0; i < count; ++i) {
        // Only printable characters can be typed; anything else becomes '?'.
        const uint8_t code = text[i];
        const char32_t c = code >= 0x20 && code != 0x7F ? cp437_glyph(code).unicode : U'?';
        char bytes[3];
        const size_t length = static_cast<size_t>(encode_utf8(c, bytes));
        if (n + length >= size) return false;
        std::memcpy(out + n, bytes, length);
        n += length;
    }
    out[n] = '\0';
    return true;
}

int cp437_from_native(const char* name, uint8_t* out, int width) {
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    int count = 0;
    while (*p != 0) {
        // One UTF-8 sequence; a byte that starts none stands for itself as '?'.
        int length = *p < 0x80 ? 1 : (*p & 0xE0) == 0xC0 ? 2 : (*p & 0xF0) == 0xE0 ? 3 : (*p & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? *p : length == 2 ? (*p & 0x1Fu) : length == 3 ? (*p & 0x0Fu) : (*p & 0x07u);
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            c = (c << 6) | (p[i] & 0x3Fu);
        }
        int code = '?';
        if (length == 0) {
            length = 1;
        } else if (c >= 0x20 && c < 0x7F) {
            code = static_cast<int>(c);
        } else if (const int byte = cp437_from_unicode(c); byte >= 0x80) {
            code = byte;  // the control pictures below 0x20 are no file-name characters
        }
        if (count < width) out[count] = static_cast<uint8_t>(code);
        ++count;
        p += length;
    }
    return count;
}

bool visit_directory(EntryFilter keep, EntryVisitor visit, void* context) {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return false;
    while (const dirent* found = ::readdir(dir)) {
        if (found->d_name[0] == '.') continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), found->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        DirectoryEntry entry{};
        entry.size = static_cast<uint64_t>(st.st_size);
        std::snprintf(entry.name, sizeof entry.name, "%s", found->d_name);
        if (keep == nullptr || keep(entry)) visit(entry, context);
    }
    ::closedir(dir);
    return true;
}

namespace {
struct SortedEntries {
    DirectoryEntry* entries;
    int capacity;
    int count;
};

// Insertion into the sorted array; past capacity the last name by order
// drops out, so the result does not depend on readdir's order.
void insert_sorted(const DirectoryEntry& entry, void* context) {
    auto& list = *static_cast<SortedEntries*>(context);
    int at = list.count;
    while (at > 0 && std::strcmp(list.entries[at - 1].name, entry.name) > 0) --at;
    if (at >= list.capacity) return;
    int last = list.count < list.capacity ? list.count : list.capacity - 1;
    for (int i = last; i > at; --i) list.entries[i] = list.entries[i - 1];
    list.entries[at] = entry;
    if (list.count < list.capacity) ++list.count;
}
}  // namespace

int search_directory(DirectoryEntry* entries, int capacity, EntryFilter keep) {
    SortedEntries list{entries, capacity, 0};
    visit_directory(keep, insert_sorted, &list);
    return list.count;
}

}  // namespace rovat::os
