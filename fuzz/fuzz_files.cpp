// The real file layer under a short script of operations in a scratch
// directory, between which odd things are put under a name with plain POSIX
// calls: a directory, a FIFO (with or without a reader, with bytes waiting),
// a symbolic link (to a file, to a directory, dangling, a loop), a file
// without a write bit, a second hard link, an old temporary file, an
// extended attribute. Some reads run short of descriptors. A model of what
// every name holds says what each call must answer and leave behind, and
// after each call the directories must hold exactly the model's names (no
// temporary file left), each file its bytes, mode, links and attribute.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "platform/files.h"
#include "report/record.h"
#include "support.h"

namespace {
namespace os = rovat::os;

[[noreturn]] void fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "fuzz_files: %s: \"%s\"\n", what, name.c_str());
    std::abort();
}
void expect(bool ok, const char* what, const std::string& name) {
    if (!ok) fail(what, name);
}

using Bytes = rovat::fuzz::FuzzBytes;

// What a name holds, in the model. Names are paths from the working
// directory; "sub" is the one that may be a directory with names in it.
enum class Kind : uint8_t { regular, directory, fifo, link };
struct Content {
    std::vector<uint8_t> bytes;
    mode_t mode = 0;
    // Its time set long before this run: a temporary file left by a save
    // that was killed.
    bool stale = false;
    std::string attribute;  // the value of user.rovat, when it has one
    // As last read back: the bytes need no reading again while the file's
    // inode, size and time are still these.
    bool checked = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};
struct Node {
    Kind kind = Kind::regular;
    int content = -1;  // index into contents, for a regular file
    std::string text;  // a link's text
    std::string target;  // what it names, as a path from the working directory
    int reader = -1, writer = -1;  // the FIFO's ends this target holds open
    int pending = 0;  // bytes waiting in the FIFO
};

std::map<std::string, Node> names;
std::vector<Content> contents;
int work = -1;  // the working directory's handle
// The FIFOs that the ImageReader holds open among the descriptors it has
// yet to close (a writer finds a reader in them), and how many it holds.
std::vector<std::string> batch_fifos;
int batch_count = 0;
// The inode each file was found at in this round of checks.
std::vector<ino_t> inode_of;
bool root = false;
constexpr char attribute_name[] = "user.rovat";
mode_t creation_mode = 0;

// The first names of the alphabet; the rest are made from fuzz bytes.
const std::string long_name(255, 'x'), too_long_name(256, 'y');
const std::string alphabet[] = {
    "a",
    "b",
    "week51.rvt",
    ".hidden",
    ".rovat-Ab3dE9",
    long_name,
    too_long_name,
    "caf\xc3\xa9",
    "\x80\xff\xfe",
    "sub/a",
    "sub/.hidden",
    "sub/b",
    "sub/.rovat-zz9Zz9",
    "sub",
    ".",
    "..",
    "",
};
constexpr int alphabet_size = sizeof alphabet / sizeof alphabet[0];

std::string name_from(Bytes& in) {
    const uint8_t pick = in.next();
    if (pick % 24 < alphabet_size) return alphabet[pick % 24];
    // A name of fuzz bytes: no '/', and never "sub", which only ever is a
    // directory or a file.
    std::string name;
    for (int n = in.next() % 16 + 1; n > 0; --n) {
        const auto c = static_cast<char>(in.next());
        name += c == '\0' ? '.' : c == '/' ? '-' : c;
    }
    if (name == "sub") name += '_';
    return name;
}

void content_from(Bytes& in, std::vector<uint8_t>& out) {
    static constexpr size_t lengths[] = {rovat::report_record_size, rovat::report_record_size - 1,
                                         rovat::report_record_size + 1, 0, 2 * rovat::report_record_size};
    const uint8_t pick = in.next();
    out.clear();
    if (pick % 8 < 5) {
        // Long ones as a pattern from one byte, so that they differ.
        const uint8_t seed = in.next();
        for (size_t i = 0; i < lengths[pick % 8]; ++i) out.push_back(static_cast<uint8_t>(seed + i * 7 + (i >> 8)));
    } else {
        for (int n = in.next() % 64 + 1; n > 0; --n) out.push_back(in.next());
    }
}

