// File and directory services (POSIX). The only file I/O of the program.
// What reaches the file system is in files.cpp; names, the name list and
// the standard streams are in names.cpp, so that a file layer held in
// memory (the session fuzzer's) can be linked in place of files.cpp alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rovat::os {

// A directory handle: names that are not absolute are looked up from it, so
// the program never needs to change its current directory. This one stands
// for the current directory itself, the one the program was started in.
inline constexpr int current_directory_handle = -100;

class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    // A regular file only, opened without waiting: a FIFO, a terminal or a
    // device under the name counts as a file that cannot be opened. A file
    // without any write bit is not opened for writing, even by root.
    bool open_read_write(int directory, const char* name);
    bool open_regular_read(int directory, const char* name);
    // Any file that can be read, a pipe or a device too.
    bool open_read(const char* name);
    // Write-only, neither created nor truncated: a printer device.
    bool open_write(int directory, const char* name);
    // A FIFO for writing, failing at once when no process has it open for reading.
    bool open_write_to_reader(int directory, const char* name);
    // This process's standard input, read through a descriptor of its own.
    bool open_standard_input();
    // Create or truncate a regular file, mode 0666 before the umask; without
    // follow_links a symbolic link under the name is a failure.
    bool create(int directory, const char* name, bool follow_links = true);
    // Bytes read (up to count, fewer only at the end), or -1.
    long read(void* buffer, size_t count);
    bool rewind();
    // True only when every byte was written.
    bool write(const void* data, size_t count);
    void close();
    bool is_open() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// What tells one state of a file from another without reading it.
struct FileStatus {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified_ns = 0;  // modification time, nanoseconds since the epoch
    bool regular = false;
};
// The status of an open descriptor; false when it cannot be told.
bool descriptor_status(int fd, FileStatus& status);
// The status of the file name reaches from directory (through its symbolic
// links); false when nothing is there or it cannot be told.
bool file_status(int directory, const char* name, FileStatus& status);

// Why a file could not be read as one image of a fixed size.
enum class ImageFailure : uint8_t { none, cannot_open, directory, not_regular, wrong_size, read_error };
struct ImageRead {
    ImageFailure failure;
    int error;  // errno, for cannot_open and read_error
    uint64_t size;  // the file's size, for wrong_size
    FileStatus status;  // of the file read, when failure is none
};
// Reads exactly size bytes from a regular file of exactly that size. It is
// opened without blocking, so a FIFO or a device can neither hold the program
// nor be read; nothing else than such a file is read.
ImageRead read_file_image(int directory, const char* name, void* buffer, size_t size);
// read_file_image for a reader of many files that needs no status (it is
// left empty), each of which then costs an open and a read. buffer holds
// size + 1 bytes, and a file that reads as exactly size bytes is taken
// without asking for its status; any other goes the way of read_file_image,
// so each refusal is the same. A file other than a regular one is read only
// when it allows reads at a position (a pipe, a FIFO or a terminal does
// not), and taken only when it gives exactly size bytes. The descriptors
// are closed a batch at a time, all in one system call: a file stays open
// (unused) until its batch is full, an open finds no descriptor left, or
// the reader ends.
class ImageReader {
public:
    ImageReader() = default;
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;
    ~ImageReader() { close_batch(); }
    ImageRead read(int directory, const char* name, void* buffer, size_t size);

private:
    void close_batch();
    static constexpr int batch = 16;
    int open_[batch]{};
    int count_ = 0;
};

// Replaces the file name (the end of its symbolic links, created when
// missing) with data, or leaves it as it was and returns false. A file the
// user may not write, or one without any write bit, is not replaced. A temporary file beside it takes its
// owner, group, mode and extended attributes and is renamed over it; when
// those cannot be kept, or the file has other links, it is rewritten in place
// after its old content is copied aside. The directory is flushed to disk
// before success is reported, and temporary files that an earlier run left
// behind there are removed.
// The status of the file as written goes to written when it is given.
bool save_file_atomically(int directory, const char* name, const void* data, size_t count,
                          FileStatus* written = nullptr);
