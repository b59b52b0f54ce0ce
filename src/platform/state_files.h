// The files a session keeps in its state directory ($XDG_STATE_HOME/rovat):
// its recovery file, made whole once and then overwritten in place, locked
// while the session lives, the files of sessions that ended, and the locks
// on the reports sessions have open. Every name holds this host's name, so files of another host sharing
// the directory are never opened.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rovat::os {

// $XDG_STATE_HOME/rovat, else $HOME/.local/state/rovat (a relative
// XDG_STATE_HOME is ignored, as the convention says); false when there is
// neither, or the path does not fit in size.
bool state_directory_path(char* out, size_t size);

// What a recovery file says about the session that wrote it.
struct SessionIdentity {
    char user[256];
    char host[256];
    char boot_id[256];  // empty when the system does not say
    uint32_t pid;
};
void session_identity(SessionIdentity& identity);
// The wall clock in nanoseconds since the epoch.
int64_t wall_clock_ns();
// A wall-clock time as local MM/DD/YY HH:MM (15 bytes with the NUL).
void local_time_text(int64_t ns, char text[15]);

// A file's device and inode, which tell one report file from another.
struct FileId {
    uint64_t device;
    uint64_t inode;
};
bool file_id(const char* name, FileId& id);

class StateDirectory {
public:
    StateDirectory() = default;
    StateDirectory(const StateDirectory&) = delete;
    StateDirectory& operator=(const StateDirectory&) = delete;
    ~StateDirectory();

    // Creates the directory when missing (mode 0700, its parents too) and
    // keeps a handle on it; false when it cannot be used.
    bool open(const char* path, const char* host);
    bool usable() const { return directory_ >= 0; }

    // Replaces this session's file with data: a temporary file, locked,
    // written, flushed to disk and renamed over the name, then the directory
    // flushed, so the name only ever holds a whole state. The file stays
    // locked until it is removed or the process ends.
    bool write_own(const void* data, size_t count);
    // Overwrites count bytes at offset of that same file, in place, and
    // flushes them to disk: no new file, no rename, the lock kept. Only
    // within the bytes write_own gave it, so its size and blocks stay and
    // flushing the data alone makes it durable; false when there is no such
    // file (none written, or its name no longer leads to it) or the write
    // fails, whereupon the bytes there are undefined.
    bool overwrite_own(size_t offset, const void* data, size_t count);
    void remove_own();
    bool has_own() const { return own_fd_ >= 0; }

    // A file of this host's ended sessions, locked by this process (so no
    // other session offers it meanwhile) until it is settled.
    struct Found {
        char name[256];
        int fd;  // -1 for a name that is no regular file
        int64_t modified_ns;
    };
    // Every such file, newest first. Temporary files of ended sessions are
    // removed on the way; files of live sessions are left out.
    std::vector<Found> take_ended();
    // Up to size bytes of a found file; -1 when it cannot be read.
    long read_found(const Found& found, uint8_t* buffer, size_t size) const;
    // The three ways to settle a found file: removed, renamed to NAME.bad, or
    // left for a later start.
    void remove_found(Found& found);
    bool set_aside(Found& found, char* new_name, size_t size);
    static void release(Found& found);

    // Holds the lock that says this process has the report file id open;
    // false when another live process holds it (its process id in holder)
    // or the lock cannot be made. Any lock held before is let go first.
    bool lock_report(const FileId& id, uint32_t& holder);
    void unlock_report();
    bool holds_report(const FileId& id) const {
        return lock_fd_ >= 0 && locked_.device == id.device && locked_.inode == id.inode;
    }
    bool holds_a_report() const { return lock_fd_ >= 0; }
    // The process id of another live process of this host that has the
    // report file id open (0 when it did not say), or -1 for none.
    long report_holder(const FileId& id) const;

private:
    int directory_ = -1;
    char host_[72] = {};  // this host's name as file names hold it (64 characters at most)
    char own_[256] = {};
    int own_fd_ = -1;
    size_t own_size_ = 0;  // as write_own made it
    char lock_[256] = {};
    int lock_fd_ = -1;
    FileId locked_{};
};

}  // namespace rovat::os