bool is_temp_name(const std::string& leaf) {
    if (leaf.size() != 13 || leaf.compare(0, 7, ".rovat-") != 0) return false;
    return std::all_of(leaf.begin() + 7, leaf.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string leaf_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int links_to(int content) {
    int n = 0;
    for (const auto& [name, node] : names) n += node.kind == Kind::regular && node.content == content;
    return n;
}

// What a path leads to, as the kernel would find it.
struct Found {
    int error = 0;  // ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP; 0 when found
    bool dot = false;  // "." or "..": a directory not in the model
    std::string path;  // the name reached, at the end of any links followed
    const Node* node = nullptr;
    bool directory() const { return error == 0 && (dot || node->kind == Kind::directory); }
    bool regular() const { return error == 0 && !dot && node->kind == Kind::regular; }
};

Found lookup(const std::string& path, bool follow) {
    Found found;
    found.path = path;
    for (int depth = 0;; ++depth) {
        const std::string& p = found.path;
        if (p.empty()) return found.error = ENOENT, found;
        for (size_t start = 0; start <= p.size();) {
            size_t end = p.find('/', start);
            if (end == std::string::npos) end = p.size();
            if (end - start > 255) return found.error = ENAMETOOLONG, found;
            start = end + 1;
        }
        if (p == "." || p == "..") return found.dot = true, found;
        const std::string parent = parent_of(p);
        if (!parent.empty()) {
            const auto up = names.find(parent);
            if (up == names.end()) return found.error = ENOENT, found;
            if (up->second.kind != Kind::directory) return found.error = ENOTDIR, found;
        }
        const auto it = names.find(p);
        if (it == names.end()) return found.error = ENOENT, found;
        found.node = &it->second;
        if (!follow || it->second.kind != Kind::link) return found;
        // The alphabet's names make no chain near the kernel's limit of 40
        // links: one that long is a loop.
        if (depth == 40) return found.error = ELOOP, found;
        found.path = it->second.target;
    }
}

bool writable(const Content& c) { return (c.mode & (root ? 0222 : 0200)) != 0; }
bool readable(const Content& c) { return root || (c.mode & 0400) != 0; }

// One file's bytes and status changed in the model.
void rewritten(int content, const uint8_t* data, size_t count, size_t at, bool truncate) {
    Content& c = contents[static_cast<size_t>(content)];
    if (truncate) c.bytes.clear();
    if (c.bytes.size() < at + count) c.bytes.resize(at + count);
    std::copy(data, data + count, c.bytes.begin() + static_cast<long>(at));
    if (count > 0 || truncate) c.stale = false;
    c.checked = false;
}

int new_content(const std::vector<uint8_t>& bytes, mode_t mode) {
    Content c;
    c.bytes = bytes;
    c.mode = mode;
    contents.push_back(c);
    return static_cast<int>(contents.size() - 1);
}

void add_regular(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
    Node node;
    node.content = new_content(bytes, mode);
    names[path] = node;
}

// A FIFO's name gone: any descriptor of the ImageReader is for a file no name leads to.
void forget(const std::string& path, Node& node) {
    batch_fifos.erase(std::remove(batch_fifos.begin(), batch_fifos.end(), path), batch_fifos.end());
    if (node.reader >= 0) close(node.reader);
    if (node.writer >= 0) close(node.writer);
    node.reader = node.writer = -1;
}

// A model path's directory exists as one.
bool directory_exists(const std::string& dir) {
    if (dir.empty()) return true;
    const auto it = names.find(dir);
    return it != names.end() && it->second.kind == Kind::directory;
}

// Nothing is under the name, and its directory is there to hold it.
bool creatable(const std::string& path) {
    return !path.empty() && lookup(path, false).error == ENOENT && directory_exists(parent_of(path));
}

// A regular file's mode, links and bytes against the model.
void check_regular(int dir, const char* leaf, const std::string& path, const Node& node, const struct stat& st) {
    Content& c = contents[static_cast<size_t>(node.content)];
    expect((st.st_mode & 07777) == c.mode, "mode", path);
    expect(static_cast<int>(st.st_nlink) == links_to(node.content), "link count", path);
    expect(static_cast<size_t>(st.st_size) == c.bytes.size(), "size", path);
    ino_t& inode = inode_of[static_cast<size_t>(node.content)];
    expect(inode == 0 || inode == st.st_ino, "names of one file lead to two", path);
    inode = st.st_ino;
    // Unchanged since its bytes were last read back.
    if (c.checked && c.inode == st.st_ino && c.size == st.st_size && c.modified.tv_sec == st.st_mtim.tv_sec &&
        c.modified.tv_nsec == st.st_mtim.tv_nsec)
        return;
    if (!readable(c)) return;
    std::vector<uint8_t> bytes(c.bytes.size() + 1);
    const int file = openat(dir, leaf, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const ssize_t n = file < 0 ? -1 : pread(file, bytes.data(), bytes.size(), 0);
    char value[16];
    const ssize_t length = file < 0 ? -1 : fgetxattr(file, attribute_name, value, sizeof value);
    if (file >= 0) close(file);
    expect(
        n >= 0 && static_cast<size_t>(n) == c.bytes.size() && std::equal(c.bytes.begin(), c.bytes.end(), bytes.begin()),
        "content", path);
    expect(c.attribute.empty() ? length < 0
                               : length >= 0 && c.attribute == std::string(value, static_cast<size_t>(length)),
           "extended attribute", path);
    c.checked = true;
    c.inode = st.st_ino;
    c.size = st.st_size;
    c.modified = st.st_mtim;
}

// One name of a directory against what the model holds there.
void check_entry(int dir, const char* leaf, const std::string& path) {
    const auto it = names.find(path);
    if (it == names.end()) fail("a name the model does not hold (a temporary file left?)", path);
    const Node& node = it->second;
    struct stat st {};
    if (fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) fail("cannot stat", path);
    const mode_t type = st.st_mode & S_IFMT;
    switch (node.kind) {
        case Kind::directory: expect(type == S_IFDIR, "not a directory", path); break;
        case Kind::fifo: {
            expect(type == S_IFIFO, "not a FIFO", path);
            int waiting = 0;
            if (node.reader >= 0)
                expect(ioctl(node.reader, FIONREAD, &waiting) == 0 && waiting == node.pending,
                       "bytes waiting in the FIFO", path);
            break;
        }
        case Kind::link: {
            expect(type == S_IFLNK, "not a link", path);
            char text[4096];
            const ssize_t n = readlinkat(dir, leaf, text, sizeof text);
            expect(n >= 0 && node.text == std::string(text, static_cast<size_t>(n)), "link text", path);
            break;
        }
        case Kind::regular:
            expect(type == S_IFREG, "not a regular file", path);
            check_regular(dir, leaf, path, node, st);
            break;
    }
}

// The names a directory holds and what each is, against the model.
void check_directory(const std::string& dir) {
    const int fd = openat(work, dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
    if (listing == nullptr) fail("directory cannot be read", dir);
    const std::string prefix = dir.empty() ? "" : dir + "/";
    size_t seen = 0;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        check_entry(dirfd(listing), entry->d_name, prefix + entry->d_name);
        ++seen;
    }
    closedir(listing);
    size_t held = 0;
    for (const auto& [path, node] : names) held += parent_of(path) == dir;
    expect(seen == held, "a name the model holds is missing", dir);
}

void check_everything() {
    inode_of.assign(contents.size(), 0);
    check_directory("");
    if (directory_exists("sub")) check_directory("sub");
}

// ---- operations of the file layer, each against the model ----

// The stale temporary files of a directory go at each save there.
void remove_stale(const std::string& dir) {
    if (!directory_exists(dir)) return;
    for (auto it = names.begin(); it != names.end();) {
        const Node& node = it->second;
        if (parent_of(it->first) == dir && is_temp_name(leaf_of(it->first)) && node.kind == Kind::regular &&
            contents[static_cast<size_t>(node.content)].stale)
            it = names.erase(it);
        else
            ++it;
    }
}

bool model_save(const std::string& name, const std::vector<uint8_t>& data, std::string& target) {
    if (name.empty()) return false;
    // The end of the name's links, which need not exist.
    Found end;
    std::string path = name;
    for (int depth = 0;; ++depth) {
        end = lookup(path, false);
        if (end.error != 0 && end.error != ENOENT) return false;
        if (end.error != 0 || end.dot || end.node->kind != Kind::link) break;
        if (depth == 40) return false;
        path = end.node->target;
    }
    target = path;
    remove_stale(parent_of(path));
    end = lookup(path, false);
    if (end.error == 0) {
        if (!end.regular() || !writable(contents[static_cast<size_t>(end.node->content)])) return false;
        const int content = end.node->content;
        if (links_to(content) > 1) {
            rewritten(content, data.data(), data.size(), 0, true);
        } else {
            // A new file that takes the old one's mode and attributes.
            const int replaced = new_content(data, contents[static_cast<size_t>(content)].mode);
            contents[static_cast<size_t>(replaced)].attribute = contents[static_cast<size_t>(content)].attribute;
            names[path].content = replaced;
        }
        return true;
    }
    if (!creatable(path)) return false;
    add_regular(path, data, creation_mode);
    return true;
}

void check_status(const std::string& name, const os::FileStatus& status) {
    os::FileStatus now;
    expect(os::file_status(work, name.c_str(), now), "no status after a save", name);
    expect(now.device == status.device && now.inode == status.inode && now.size == status.size &&
               now.modified_ns == status.modified_ns && now.regular && status.regular,
           "status given by the save", name);
}

void save(Bytes& in, std::vector<uint8_t>& data) {
    const std::string name = name_from(in);
    content_from(in, data);
    const bool ask_status = (in.next() & 1) != 0;
    os::FileStatus written;
    std::string target;
    const bool want = model_save(name, data, target);
    const bool got =
        os::save_file_atomically(work, name.c_str(), data.data(), data.size(), ask_status ? &written : nullptr);
    expect(got == want, want ? "save failed" : "save succeeded", name);
    if (got && ask_status) check_status(name, written);
}

void save_new(Bytes& in, std::vector<uint8_t>& data) {
    const std::string base = name_from(in);
    const int last = in.next() % 4;
    const uint8_t room = in.next() % 4;
    content_from(in, data);
    // Room for the name taken: plenty, or just the base and a little more.
    char used[600];
    const size_t used_size = room == 0 ? sizeof used : base.size() + room;
    std::string want;
    for (int number = 0; number <= last && !base.empty() && directory_exists(parent_of(base)); ++number) {
        const std::string candidate = number == 0 ? base : base + "." + std::to_string(number);
        if (candidate.size() >= used_size) break;
        // Any name there, a directory or a dangling link too, is taken.
        const Found at = lookup(candidate, false);
        if (at.error == 0) continue;
        if (at.error != ENOENT) break;
        add_regular(candidate, data, 0600);
        want = candidate;
        break;
    }
    const bool got = os::save_new_file(work, base.c_str(), last, data.data(), data.size(), used, used_size);
    expect(got == !want.empty(), got ? "save_new_file succeeded" : "save_new_file failed", base);
    if (got) expect(want == used, "save_new_file took another name", used);
}

void create_whole(Bytes& in, std::vector<uint8_t>& data) {
    const std::string name = name_from(in);
    content_from(in, data);
    const bool want = creatable(name);
    if (want) add_regular(name, data, creation_mode);
    const bool got = os::create_file_whole(work, name.c_str(), data.data(), data.size());
    expect(got == want, want ? "create_file_whole failed" : "create_file_whole succeeded", name);
}

// What reading a name as one image of size bytes must answer.
os::ImageRead model_image(const std::string& name, size_t size) {
    const Found found = lookup(name, true);
    if (found.error != 0) return {os::ImageFailure::cannot_open, found.error, 0, {}};
    if (found.directory()) return {os::ImageFailure::directory, 0, 0, {}};
    if (!found.regular()) return {os::ImageFailure::not_regular, 0, 0, {}};
    const Content& c = contents[static_cast<size_t>(found.node->content)];
    if (!readable(c)) return {os::ImageFailure::cannot_open, EACCES, 0, {}};
    if (c.bytes.size() != size) return {os::ImageFailure::wrong_size, 0, c.bytes.size(), {}};
    return {os::ImageFailure::none, 0, 0, {}};
}

void check_image(const char* how, const std::string& name, const os::ImageRead& got, const os::ImageRead& want,
                 const uint8_t* buffer, size_t size) {
    expect(got.failure == want.failure, how, name);
    if (got.failure == os::ImageFailure::cannot_open || got.failure == os::ImageFailure::read_error)
        expect(got.error == want.error, how, name);
    if (got.failure == os::ImageFailure::wrong_size) expect(got.size == want.size, how, name);
    if (got.failure != os::ImageFailure::none) return;
    const Content& c = contents[static_cast<size_t>(lookup(name, true).node->content)];
    expect(std::equal(c.bytes.begin(), c.bytes.end(), buffer) && c.bytes.size() == size, how, name);
}

void read_image(Bytes& in, os::ImageReader& reader) {
    static uint8_t buffer[3 * rovat::report_record_size];
    const std::string name = name_from(in);
    const uint8_t pick = in.next();
    const Found found = lookup(name, true);
    size_t size = rovat::report_record_size;
    if (pick % 4 == 1 && found.regular()) size = contents[static_cast<size_t>(found.node->content)].bytes.size();
    if (pick % 4 == 2) size = pick / 4;
    if (size >= sizeof buffer) size = rovat::report_record_size;
    const os::ImageRead want = model_image(name, size);
    const os::ImageRead image = os::read_file_image(work, name.c_str(), buffer, size);
    check_image("read_file_image", name, image, want, buffer, size);
    if (image.failure == os::ImageFailure::none) {
        os::FileStatus now;
        expect(os::file_status(work, name.c_str(), now) && now.inode == image.status.inode &&
                   now.size == image.status.size && now.modified_ns == image.status.modified_ns && image.status.regular,
               "status of the image read", name);
    }
    // Past a batch of descriptors now and then.
    for (int n = (in.next() % 20) + 1; n > 0; --n) {
        std::memset(buffer, 0xA5, size + 1);
        if (batch_count == 16) {
            batch_count = 0;
            batch_fifos.clear();
        }
        const os::ImageRead got = reader.read(work, name.c_str(), buffer, size);
        check_image("ImageReader", name, got, want, buffer, size);
        if (got.failure == os::ImageFailure::cannot_open) continue;
        ++batch_count;
        if (found.error == 0 && !found.dot && found.node->kind == Kind::fifo) batch_fifos.push_back(found.path);
    }
}

int lowest_free_descriptor() {
    const int fd = fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) close(fd);
    return fd;
}

// Reads as descriptors run out: a reader of its own, under a limit that
// leaves it a few, must close those it holds and go on, and a read with
// none left fails as the open did.
void read_under_limit(Bytes& in) {
    static uint8_t buffer[rovat::report_record_size + 1];
    constexpr size_t size = rovat::report_record_size;
    const std::string name = name_from(in);
    const int limit = lowest_free_descriptor() + in.next() % 4;
    const int reads = in.next() % 40 + 1;
    int free = 0;
    for (int fd = 0; fd < limit; ++fd) free += fcntl(fd, F_GETFD) < 0;
    rlimit saved{};
    if (getrlimit(RLIMIT_NOFILE, &saved) != 0) return;
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(limit);
    if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
    const os::ImageRead want = model_image(name, size);
    const os::ImageRead none_left{os::ImageFailure::cannot_open, EMFILE, 0, {}};
    // The kernel takes a descriptor before it looks the name up, once it
    // has seen that there is one.
    const bool opens = want.failure != os::ImageFailure::cannot_open;
    const os::ImageRead& without = name.empty() ? want : none_left;
    check_image("read_file_image without descriptors", name, os::read_file_image(work, name.c_str(), buffer, size),
                free == 0 ? without : want, buffer, size);
    {
        os::ImageReader reader;
        int held = 0;
        for (int n = 0; n < reads; ++n) {
            if (held == 16 || (free == 0 && held > 0)) {
                free += held;
                held = 0;
            }
            check_image("ImageReader without descriptors", name, reader.read(work, name.c_str(), buffer, size),
                        free == 0 ? without : want, buffer, size);
            if (free > 0 && opens) --free, ++held;
        }
    }
    if (setrlimit(RLIMIT_NOFILE, &saved) != 0) std::abort();
}

// The listing filters; a listing without one keeps every file.
int filter_kind = 0;
bool keep(const os::DirectoryEntry& entry) {
    switch (filter_kind) {
        case 1: return entry.size == rovat::report_record_size;
        case 2: return std::strlen(entry.name) <= 4;
        default: return (static_cast<uint8_t>(entry.name[0]) & 1) != 0;
    }
}

void list(Bytes& in, bool by_name) {
    const uint8_t pick = in.next();
    const std::string dir = (pick & 1) != 0 ? "sub" : "";
    filter_kind = pick / 2 % 4;
    const os::EntryFilter filter = filter_kind == 0 ? nullptr : keep;
    int handle = work;
    if (!dir.empty()) {
        handle = os::open_directory_handle(work, dir.c_str());
        expect((handle >= 0) == directory_exists(dir), "directory handle", dir);
        if (handle < 0) return;
    }
    std::vector<std::pair<std::string, uint64_t>> want;
    for (const auto& [path, node] : names) {
        const std::string leaf = leaf_of(path);
        if (parent_of(path) != dir || leaf[0] == '.') continue;
        const Found found = lookup(path, true);
        uint64_t size = 0;
        if (by_name) {
            if (node.kind != Kind::regular && node.kind != Kind::link) continue;
        } else {
            if (!found.regular()) continue;
            size = contents[static_cast<size_t>(found.node->content)].bytes.size();
        }
        if (filter == nullptr || filter(os::DirectoryEntry{size, leaf.c_str()})) want.emplace_back(leaf, size);
    }
    std::sort(want.begin(), want.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.first.c_str(), b.first.c_str()) < 0; });
    os::NameList got;
    const bool read =
        by_name ? os::search_directory_names(handle, filter, got) : os::search_directory(handle, filter, got);
    if (handle != work) os::close_directory_handle(handle);
    expect(read, "listing failed", dir);
    expect(got.size() == want.size(), by_name ? "search_directory_names count" : "search_directory count", dir);
    for (size_t i = 0; i < want.size(); ++i) {
        expect(want[i].first == got.name(i), "listing name or order", got.name(i));
        expect(want[i].second == got.file_size(i), "listing size", got.name(i));
    }
}

