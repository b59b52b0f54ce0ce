// Every function of platform/files.cpp, on one directory held in memory.
#include "memory_files.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "platform/files.h"

namespace rovat::os {
namespace {

// The one path that exists: locate accepts an absolute name only at or below it, and
// current_directory reports it, so a name built from the reported directory leads back to the same
// files.
constexpr char root[] = "/memory";
// Without the terminator: 7 for "/memory", so name[root_length] is the first character after the
// prefix.
constexpr size_t root_length = sizeof root - 1;
constexpr uint64_t memory_device = 0x6d656d;
// Files are numbered from 2 on, so none ever shares the directory's inode.
constexpr uint64_t root_inode = 1;
// Far above any real descriptor, so that none is taken for one of these.
constexpr int first_handle = 1 << 24;
constexpr int first_descriptor = 1 << 25;

// A slot of the file table. Its index is what a Place and an OpenFile hold, so a file must stay in
// its slot for as long as it exists.
struct MemoryFile {
    bool used = false;
    char name[NAME_MAX + 1] = {};
    std::vector<uint8_t> bytes;  // its storage kept from input to input
    uint64_t inode = 0;
    int64_t modified_ns = 0;
    bool changed = false;  // written again since it was made
};
// A directory that holds more would be a full disk.
constexpr int capacity = 128;
MemoryFile files[capacity];
uint64_t next_inode = root_inode + 1;
int64_t clock_ns = 0;

struct OpenFile {
    int file = -1;  // -1: this descriptor is free
    size_t position = 0;
};
// Eight files can be open at once; the next open fails with EMFILE.
OpenFile descriptors[8];

// Called at every change of content. As the clock only moves forward between resets, two writes
// never carry the same time, and a rewrite of equal size still shows in the status.
void touch(MemoryFile& file) {
    clock_ns += 1000000;  // each write a millisecond later than the one before
    file.modified_ns = clock_ns;
}

// What a name reaches from a directory handle.
enum class Reach : uint8_t { file, directory, missing, refused };
struct Place {
    Reach reach;
    int file;  // for Reach::file
    const char* leaf;  // the name within the directory, for file and missing
};

// Sets errno and builds the result in one step, so that locate can return it directly; read_image
// and kind_of_name read that errno afterwards.
Place refuse(int error) {
    errno = error;
    return {Reach::refused, -1, nullptr};
}

bool is_handle(int directory) { return directory == current_directory_handle || directory >= first_handle; }

// Resolves a name for the functions below. It sets errno for missing and refused but leaves it
// alone for file and directory, so callers that object to those set EISDIR or EEXIST themselves.
// The leaf points into the caller's name and is valid only as long as that is.
Place locate(int directory, const char* name) {
    if (name == nullptr) return refuse(EFAULT);
    if (name[0] == '/') {
        // The character after the prefix must end the name or be a slash: "/memory" and
        // "/memory/a" pass, "/memoryx" does not. For an absolute name the directory handle is not
        // looked at, as with the POSIX *at calls.
        if (std::strncmp(name, root, root_length) != 0 || (name[root_length] != '/' && name[root_length] != '\0'))
            return refuse(ENOENT);
        name += root_length;
        while (*name == '/') ++name;
        if (*name == '\0') return {Reach::directory, -1, nullptr};
    } else if (!is_handle(directory)) {
        return refuse(EBADF);
    }
    if (name[0] == '\0') return refuse(ENOENT);
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return {Reach::directory, -1, nullptr};
    // Refused and not missing, so that no caller creates a file whose name contains a slash.
    if (std::strchr(name, '/') != nullptr) return refuse(ENOENT);  // no directory inside this one
    // Tested before any file is made, so the copy into MemoryFile::name, which has room for
    // NAME_MAX characters and the terminator, never cuts a name short.
    if (std::strlen(name) > NAME_MAX) return refuse(ENAMETOOLONG);
    // A freed slot keeps its old name, so used has to be tested along with it.
    for (int i = 0; i < capacity; ++i)
        if (files[i].used && std::strcmp(files[i].name, name) == 0) return {Reach::file, i, name};
    errno = ENOENT;
    return {Reach::missing, -1, name};
}

FileStatus status_of(const MemoryFile& file) {
    return {memory_device, file.inode, file.bytes.size(), file.modified_ns, true};
}

// A new empty file under the leaf of a missing place; -1 when none is free.
int make_file(const char* leaf) {
    for (int i = 0; i < capacity; ++i) {
        MemoryFile& file = files[i];
        if (file.used) continue;
        file.used = true;
        std::snprintf(file.name, sizeof file.name, "%s", leaf);
        // Clearing keeps the vector's storage, so a reused slot usually needs no new allocation.
        file.bytes.clear();
        file.inode = next_inode++;
        touch(file);
        return i;
    }
    errno = ENOSPC;
    return -1;
}

// The whole content of a file written anew: as a rename over the name does,
// it becomes another inode.
void replace_content(int index, const void* data, size_t count) {
    // The slot stays the same while inode and time move on. This marks the file as changed, which
    // create_at takes back for a file that is new.
    MemoryFile& file = files[index];
    const auto* bytes = static_cast<const uint8_t*>(data);
    file.bytes.assign(bytes, bytes + count);
    file.inode = next_inode++;
    file.changed = true;
    touch(file);
}

// Takes the lowest free entry, starting at the beginning of the file. The number returned is the
// entry's index above first_descriptor, which descriptor() subtracts again.
int open_descriptor(int file) {
    for (int i = 0; i < static_cast<int>(std::size(descriptors)); ++i) {
        if (descriptors[i].file >= 0) continue;
        descriptors[i] = {file, 0};
        return first_descriptor + i;
    }
    errno = EMFILE;
    return -1;
}

// Null for a number out of range or an entry already closed. The -1 of a closed File gives a
// negative index, so callers may pass fd_ without testing it first.
OpenFile* descriptor(int fd) {
    const int i = fd - first_descriptor;
    if (i < 0 || i >= static_cast<int>(std::size(descriptors)) || descriptors[i].file < 0) return nullptr;
    return &descriptors[i];
}

// Opens an existing regular file.
int open_existing(int directory, const char* name) {
    const Place place = locate(directory, name);
    if (place.reach == Reach::directory) errno = EISDIR;
    return place.reach == Reach::file ? open_descriptor(place.file) : -1;
}

// The size must match exactly; on any failure the buffer is left untouched. A wrong size is
// reported with the length the file really has, a failed open with the errno from locate.
ImageRead read_image(int directory, const char* name, void* buffer, size_t size, bool with_status) {
    const Place place = locate(directory, name);
    if (place.reach == Reach::directory) return {ImageFailure::directory, 0, 0, {}};
    if (place.reach != Reach::file) return {ImageFailure::cannot_open, errno, 0, {}};
    const MemoryFile& file = files[place.file];
    if (file.bytes.size() != size) return {ImageFailure::wrong_size, 0, file.bytes.size(), {}};
    std::memcpy(buffer, file.bytes.data(), size);
    return {ImageFailure::none, 0, 0, with_status ? status_of(file) : FileStatus{}};
}

// A new file at a missing place holding data: its index, or -1 when no
// slot is free.
int create_at(const Place& place, const void* data, size_t count) {
    const int index = make_file(place.leaf);
    if (index < 0) return -1;
    replace_content(index, data, count);
    // What was just put in counts as what the file was made with, so reset_memory_files may keep
    // it. Through here a new file uses two inode numbers: the first after an empty reset takes 2
    // in make_file and ends with 3.
    files[index].changed = false;
    return index;
}

// A new file under name holding data; false, with errno, when the name is
// taken or cannot be made.
bool create_new(int directory, const char* name, const void* data, size_t count) {
    const Place place = locate(directory, name);
    // save_new_file goes on to its next number only on EEXIST, so a taken name must give exactly
    // this error. A refused name keeps the errno from locate, a full table gives ENOSPC.
    if (place.reach == Reach::file || place.reach == Reach::directory) errno = EEXIST;
    return place.reach == Reach::missing && create_at(place, data, count) >= 0;
}

template <class Keep>
bool list_directory(int directory, NameList& list, Keep keep) {
    list.clear();
    if (!is_handle(directory)) {
        errno = EBADF;
        return false;
    }
    // Names with a leading dot are left out before the caller's filter sees them. Slots are
    // reused, so their order says nothing about the names and the list is sorted afterwards.
    for (const MemoryFile& file : files)
        if (file.used && file.name[0] != '.') keep(file);
    list.sort();
    return true;
}

}  // namespace

// What was open is closed first, so after a failed open the File is closed and does not still
// refer to the earlier file.
bool File::open_read_write(int directory, const char* name) {
    close();
    fd_ = open_existing(directory, name);
    return fd_ >= 0;
}

bool File::open_regular_read(int directory, const char* name) { return open_read_write(directory, name); }

bool File::open_read(const char* name) { return open_read_write(current_directory_handle, name); }

// No standard input, device or FIFO is in memory.
bool File::open_standard_input() {
    close();
    errno = EBADF;
    return false;
}

bool File::open_write(int directory, const char* name) {
    static_cast<void>(directory);
    static_cast<void>(name);
    close();
    errno = ENXIO;
    return false;
}

bool File::open_write_to_reader(int directory, const char* name) { return open_write(directory, name); }

bool File::create(int directory, const char* name, bool follow_links) {
    static_cast<void>(follow_links);  // there are no links
    close();
    const Place place = locate(directory, name);
    if (place.reach == Reach::directory) errno = EISDIR;
    // For a directory or a refused name place.file is -1, which passes through to the failed
    // result below with errno already set.
    const int file = place.reach == Reach::missing ? make_file(place.leaf) : place.file;
    if (place.reach == Reach::file) {
        // Emptied in place: the file keeps its inode, unlike in replace_content.
        files[file].bytes.clear();
        files[file].changed = true;
        touch(files[file]);
    }
    fd_ = file >= 0 ? open_descriptor(file) : -1;
    return fd_ >= 0;
}

long File::read(void* buffer, size_t count) {
    OpenFile* open = descriptor(fd_);
    if (open == nullptr) return -1;
    const std::vector<uint8_t>& bytes = files[open->file].bytes;
    // A position past the end, possible after the file was emptied through another File, counts as
    // nothing left; a plain subtraction would wrap to a huge size. With 10 bytes, position 8 and
    // count 5, the read returns 2.
    const size_t available = open->position < bytes.size() ? bytes.size() - open->position : 0;
    const size_t n = count < available ? count : available;
    std::memcpy(buffer, bytes.data() + open->position, n);
    open->position += n;
    return static_cast<long>(n);
}

bool File::rewind() {
    OpenFile* open = descriptor(fd_);
    if (open != nullptr) open->position = 0;
    return open != nullptr;
}

bool File::write(const void* data, size_t count) {
    OpenFile* open = descriptor(fd_);
    if (open == nullptr) return false;
    MemoryFile& file = files[open->file];
    // Only ever grows the file: 5 bytes written at position 8 of 10 make it 13 long, while 4 bytes
    // at position 0 leave it at 10 with the old tail.
    if (file.bytes.size() < open->position + count) file.bytes.resize(open->position + count);
    std::memcpy(file.bytes.data() + open->position, data, count);
    open->position += count;
    file.changed = true;
    touch(file);
    return true;
}

void File::close() {
    // Harmless on a File that is not open, which lets every open call it first.
    if (OpenFile* open = descriptor(fd_)) open->file = -1;
    fd_ = -1;
}

bool descriptor_status(int fd, FileStatus& status) {
    const OpenFile* open = descriptor(fd);
    if (open == nullptr) {
        errno = EBADF;
        return false;
    }
    status = status_of(files[open->file]);
    return true;
}

bool file_status(int directory, const char* name, FileStatus& status) {
    const Place place = locate(directory, name);
    // The last field is false here and true in status_of, which tells the directory from a file.
    // For a missing or refused name status stays as the caller had it.
    if (place.reach == Reach::directory) status = {memory_device, root_inode, 0, 0, false};
    if (place.reach == Reach::file) status = status_of(files[place.file]);
    return place.reach == Reach::file || place.reach == Reach::directory;
}

ImageRead read_file_image(int directory, const char* name, void* buffer, size_t size) {
    return read_image(directory, name, buffer, size, true);
}

ImageRead ImageReader::read(int directory, const char* name, void* buffer, size_t size) {
    return read_image(directory, name, buffer, size, false);
}

// Nothing is held open in memory.
void ImageReader::close_batch() {
    static_cast<void>(open_);
    count_ = 0;
}

bool save_file_atomically(int directory, const char* name, const void* data, size_t count, FileStatus* written) {
    if (name == nullptr || name[0] == '\0') return false;
    const Place place = locate(directory, name);
    int index = -1;
    // A new file counts as unchanged, a file saved over as changed, so a later reset can keep the
    // first but drops the second. A directory or refused name leaves index at -1 and nothing is
    // written.
    if (place.reach == Reach::missing) {
        index = create_at(place, data, count);
    } else if (place.reach == Reach::file) {
        index = place.file;
        replace_content(index, data, count);
    }
    if (index >= 0 && written != nullptr) *written = status_of(files[index]);
    return index >= 0;
}

bool save_new_file(int directory, const char* base, int last, const void* data, size_t count, char* used,
                   size_t used_size) {
    if (base == nullptr || base[0] == '\0') return false;
    // Tries base, then base.1 up to base.last, and leaves the name it took in used. With last 2
    // and both "A" and "A.1" taken, "A.2" is made; if that is taken too, the result is false.
    for (int number = 0; number <= last; ++number) {
        const int n = number == 0 ? std::snprintf(used, used_size, "%s", base)
                                  : std::snprintf(used, used_size, "%s.%d", base, number);
        // A name cut short would be a different file, so the search ends here.
        if (n < 0 || static_cast<size_t>(n) >= used_size) return false;
        if (create_new(directory, used, data, count)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

NameKind kind_of_name(int directory, const char* name) {
    switch (locate(directory, name).reach) {
        case Reach::file: return NameKind::regular;
        case Reach::directory: return NameKind::other;
        case Reach::missing: return NameKind::missing;
        case Reach::refused: break;
    }
    // The errno is still the one locate set: "a/b" is refused with ENOENT and counts as missing,
    // while an overlong name or a bad handle gives unknown.
    return errno == ENOENT ? NameKind::missing : NameKind::unknown;
}

bool create_file_whole(int directory, const char* name, const void* data, size_t count) {
    return create_new(directory, name, data, count);
}

bool current_directory(char* buffer, size_t size) {
    // snprintf returns the length without the terminator, so the buffer needs at least 8 bytes for
    // the 7 characters.
    return std::snprintf(buffer, size, "%s", root) < static_cast<int>(size);
}

// Every handle stands for the same directory, so it is only a number with no table entry behind
// it. Numbers are not given out again, and a reset does not turn them back.
int open_directory_handle(int directory, const char* path) {
    static int next = first_handle;
    if (locate(directory, path).reach != Reach::directory) {
        errno = ENOTDIR;
        return -1;
    }
    return next++;
}

bool directory_handle_path(int handle, char* buffer, size_t size) {
    return handle >= first_handle && current_directory(buffer, size);
}

void close_directory_handle(int handle) { static_cast<void>(handle); }

bool regular_file_size(int directory, const char* name, uint64_t& size) {
    const Place place = locate(directory, name);
    if (place.reach == Reach::file) size = files[place.file].bytes.size();
    return place.reach == Reach::file;
}

// The filter sees the real size here; search_directory_names passes it 0 and lists 0, so a filter
// used there can judge by name alone. A null filter keeps every name.
bool search_directory(int directory, EntryFilter keep, NameList& list) {
    return list_directory(directory, list, [&](const MemoryFile& file) {
        const DirectoryEntry entry{file.bytes.size(), file.name};
        if (keep == nullptr || keep(entry)) list.add(file.name, entry.size);
    });
}

bool search_directory_names(int directory, EntryFilter keep, NameList& list) {
    return list_directory(directory, list, [&](const MemoryFile& file) {
        const DirectoryEntry entry{0, file.name};
        if (keep == nullptr || keep(entry)) list.add(file.name, 0);
    });
}

}  // namespace rovat::os

namespace rovat::fuzz {

void reset_memory_files(std::initializer_list<const char*> kept) {
    // Entries left open by the last input would otherwise stay in use and point at slots that may
    // soon hold other files.
    for (os::OpenFile& open : os::descriptors) open.file = -1;
    // Both counters go back before the loop, which numbers the kept files from them: the first in
    // slot order gets inode 2 and time 1000000, the next 3 and 2000000.
    os::next_inode = os::root_inode + 1;
    os::clock_ns = 0;
    for (os::MemoryFile& file : os::files) {
        bool keep = false;
        for (const char* name : kept) keep = keep || std::strcmp(file.name, name) == 0;
        // A file named in kept still goes once it was written again, so one input's settings
        // cannot reach the next.
        file.used = file.used && keep && !file.changed;
        if (!file.used) continue;
        // Numbered afresh, so that each input meets the same inodes and times.
        file.inode = os::next_inode++;
        os::touch(file);
    }
}

}  // namespace rovat::fuzz
