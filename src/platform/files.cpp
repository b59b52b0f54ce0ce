#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/descriptor_io.h"

namespace rovat::os {

static_assert(current_directory_handle == AT_FDCWD);

namespace {
// Root may write anything, so a file without any write bit is taken as
// meant to stay as it is: neither a save nor a settings file writes it.
bool has_write_bit(const struct stat& st) { return (st.st_mode & 0222) != 0; }

// Opened without waiting (a FIFO would block the open or the read, a terminal
// would take the keys) and kept only when it is a regular file.
int open_regular(int directory, const char* name, int flags, mode_t mode = 0) {
    const int fd = ::openat(directory, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    const int status = ::fcntl(fd, F_GETFL);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && !has_write_bit(st)) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

bool File::open_read_write(int directory, const char* name) {
    close();
    fd_ = open_regular(directory, name, O_RDWR);
    return fd_ >= 0;
}

bool File::open_regular_read(int directory, const char* name) {
    close();
    fd_ = open_regular(directory, name, O_RDONLY);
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

bool File::open_write(int directory, const char* name) {
    close();
    fd_ = ::openat(directory, name, O_WRONLY | O_CLOEXEC);
    return fd_ >= 0;
}

bool File::open_write_to_reader(int directory, const char* name) {
    close();
    fd_ = ::openat(directory, name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    // Writes then wait for the reader as any pipe write does.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close();
        return false;
    }
    return true;
}

bool File::create(int directory, const char* name, bool follow_links) {
    close();
    // Emptied only once it is known to be a file that may be written: opened
    // with O_TRUNC, one without any write bit would lose its bytes to root
    // before being refused.
    fd_ = open_regular(directory, name, O_RDWR | O_CREAT | (follow_links ? 0 : O_NOFOLLOW), 0666);
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) close();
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
// Temporary files are hidden and short, so that any name that fits the
// directory also leaves room for one beside it.
constexpr char temp_pattern[] = ".rovat-XXXXXX";
constexpr size_t temp_prefix_length = sizeof ".rovat-" - 1;
constexpr int max_link_depth = 40;

size_t directory_length(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return slash ? static_cast<size_t>(slash - name + 1) : 0;
}

int open_directory_of(int directory, const char* name) {
    char dir[PATH_MAX];
    const size_t n = directory_length(name);
    if (n >= sizeof dir) return -1;
    std::memcpy(dir, name, n);
    dir[n] = '\0';
    return ::openat(directory, n == 0 ? "." : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A rename or an unlink lasts a power loss only once its directory is on disk.
bool sync_directory_of(int directory, const char* name) {
    const int fd = open_directory_of(directory, name);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A new empty temporary file (mode 0600) beside name; its path goes to temp.
int create_temp_beside(int directory, const char* name, char* temp, size_t size) {
    const size_t n = directory_length(name);
    if (n + sizeof temp_pattern > size) return -1;
    std::memcpy(temp, name, n);
    std::memcpy(temp + n, temp_pattern, sizeof temp_pattern);
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char* const random_part = temp + n + temp_prefix_length;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint8_t random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        for (size_t i = 0; i < sizeof random; ++i) random_part[i] = letters[random[i] % (sizeof letters - 1)];
        const int fd = ::openat(directory, temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// When this process started (whole seconds, wall clock); 0 when unknown.
time_t read_process_start_time() {
    char stat_line[1024];
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const long n = read_fully(fd, stat_line, sizeof stat_line - 1);
    ::close(fd);
    if (n <= 0) return 0;
    stat_line[n] = '\0';
    // The start time, in clock ticks after boot, is the 20th field after the
    // command name, which may itself hold blanks and parentheses.
    const char* field = std::strrchr(stat_line, ')');
    for (int i = 0; field != nullptr && i < 20; ++i) field = std::strchr(field + 1, ' ');
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    timespec since_boot{}, now{};
    if (field == nullptr || ticks_per_second <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &since_boot) != 0 ||
        ::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    const long long started_after_boot = std::strtoll(field + 1, nullptr, 10) / ticks_per_second;
    return now.tv_sec - (since_boot.tv_sec - started_after_boot);
}

// Read once: every save asks, and when the process started does not change.
time_t process_start_time() {
    static const time_t started = read_process_start_time();
    return started;
}

bool is_temp_name(const char* name) {
    if (std::strncmp(name, temp_pattern, temp_prefix_length) != 0) return false;
    const char* rest = name + temp_prefix_length;
    for (int i = 0; i < 6; ++i)
        if (!((rest[i] >= 'a' && rest[i] <= 'z') || (rest[i] >= 'A' && rest[i] <= 'Z') ||
              (rest[i] >= '0' && rest[i] <= '9')))
            return false;
    return rest[6] == '\0';
}

// A save killed before its rename leaves its temporary file; one of this
// user's that is older than this run belongs to no save in progress. (A
// second of margin for the start time's rounding.)
void remove_stale_temps(int directory, const char* name) {
    const time_t started = process_start_time();
    if (started == 0) return;
    const int dir_fd = open_directory_of(directory, name);
    if (dir_fd < 0) return;
    DIR* dir = ::fdopendir(dir_fd);
    if (dir == nullptr) {
        ::close(dir_fd);
        return;
    }
    while (const dirent* found = ::readdir(dir)) {
        if (!is_temp_name(found->d_name)) continue;
        struct stat st {};
        if (::fstatat(dir_fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && st.st_mtime < started - 1)
            ::unlinkat(dir_fd, found->d_name, 0);
    }
    ::closedir(dir);
}

// The file a save writes: name, or the end of its chain of symbolic links,
// which need not exist. False for a loop or a path too long.
bool resolve_links(int directory, const char* name, char* out, size_t size) {
    if (std::snprintf(out, size, "%s", name) >= static_cast<int>(size)) return false;
    for (int depth = 0; depth < max_link_depth; ++depth) {
        char link[PATH_MAX];
        const ssize_t n = ::readlinkat(directory, out, link, sizeof link - 1);
        if (n < 0) return errno == EINVAL || errno == ENOENT;  // not a link, or nothing there
        link[n] = '\0';
        const size_t keep = link[0] == '/' ? 0 : directory_length(out);
        if (keep + static_cast<size_t>(n) >= size) return false;
        std::memmove(out + keep, link, static_cast<size_t>(n) + 1);
    }
    return false;
}

bool user_may_write(int directory, const char* name, const struct stat& st) {
    return has_write_bit(st) && ::faccessat(directory, name, W_OK, AT_EACCESS) == 0;
}

bool copy_extended_attributes_of(const char* from, int to) {
    ssize_t size = ::listxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    std::vector<char> names(static_cast<size_t>(size));
    size = ::listxattr(from, names.data(), names.size());
    if (size < 0) return false;
    std::vector<char> value;
    for (const char* attribute = names.data(); attribute < names.data() + size;
         attribute += std::strlen(attribute) + 1) {
        const ssize_t length = ::getxattr(from, attribute, nullptr, 0);
        if (length < 0) return false;
        value.resize(static_cast<size_t>(length));
        if (::getxattr(from, attribute, value.data(), value.size()) != length ||
            ::fsetxattr(to, attribute, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// The extended attributes are read through the file's own /proc entry, as
// there are no calls for them relative to a directory handle.
bool copy_extended_attributes(int directory, const char* name, int to) {
    const int handle = ::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return false;
    char from[64];
    std::snprintf(from, sizeof from, "/proc/self/fd/%d", handle);
    const bool ok = copy_extended_attributes_of(from, to);
    ::close(handle);
    return ok;
}

// The new file takes what the old one had; false when some of it cannot be given.
bool keep_attributes(int directory, const char* name, const struct stat& st, int fd) {
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) return false;
    return ::fchmod(fd, st.st_mode & 07777) == 0 && copy_extended_attributes(directory, name, fd);
}

// to ends up holding exactly what from holds.
bool copy_contents(int from, int to) {
    uint8_t buffer[16384];
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0) return false;
    off_t copied = 0;
    for (;;) {
        const long n = read_fully(from, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return ::ftruncate(to, copied) == 0;
        if (!write_fully(to, buffer, static_cast<size_t>(n))) return false;
        copied += n;
    }
}

FileStatus status_of(const struct stat& st) {
    return FileStatus{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<uint64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, S_ISREG(st.st_mode)};
}

bool overwrite(int fd, const void* data, size_t count) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && write_fully(fd, data, count) &&
           ::ftruncate(fd, static_cast<off_t>(count)) == 0 && ::fsync(fd) == 0;
}

// The file keeps its inode, and with it its owner, links and attributes. Its
// old content goes to a temporary file first, and back if the rewrite fails.
bool rewrite_in_place(int directory, const char* name, const void* data, size_t count, FileStatus* written) {
    const int target = open_regular(directory, name, O_RDWR | O_NOFOLLOW);
    if (target < 0) return false;
    char aside[PATH_MAX];
    const int copy = create_temp_beside(directory, name, aside, sizeof aside);
    bool ok = copy >= 0 && copy_contents(target, copy) && ::fsync(copy) == 0 && sync_directory_of(directory, name);
    if (ok) {
        ok = overwrite(target, data, count) && (written == nullptr || descriptor_status(target, *written));
        // Put back, the copy stays where it is unless that worked.
        const bool restored = ok || (copy_contents(copy, target) && ::fsync(target) == 0);
        if (restored) ::unlinkat(directory, aside, 0);
    } else if (copy >= 0) {
        ::unlinkat(directory, aside, 0);
    }
    if (copy >= 0) ::close(copy);
    ::close(target);
    return ok;
}
// Writes data to a new temporary file beside name (its name left in temp)
// and flushes it to disk; on failure nothing is left behind.
bool write_temporary_beside(int directory, const char* name, mode_t mode, const void* data, size_t count,
                            char (&temp)[PATH_MAX]) {
    const int fd = create_temp_beside(directory, name, temp, sizeof temp);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && write_fully(fd, data, count) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) ::unlinkat(directory, temp, 0);
    return ok;
}

// Gives temp the name target unless target exists; errno EEXIST then.
bool rename_without_replacing(int directory, const char* temp, const char* target) {
    if (::renameat2(directory, temp, directory, target, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name just as well.
    if (::linkat(directory, temp, directory, target, 0) != 0) return false;
    ::unlinkat(directory, temp, 0);
    return true;
}

mode_t creation_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
}  // namespace

bool descriptor_status(int fd, FileStatus& status) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    status = status_of(st);
    return true;
}

bool file_status(int directory, const char* name, FileStatus& status) {
    struct stat st {};
    if (::fstatat(directory, name, &st, 0) != 0) return false;
    status = status_of(st);
    return true;
}

namespace {
int open_image(int directory, const char* name) {
    return ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// The image from an open descriptor (at its start), once fstat has told a
// regular file of the image's size.
ImageRead image_of_descriptor(int fd, void* buffer, size_t size) {
    struct stat st {};
    ImageRead result{ImageFailure::none, 0, 0, {}};
    if (::fstat(fd, &st) != 0) {
        result = {ImageFailure::read_error, errno, 0, {}};
    } else if (S_ISDIR(st.st_mode)) {
        result.failure = ImageFailure::directory;
    } else if (!S_ISREG(st.st_mode)) {
        result.failure = ImageFailure::not_regular;
    } else if (static_cast<uint64_t>(st.st_size) != size) {
        result = {ImageFailure::wrong_size, 0, static_cast<uint64_t>(st.st_size), {}};
    } else {
        result.status = status_of(st);
        const long got = read_fully(fd, buffer, size);
        if (got < 0) result = {ImageFailure::read_error, errno, 0, {}};
        // Shortened since fstat: what is there now is not a whole image.
        else if (static_cast<size_t>(got) != size)
            result = {ImageFailure::wrong_size, 0, static_cast<uint64_t>(got), {}};
    }
    return result;
}
}  // namespace

ImageRead read_file_image(int directory, const char* name, void* buffer, size_t size) {
    const int fd = open_image(directory, name);
    if (fd < 0) return {ImageFailure::cannot_open, errno, 0, {}};
    const ImageRead result = image_of_descriptor(fd, buffer, size);
    ::close(fd);
    return result;
}

namespace {
// The image of an open file as ImageReader tells it.
ImageRead image_without_status(int fd, void* buffer, size_t size) {
    // A positioned read neither takes anything from a pipe, a FIFO or a
    // terminal (they refuse it) nor reads a directory; a byte asked for
    // beyond the image tells that the file ends with it.
    const ssize_t got = ::pread(fd, buffer, size + 1, 0);
    return got >= 0 && static_cast<size_t>(got) == size ? ImageRead{ImageFailure::none, 0, 0, {}}
                                                        : image_of_descriptor(fd, buffer, size);
}
}  // namespace

ImageRead ImageReader::read(int directory, const char* name, void* buffer, size_t size) {
    if (count_ == batch) close_batch();
    int fd = open_image(directory, name);
    // Out of descriptors while some wait to be closed: as if they were not.
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && count_ > 0) {
        close_batch();
        fd = open_image(directory, name);
    }
    if (fd < 0) return {ImageFailure::cannot_open, errno, 0, {}};
    const ImageRead result = image_without_status(fd, buffer, size);
    open_[count_++] = fd;
    return result;
}

void ImageReader::close_batch() {
    // Descriptors taken one after another are consecutive but where others
    // were open already: each run of them is closed in one call.
    std::sort(open_, open_ + count_);
    int first = 0;
    while (first < count_) {
        int last = first + 1;
        while (last < count_ && open_[last] == open_[last - 1] + 1) ++last;
        const auto low = static_cast<unsigned>(open_[first]), high = static_cast<unsigned>(open_[last - 1]);
        if (last - first == 1 || ::close_range(low, high, 0) != 0)
            for (int i = first; i < last; ++i) ::close(open_[i]);
        first = last;
    }
    count_ = 0;
}

bool save_file_atomically(int directory, const char* name, const void* data, size_t count, FileStatus* written) {
    char target[PATH_MAX];
    if (name == nullptr || name[0] == '\0' || !resolve_links(directory, name, target, sizeof target)) return false;
    remove_stale_temps(directory, target);
    struct stat existing {};
    const bool replacing = ::fstatat(directory, target, &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replacing && errno != ENOENT) return false;
    if (replacing && (!S_ISREG(existing.st_mode) || !user_may_write(directory, target, existing))) return false;

    // The temporary file lives beside the target so that rename is atomic.
    char temp[PATH_MAX];
    const int fd = create_temp_beside(directory, target, temp, sizeof temp);
    if (fd < 0) return false;
    const bool kept = replacing ? existing.st_nlink == 1 && keep_attributes(directory, target, existing, fd)
                                : ::fchmod(fd, creation_mode()) == 0;
    bool ok = kept && write_fully(fd, data, count) && ::fsync(fd) == 0 &&
              (written == nullptr || descriptor_status(fd, *written));
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::renameat(directory, temp, directory, target) == 0;
    if (!ok) {
        ::unlinkat(directory, temp, 0);
        return replacing && !kept && rewrite_in_place(directory, target, data, count, written);
    }
    return sync_directory_of(directory, target);
}

NameKind kind_of_name(int directory, const char* name) {
    struct stat st {};
    if (::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NameKind::missing : NameKind::unknown;
    if (S_ISLNK(st.st_mode)) return NameKind::symbolic_link;
    return S_ISREG(st.st_mode) ? NameKind::regular : NameKind::other;
}

bool create_file_whole(int directory, const char* name, const void* data, size_t count) {
    char temp[PATH_MAX];
    if (!write_temporary_beside(directory, name, creation_mode(), data, count, temp)) return false;
    if (rename_without_replacing(directory, temp, name)) return sync_directory_of(directory, name);
    ::unlinkat(directory, temp, 0);
    return false;
}

bool save_new_file(int directory, const char* base, int last, const void* data, size_t count, char* used,
                   size_t used_size) {
    if (base == nullptr || base[0] == '\0') return false;
    char temp[PATH_MAX];
    if (!write_temporary_beside(directory, base, 0600, data, count, temp)) return false;
    bool ok = false;
    for (int number = 0; number <= last && !ok; ++number) {
        const int n = number == 0 ? std::snprintf(used, used_size, "%s", base)
                                  : std::snprintf(used, used_size, "%s.%d", base, number);
        if (n < 0 || static_cast<size_t>(n) >= used_size) break;
        ok = rename_without_replacing(directory, temp, used);
        if (!ok && errno != EEXIST) break;
    }
    if (ok) {
        sync_directory_of(directory, base);
    } else {
        ::unlinkat(directory, temp, 0);
    }
    return ok;
}

bool current_directory(char* buffer, size_t size) { return ::getcwd(buffer, size) != nullptr; }

int open_directory_handle(int directory, const char* path) {
    // A handle for looking names up only; like entering the directory, that
    // needs search permission on it, which looking up "." there checks.
    const int handle = ::openat(directory, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (handle >= 0 && ::fstatat(handle, ".", &st, 0) != 0) {
        ::close(handle);
        return -1;
    }
    return handle;
}

bool directory_handle_path(int handle, char* buffer, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    const ssize_t n = ::readlink(link, buffer, size);
    if (n <= 0 || static_cast<size_t>(n) >= size || buffer[0] != '/') return false;
    buffer[n] = '\0';
    // A removed directory has no path any more.
    struct stat st {};
    return ::fstat(handle, &st) == 0 && st.st_nlink > 0;
}

void close_directory_handle(int handle) {
    if (handle >= 0) ::close(handle);
}

namespace {
using EntryVisitor = void (*)(const DirectoryEntry& entry, void* context);

// Reads every name of the directory that is not hidden; false when it cannot be read.
template <class Each>
bool read_directory(int directory, Each each) {
    const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    while (const dirent* found = ::readdir(dir))
        if (found->d_name[0] != '.') each(::dirfd(dir), *found);
    ::closedir(dir);
    return true;
}

bool visit_regular_files(int directory, EntryFilter keep, EntryVisitor visit, void* context) {
    return read_directory(directory, [&](int fd, const dirent& found) {
        struct stat st {};
        if (::fstatat(fd, found.d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
        const DirectoryEntry entry{static_cast<uint64_t>(st.st_size), found.d_name};
        if (keep == nullptr || keep(entry)) visit(entry, context);
    });
}

void add_to_list(const DirectoryEntry& entry, void* context) {
    static_cast<NameList*>(context)->add(entry.name, entry.size);
}
}  // namespace

bool regular_file_size(int directory, const char* name, uint64_t& size) {
    struct stat st {};
    if (::fstatat(directory, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool search_directory(int directory, EntryFilter keep, NameList& list) {
    list.clear();
    const bool read = visit_regular_files(directory, keep, add_to_list, &list);
    list.sort();
    return read;
}

bool search_directory_names(int directory, EntryFilter keep, NameList& list) {
    list.clear();
    const bool read = read_directory(directory, [&](int, const dirent& found) {
        const unsigned char type = found.d_type;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) return;
        const DirectoryEntry entry{0, found.d_name};
        if (keep == nullptr || keep(entry)) list.add(found.d_name, 0);
    });
    list.sort();
    return read;
}

}  // namespace rovat::os