void status(Bytes& in) {
    const std::string name = name_from(in);
    const Found here = lookup(name, false);
    os::NameKind kind = os::NameKind::other;
    if (here.error == ENOENT)
        kind = os::NameKind::missing;
    else if (here.error != 0)
        kind = os::NameKind::unknown;
    else if (!here.dot && here.node->kind == Kind::link)
        kind = os::NameKind::symbolic_link;
    else if (here.regular())
        kind = os::NameKind::regular;
    expect(os::kind_of_name(work, name.c_str()) == kind, "kind_of_name", name);
    const Found found = lookup(name, true);
    os::FileStatus st;
    const bool known = os::file_status(work, name.c_str(), st);
    expect(known == (found.error == 0), "file_status", name);
    uint64_t size = 0;
    const bool sized = os::regular_file_size(work, name.c_str(), size);
    expect(sized == found.regular(), "regular_file_size", name);
    if (!found.regular()) {
        expect(!known || !st.regular, "file_status regular", name);
        return;
    }
    const uint64_t bytes = contents[static_cast<size_t>(found.node->content)].bytes.size();
    expect(st.regular && st.size == bytes && size == bytes, "file size", name);
}

// The file's bytes read back through an open File, from its start.
void check_read_back(os::File& file, const std::string& name, int content) {
    static uint8_t buffer[3 * rovat::report_record_size + 2];
    const Content& c = contents[static_cast<size_t>(content)];
    expect(file.rewind(), "rewind", name);
    const long n = file.read(buffer, sizeof buffer);
    expect(n == static_cast<long>(c.bytes.size()) && std::equal(c.bytes.begin(), c.bytes.end(), buffer),
           "bytes read back", name);
}