// Writes data as a new file, mode 0600, named base, or base.1 ... base.last
// when those exist. The name appears only with the whole content, after it
// is on disk, and never replaces a file, even one made meanwhile. The name
// taken is stored in used; false when none could be written.
bool save_new_file(int directory, const char* base, int last, const void* data, size_t count, char* used,
                   size_t used_size);

// What a name stands for, a symbolic link not followed; unknown when that
// cannot be found out (errno says why).
enum class NameKind : uint8_t { missing, regular, symbolic_link, other, unknown };
NameKind kind_of_name(int directory, const char* name);

// Creates name holding data through a temporary file, so that it appears
// whole or not at all; false, and nothing created, when the name exists.
bool create_file_whole(int directory, const char* name, const void* data, size_t count);

// Text for the user on standard output or standard error, without stdio
// or iostreams (whose start-up the program would otherwise pay for).
void write_standard_output(const char* text);
void write_standard_error(const char* text);
// Text from outside (a file name, a setting, TERM, a message of another
// program) on standard error, every control character in it shown as '?'
// so that none can reach the terminal as a command: the C0 controls, DEL,
// and the C1 controls as UTF-8 spells them (U+0080 to U+009F).
void write_standard_error_shown(const char* text);
// count bytes to standard output; false when they could not all be written.
bool write_standard_output(const void* bytes, size_t count);

// The current directory's absolute path, NUL-terminated; false when it cannot be read.
bool current_directory(char* buffer, size_t size);
// A handle on the directory path names (from directory when relative), one
// that survives its renaming; -1 when there is none or it may not be entered.
int open_directory_handle(int directory, const char* path);
// The absolute path a directory handle now has, NUL-terminated; false when
// it cannot be told (the directory was removed, no /proc).
bool directory_handle_path(int handle, char* buffer, size_t size);
void close_directory_handle(int handle);
// $HOME, or the empty string.
const char* home_directory();
// path with a leading "~" (alone or before '/') replaced by the home
// directory; false when the result does not fit in size.
bool expand_home(const char* path, char* out, size_t size);

// Names are code page 437 on the screen and UTF-8 in the file system.
// A typed name as a native one; false when it does not fit in size.
bool native_from_cp437(const uint8_t* text, int count, char* out, size_t size);
// A native name as code page 437 characters, '?' for what code page 437
// cannot hold; writes at most width of them and returns how many the whole
// name has.
int cp437_from_native(const char* name, uint8_t* out, int width);

// One file of a directory, as a listing meets it.
struct DirectoryEntry {
    uint64_t size;
    const char* name;
};
using EntryFilter = bool (*)(const DirectoryEntry& entry);

// A directory's names, kept compactly: all in one arena, each after its
// size, and sorted as indices into it, so that a hundred thousand names
// take a few megabytes rather than a fixed slot each.
class NameList {
public:
    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    const char* name(size_t i) const { return arena_.data() + starts_[i] + sizeof(uint64_t); }
    uint64_t file_size(size_t i) const;
    void clear();
    void add(const char* name, uint64_t size);
    // Into the order of strcmp.
    void sort();

private:
    std::vector<char> arena_;
    std::vector<uint32_t> starts_;
};

// Every regular file (symbolic links followed) that keep accepts, hidden
// ones (a leading '.') left out, sorted by name; false when the directory
// cannot be read.
bool search_directory(int directory, EntryFilter keep, NameList& list);
// The same without asking the file system about each file: only the names
// that keep accepts (its size is 0), and what the directory itself tells
// is not a regular file (a subdirectory, a FIFO, a device) left out. A name
// kept may still turn out to be no regular file once it is opened.
bool search_directory_names(int directory, EntryFilter keep, NameList& list);
// The size of name when it is a regular file (symbolic links followed).
bool regular_file_size(int directory, const char* name, uint64_t& size);

}  // namespace rovat::os
