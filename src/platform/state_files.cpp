/*
 * Keeps a session's recovery data and its report locks as files in one directory, with flock as
 * the sign that a session still lives. StateDirectory::open has to succeed first, since the other
 * calls work relative to directory_. write_own makes the session's file and leaves its locked
 * descriptor in own_fd_, through which overwrite_own then writes. A later session gets the files
 * whose lock is free from take_ended and settles each by remove_found, set_aside or release. The
 * kernel drops a flock when its last descriptor closes, so even a killed session is recognised as
 * ended.
 */
#include "platform/state_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/descriptor_io.h"

namespace rovat::os {

namespace {

// The suffix decides what take_ended does with a name: .rec is offered, .tmp is cleared away, and
// anything else, such as .lock, is passed over.
constexpr const char* own_suffix = ".rec";
constexpr const char* temporary_suffix = ".tmp";
constexpr const char* lock_suffix = ".lock";

bool ends_with(const char* s, const char* suffix) {
    const size_t n = std::strlen(s), m = std::strlen(suffix);
    return n >= m && std::strcmp(s + n - m, suffix) == 0;
}

// mkdir -p with mode 0700 for every directory it makes.
bool make_directories(const char* path) {
    char partial[PATH_MAX];
    const size_t n = std::strlen(path);
    if (n == 0 || n >= sizeof partial) return false;
    std::memcpy(partial, path, n + 1);
    // Starts at 1 so that a leading '/' is not cut to an empty path, and runs to the NUL so that
    // the last part is made too: "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4.
    for (size_t i = 1; i <= n; ++i) {
        if (partial[i] != '/' && partial[i] != '\0') continue;
        const char kept = partial[i];
        partial[i] = '\0';
        if (::mkdir(partial, 0700) != 0 && errno != EEXIST) return false;
        partial[i] = kept;
    }
    return true;
}

int64_t modified_ns(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A lock taken on an open file only counts while the name still leads to
// that file: a session may have renamed a newer one over it, or removed it.
bool still_named(int directory, const char* name, int fd) {
    struct stat by_fd {
    }, by_name{};
    return ::fstat(fd, &by_fd) == 0 && ::fstatat(directory, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
           by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

// The process id in a name HOST_PID_..., 0 when there is none.
pid_t pid_in_name(const char* name, size_t host_length) {
    // Skips the host and its '_': with host "pc", "pc_412_18f.tmp" gives 412.
    const char* p = name + host_length + 1;
    char* end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    return end != p && *end == '_' && pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Signal 0 sends nothing and just checks the process; EPERM means it exists but belongs to someone
// else.
bool process_alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

bool state_directory_path(char* out, size_t size) {
    const char* state = std::getenv("XDG_STATE_HOME");
    int n = -1;
    if (state != nullptr && state[0] == '/') {
        n = std::snprintf(out, size, "%s/rovat", state);
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        n = std::snprintf(out, size, "%s/.local/state/rovat", home);
    }
    // snprintf returns the length it wanted, without the NUL, so n equal to size is already a cut
    // path. n is still -1 when neither variable held an absolute path.
    return n > 0 && static_cast<size_t>(n) < size;
}

void session_identity(SessionIdentity& identity) {
    identity = SessionIdentity{};
    identity.pid = static_cast<uint32_t>(::getpid());
    // The last byte stays 0 from the reset above, since gethostname need not end a name it had to
    // cut.
    if (::gethostname(identity.host, sizeof identity.host - 1) != 0) std::strcpy(identity.host, "localhost");
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        std::snprintf(identity.user, sizeof identity.user, "%s", found->pw_name);
    } else {
        std::snprintf(identity.user, sizeof identity.user, "%u", static_cast<unsigned>(::geteuid()));
    }
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, identity.boot_id, sizeof identity.boot_id - 1);
        // A failed read gives -1 and so an empty boot_id; the next line cuts the newline the
        // kernel adds.
        identity.boot_id[n > 0 ? n : 0] = '\0';
        identity.boot_id[std::strcspn(identity.boot_id, "\n")] = '\0';
        ::close(fd);
    }
}

int64_t wall_clock_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void local_time_text(int64_t ns, char text[15]) {
    const time_t seconds = static_cast<time_t>(ns / 1000000000);
    tm local{};
    // The 14 characters and the NUL fill text exactly, and so does the fallback.
    if (::localtime_r(&seconds, &local) == nullptr || std::strftime(text, 15, "%m/%d/%y %H:%M", &local) == 0)
        std::strcpy(text, "--/--/-- --:--");
}

bool file_id(const char* name, FileId& id) {
    struct stat st {};
    // stat follows symbolic links, so different names for one report give the same id. On failure
    // id is left as it was.
    if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = FileId{st.st_dev, st.st_ino};
    return true;
}

// The session's own recovery file is left in place and just loses its lock, so a later take_ended
// can offer it; remove_own has to be called first when nothing should remain. The report's lock
// file, by contrast, is removed here.
StateDirectory::~StateDirectory() {
    unlock_report();
    if (own_fd_ >= 0) ::close(own_fd_);
    if (directory_ >= 0) ::close(directory_);
}

bool StateDirectory::open(const char* path, const char* host) {
    if (!make_directories(path)) return false;
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Another user's directory could be made to hold anything: only our own is used.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        ::close(fd);
        return false;
    }
    if ((st.st_mode & 077) != 0) ::fchmod(fd, 0700);
    directory_ = fd;
    // Only letters, digits, '-' and '.' from the host name, so that the name
    // splits cleanly at its '_'.
    size_t i = 0;
    // "my_pc" becomes "my-pc". The limit of 64 leaves room for the NUL in host_.
    for (; host[i] != '\0' && i < 64; ++i) {
        const char c = host[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
        host_[i] = plain ? c : '-';
    }
    host_[i] = '\0';
    return true;
}

bool StateDirectory::write_own(const void* data, size_t count) {
    if (directory_ < 0) return false;
    // The name is made once and outlives remove_own, so each later write replaces the same file.
    if (own_[0] == '\0') {
        std::snprintf(own_, sizeof own_, "%s_%d_%llx%s", host_, static_cast<int>(::getpid()),
                      static_cast<unsigned long long>(wall_clock_ns()), own_suffix);
    }
    char temporary[sizeof own_ + 8];
    // The 4 is the length of own_suffix and must change with it: "pc_412_18f.rec" becomes
    // "pc_412_18f.tmp".
    std::snprintf(temporary, sizeof temporary, "%.*s%s", static_cast<int>(std::strlen(own_) - 4), own_,
                  temporary_suffix);
    ::unlinkat(directory_, temporary, 0);  // one of ours that a failed write left
    const int fd = ::openat(directory_, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Locked before it gets the name: the name never leads to an unlocked
    // file while this session lives.
    const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && write_fully(fd, data, count) && ::fsync(fd) == 0 &&
                         ::renameat(directory_, temporary, directory_, own_) == 0;
    // After a failure own_fd_ and own_size_ still describe the earlier file, which keeps its lock
    // and its contents.
    if (!written) {
        ::unlinkat(directory_, temporary, 0);
        ::close(fd);
        return false;
    }
    ::fsync(directory_);
    // The earlier file has lost its name to the rename by now, so letting its lock go exposes
    // nothing.
    if (own_fd_ >= 0) ::close(own_fd_);
    own_fd_ = fd;
    own_size_ = count;
    return true;
}

bool StateDirectory::overwrite_own(size_t offset, const void* data, size_t count) {
    // offset is checked first so that the subtraction cannot wrap, as offset + count could. With
    // 100 bytes, offset 90 and count 20 are refused because 20 > 10.
    if (own_fd_ < 0 || offset > own_size_ || count > own_size_ - offset) return false;
    // Removed or replaced behind our back: what is written here would be
    // kept under no name.
    if (!still_named(directory_, own_, own_fd_)) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::pwrite(own_fd_, p, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, or the loop might not end.
        if (n <= 0) return false;
        p += n;
        offset += static_cast<size_t>(n);
        count -= static_cast<size_t>(n);
    }
    return ::fdatasync(own_fd_) == 0;
}

void StateDirectory::remove_own() {
    if (own_fd_ < 0) return;
    ::unlinkat(directory_, own_, 0);
    ::fsync(directory_);
    ::close(own_fd_);
    own_fd_ = -1;
    own_size_ = 0;
}

std::vector<StateDirectory::Found> StateDirectory::take_ended() {
    std::vector<Found> found;
    if (directory_ < 0) return found;
    // A fresh open, because closedir closes the descriptor it was given and directory_ must
    // survive. It also has its own read position, so each call lists from the start.
    const int listing = ::openat(directory_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0) ::close(listing);
        return found;
    }
    const size_t host_length = std::strlen(host_);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // The '_' check keeps host "pc" from taking the files of host "pc2".
        if (std::strncmp(name, host_, host_length) != 0 || name[host_length] != '_') continue;
        // A name cut to fit Found could lead to a different file later.
        if (std::strlen(name) >= sizeof Found{}.name) continue;
        if (ends_with(name, temporary_suffix)) {
            // Left by a session killed in the middle of a write.
            const int fd = ::openat(directory_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // The process check covers the moment in write_own between creating the temporary file
            // and locking it, when a free lock does not yet mean an ended session.
            if (fd >= 0 && !process_alive(pid_in_name(name, host_length)) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                still_named(directory_, name, fd))
                ::unlinkat(directory_, name, 0);
            if (fd >= 0) ::close(fd);
            continue;
        }
        if (!ends_with(name, own_suffix)) continue;
        Found f{};
        std::snprintf(f.name, sizeof f.name, "%s", name);
        // What is no regular file is still reported, with fd -1: read_found refuses it and
        // remove_found leaves it, but set_aside can rename it.
        f.fd = -1;
        struct stat st {};
        if (::fstatat(directory_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        f.modified_ns = modified_ns(st);
        if (S_ISREG(st.st_mode)) {
            // O_NONBLOCK keeps the open from hanging if a FIFO has taken the name since fstatat.
            // This session's own file drops out at the lock below, because flock conflicts between
            // two opens of a file even within one process.
            const int fd = ::openat(directory_, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            // A live session holds its lock; one that ended left it free.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !still_named(directory_, name, fd)) {
                ::close(fd);
                continue;
            }
            // Stays open, and so locked, until release closes it; the caller has to settle each
            // entry.
            f.fd = fd;
        }
        found.push_back(f);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified_ns > b.modified_ns; });
    return found;
}

// Reads at explicit offsets, so it can be repeated on the same file. A result equal to size may
// mean that the file goes on.
long StateDirectory::read_found(const Found& found, uint8_t* buffer, size_t size) const {
    if (found.fd < 0) return -1;
    size_t total = 0;
    while (total < size) {
        const ssize_t n = ::pread(found.fd, buffer + total, size - total, static_cast<off_t>(total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    return static_cast<long>(total);
}

void StateDirectory::remove_found(Found& found) {
    // Unlinks by name, so it first makes sure the name still leads to the file that was locked and
    // read.
    if (found.fd >= 0 && still_named(directory_, found.name, found.fd)) ::unlinkat(directory_, found.name, 0);
    release(found);
}

// Tries NAME.bad, then NAME.bad.1 to NAME.bad.9, moving on only when the name is taken. The new
// name no longer ends in .rec, so take_ended passes it over. The lock is let go whether or not the
// rename worked, and new_name means something only on true.
bool StateDirectory::set_aside(Found& found, char* new_name, size_t size) {
    bool moved = false;
    for (int n = 0; n < 10 && !moved; ++n) {
        const int length = n == 0 ? std::snprintf(new_name, size, "%s.bad", found.name)
                                  : std::snprintf(new_name, size, "%s.bad.%d", found.name, n);
        if (length < 0 || static_cast<size_t>(length) >= size) break;
        // Never over an earlier refused file.
        moved = ::renameat2(directory_, found.name, directory_, new_name, RENAME_NOREPLACE) == 0;
        if (!moved && errno != EEXIST) break;
    }
    release(found);
    return moved;
}

void StateDirectory::release(Found& found) {
    if (found.fd >= 0) ::close(found.fd);
    // Makes a second release harmless.
    found.fd = -1;
}

namespace {
// Device 0x803 and inode 42 on host "pc" give "pc_803_2a.lock", so all sessions of a host meet at
// one name whatever path led them to the report.
void lock_name(char* name, size_t size, const char* host, const FileId& id) {
    std::snprintf(name, size, "%s_%llx_%llx%s", host, static_cast<unsigned long long>(id.device),
                  static_cast<unsigned long long>(id.inode), lock_suffix);
}
}  // namespace

long StateDirectory::report_holder(const FileId& id) const {
    // Our own lock has to be ruled out first: a second open of the lock file would conflict with
    // it, and this process would be reported as the other holder.
    if (directory_ < 0 || holds_report(id)) return -1;
    char name[sizeof lock_];
    lock_name(name, sizeof name, host_, id);
    // Without O_CREAT, so that asking leaves no lock file behind.
    const int fd = ::openat(directory_, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    long holder = -1;
    // Taken and let go at once: only a live holder keeps it from us.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char text[16] = {};
        // "412" and a newline give 412; a file still empty gives 0, as its holder locks before it
        // writes its id.
        holder = ::pread(fd, text, sizeof text - 1, 0) > 0 ? std::strtol(text, nullptr, 10) : 0;
    }
    ::close(fd);
    return holder;
}

// False means another open file holds the lock. True does not prove that this process has it,
// since it is also returned when no lock could be had; holds_report tells.
bool StateDirectory::lock_report(const FileId& id, uint32_t& holder) {
    unlock_report();
    holder = 0;
    if (directory_ < 0) return true;
    char name[sizeof lock_];
    lock_name(name, sizeof name, host_, id);
    // Between our open and our flock the former holder may remove the name in unlock_report. The
    // lock would then be on a nameless file that no other session meets, so the open is tried
    // again, three times in all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::openat(directory_, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return true;  // no lock can be had: nothing to tell
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            char text[16] = {};
            if (::pread(fd, text, sizeof text - 1, 0) > 0)
                holder = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
            ::close(fd);
            return false;
        }
        if (!still_named(directory_, name, fd)) {
            ::close(fd);
            continue;
        }
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(::getpid()));
        // Emptied first, to clear the id left by a session that ended without unlock_report.
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text, static_cast<size_t>(n), 0) != n) {
            // The lock holds without its process id.
        }
        lock_fd_ = fd;
        locked_ = id;
        std::memcpy(lock_, name, sizeof lock_);
        return true;
    }
    return true;
}

void StateDirectory::unlock_report() {
    if (lock_fd_ < 0) return;
    // Removed while still held, so no other process locks the name meanwhile.
    ::unlinkat(directory_, lock_, 0);
    ::close(lock_fd_);
    // holds_report and holds_a_report go by this value, so locked_ can keep its old id.
    lock_fd_ = -1;
    lock_[0] = '\0';
}

}  // namespace rovat::os