void open_file(Bytes& in, std::vector<uint8_t>& data) {
    const uint8_t how = in.next() % 3;
    const std::string name = name_from(in);
    content_from(in, data);
    const Found found = lookup(name, true);
    os::File file;
    if (how == 0) {
        // Read and write: a regular file with a write bit only.
        const bool want = found.regular() && writable(contents[static_cast<size_t>(found.node->content)]) &&
                          readable(contents[static_cast<size_t>(found.node->content)]);
        expect(file.open_read_write(work, name.c_str()) == want, "open_read_write", name);
        if (!want) return;
        expect(file.write(data.data(), data.size()), "write", name);
        rewritten(found.node->content, data.data(), data.size(), 0, false);
        check_read_back(file, name, found.node->content);
    } else if (how == 1) {
        const bool want = found.regular() && readable(contents[static_cast<size_t>(found.node->content)]);
        expect(file.open_regular_read(work, name.c_str()) == want, "open_regular_read", name);
        if (want) check_read_back(file, name, found.node->content);
    } else {
        // Created or truncated; a link under the name followed or refused.
        const bool follow = (in.next() & 1) != 0;
        const Found here = lookup(name, false);
        bool want = false;
        if (!follow && here.error == 0 && !here.dot && here.node->kind == Kind::link) {
            want = false;
        } else if (found.error == ENOENT && creatable(found.path)) {
            want = true;
            add_regular(found.path, {}, creation_mode);
        } else if (found.regular()) {
            const Content& c = contents[static_cast<size_t>(found.node->content)];
            want = writable(c) && readable(c);
            if (want) rewritten(found.node->content, nullptr, 0, 0, true);
        }
        expect(file.create(work, name.c_str(), follow) == want, "File::create", name);
        if (!want) return;
        expect(file.write(data.data(), data.size()), "write", name);
        const int content = lookup(name, true).node->content;
        rewritten(content, data.data(), data.size(), 0, false);
        check_read_back(file, name, content);
    }
}

void write_to_reader(Bytes& in, std::vector<uint8_t>& data) {
    const std::string name = name_from(in);
    content_from(in, data);
    if (data.size() > 64) data.resize(64);
    const Found found = lookup(name, true);
    bool want = false;
    if (found.error == 0 && !found.dot && found.node->kind == Kind::fifo)
        want = found.node->reader >= 0 ||
               std::find(batch_fifos.begin(), batch_fifos.end(), found.path) != batch_fifos.end();
    else if (found.regular())
        want = root || (contents[static_cast<size_t>(found.node->content)].mode & 0200) != 0;
    os::File file;
    expect(file.open_write_to_reader(work, name.c_str()) == want, "open_write_to_reader", name);
    if (!want) return;
    expect(file.write(data.data(), data.size()), "write to reader", name);
    if (found.node->kind == Kind::fifo)
        names[found.path].pending += static_cast<int>(data.size());
    else
        rewritten(found.node->content, data.data(), data.size(), 0, false);
}

// ---- odd things put under a name with plain POSIX calls ----

void remove_name(const std::string& path) {
    const auto it = names.find(path);
    if (it == names.end()) return;
    if (it->second.kind == Kind::directory) {
        for (auto inner = names.begin(); inner != names.end();) {
            if (parent_of(inner->first) == path) {
                // A directory in it is empty: no name leads into one.
                forget(inner->first, inner->second);
                const int flags = inner->second.kind == Kind::directory ? AT_REMOVEDIR : 0;
                if (unlinkat(work, inner->first.c_str(), flags) != 0) fail("cannot remove", inner->first);
                inner = names.erase(inner);
            } else {
                ++inner;
            }
        }
        if (unlinkat(work, path.c_str(), AT_REMOVEDIR) != 0) fail("cannot remove the directory", path);
    } else {
        forget(path, it->second);
        if (unlinkat(work, path.c_str(), 0) != 0) fail("cannot remove", path);
    }
    names.erase(path);
}

void write_raw(const std::string& path, const std::vector<uint8_t>& data, mode_t mode) {
    const int fd = openat(work, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) || fchmod(fd, mode) != 0)
        fail("cannot write", path);
    close(fd);
    add_regular(path, data, mode);
}

// A link's text for a target named from the working directory: a link in
// "sub" reaches the others through "..".
std::string link_text(const std::string& link, const std::string& target) {
    if (parent_of(link).empty()) return target;
    return target.compare(0, 4, "sub/") == 0 ? target.substr(4) : "../" + target;
}

// A FIFO, with none, one or both of its ends held open here.
Node fifo(const std::string& name, int ends) {
    Node node;
    node.kind = Kind::fifo;
    if (mkfifoat(work, name.c_str(), 0644) != 0) fail("mkfifo", name);
    if (ends >= 1) node.reader = openat(work, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (ends >= 1 && node.reader < 0) fail("FIFO reader", name);
    if (ends == 2) {
        node.writer = openat(work, name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        node.pending = 5;
        if (node.writer < 0 || write(node.writer, "bytes", 5) != 5) fail("FIFO writer", name);
    }
    return node;
}

// A regular file: without a write bit, a second name of another, one left
// by a save that was killed, or a plain one.
void plant_file(Bytes& in, std::vector<uint8_t>& data, const std::string& name, uint8_t what) {
    if (what == 7) {
        const std::string other = name_from(in);
        const Found found = lookup(other, false);
        if (found.regular()) {
            if (linkat(work, other.c_str(), work, name.c_str(), 0) != 0) fail("link", name);
            Node node;
            node.content = found.node->content;
            contents[static_cast<size_t>(node.content)].checked = false;
            names[name] = node;
            return;
        }
    }
    content_from(in, data);
    mode_t mode = what == 8 ? 0600 : 0644;
    if (what == 6) mode = (in.next() & 1) != 0 ? 0444 : 0000;
    write_raw(name, data, mode);
    if (what != 8) return;
    // Older than this run.
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    if (utimensat(work, name.c_str(), old, AT_SYMLINK_NOFOLLOW) != 0) fail("utimensat", name);
    contents.back().stale = true;
}

// An extended attribute on the file under a name, which a save must keep.
void plant_attribute(Bytes& in, const std::string& name) {
    const Found found = lookup(name, false);
    const std::string value(in.next() % 8 + 1, static_cast<char>('a' + in.next() % 26));
    if (!found.regular()) return;
    const int fd = openat(work, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;  // without a read bit, to one who is not root
    const bool set = fsetxattr(fd, attribute_name, value.data(), value.size(), 0) == 0;
    close(fd);
    if (!set) return;  // a file system without them
    Content& c = contents[static_cast<size_t>(found.node->content)];
    c.attribute = value;
    c.checked = false;
}

void plant(Bytes& in, std::vector<uint8_t>& data) {
    const uint8_t what = in.next() % 11;
    const std::string name = name_from(in);
    if (what == 10) return plant_attribute(in, name);
    if (name.empty() || name == "." || name == ".." || name.size() > 255 || !directory_exists(parent_of(name))) return;
    if (name == "sub" && what > 1) return;
    remove_name(name);
    if (what == 0) return;
    if (what == 1) {
        if (mkdirat(work, name.c_str(), 0755) != 0) fail("mkdir", name);
        names[name].kind = Kind::directory;
    } else if (what <= 4) {
        names[name] = fifo(name, what - 2);
    } else if (what == 5) {
        // Any name but the last three; "sub" and the link itself too.
        Node node;
        node.kind = Kind::link;
        node.target = alphabet[in.next() % (alphabet_size - 3)];
        node.text = link_text(name, node.target);
        if (symlinkat(node.text.c_str(), work, name.c_str()) != 0) fail("symlink", name);
        names[name] = node;
    } else {
        plant_file(in, data, name, what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        root = geteuid() == 0;
        creation_mode = umask(0);
        umask(creation_mode);
        creation_mode = 0666 & ~creation_mode;
        return true;
    }();
    (void)started;
    const rovat::fuzz::ScratchDirectory scratch;
    const int free_before = lowest_free_descriptor();
    if (mkdir("w", 0755) != 0) std::abort();
    work = open("w", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (work < 0) std::abort();
    names.clear();
    contents.clear();
    batch_fifos.clear();
    batch_count = 0;
    {
        Bytes in{data, size};
        os::ImageReader reader;
        static std::vector<uint8_t> bytes;
        for (int step = 0; step < 10 && in.more(); ++step) {
            switch (in.next() % 16) {
                case 0: save(in, bytes); break;
                case 1: save_new(in, bytes); break;
                case 2: create_whole(in, bytes); break;
                case 3: read_image(in, reader); break;
                case 4: list(in, false); break;
                case 5: list(in, true); break;
                case 6: status(in); break;
                case 7: open_file(in, bytes); break;
                case 8: write_to_reader(in, bytes); break;
                case 9: read_under_limit(in); break;
                default: plant(in, bytes); break;
            }
            check_everything();
        }
    }
    // Emptied here, from the model, rather than by a walk of the tree.
    // "sub" goes last, once what it holds has gone.
    for (auto& [path, node] : names) {
        forget(path, node);
        if (path != "sub") unlinkat(work, path.c_str(), node.kind == Kind::directory ? AT_REMOVEDIR : 0);
    }
    if (const auto sub = names.find("sub"); sub != names.end())
        unlinkat(work, "sub", sub->second.kind == Kind::directory ? AT_REMOVEDIR : 0);
    close(work);
    rmdir("w");
    expect(lowest_free_descriptor() == free_before, "a descriptor left open", "");
    return 0;
}
