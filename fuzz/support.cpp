#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/config.h"
#include "core/config_record.h"
#include "platform/files.h"
#include "report/record.h"

namespace rovat::fuzz {
namespace {

// The scratch directory, open for the whole fuzzing run.
std::string scratch;
DIR* scratch_listing = nullptr;
int start_directory = -1;

// rovat.cfg as start-up creates it where there is none, and that file held
// open: while the name still leads to it with those bytes, a start-up that
// reads it goes on exactly as one that would create it again.
std::string created_config;
int config_fd = -1;
struct stat config_held {};

constexpr char scratch_prefix[] = "rovat-fuzz-";

// A fuzzer that was killed or crashed ran no exit handler and left its
// scratch directory behind; its name holds the process id, so one whose
// process is gone is removed.
void remove_abandoned_scratch(const char* parent) {
    DIR* listing = opendir(parent);
    if (listing == nullptr) return;
    const size_t prefix = sizeof scratch_prefix - 1;
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, scratch_prefix, prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name + prefix, &end, 10);
        if (end == entry->d_name + prefix || *end != '-' || pid <= 0) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code error;
        std::filesystem::remove_all(std::string(parent) + "/" + entry->d_name, error);
    }
    closedir(listing);
}

void make_scratch_directory() {
    // In memory where there is a tmpfs: a save's fsync and every file the
    // program writes then cost no disk work.
    remove_abandoned_scratch("/dev/shm");
    remove_abandoned_scratch("/tmp");
    const std::string leaf = std::string(scratch_prefix) + std::to_string(getpid()) + "-XXXXXX";
    std::string in_memory = "/dev/shm/" + leaf;
    std::string pattern = "/tmp/" + leaf;
    // Where the fuzzer was started: each input goes back there at its end.
    start_directory = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (start_directory < 0) std::abort();
    if (mkdtemp(in_memory.data()) != nullptr)
        scratch = in_memory;
    else if (mkdtemp(pattern.data()) != nullptr)
        scratch = pattern;
    else
        std::abort();
    // Memory on a tmpfs: the directory goes when the fuzzer ends.
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    });
    // The program names everything from the directory it starts in and never
    // leaves it: entering it by its handle is all an input needs.
    if (chdir(scratch.c_str()) != 0) std::abort();
    scratch_listing = opendir(".");
    if (scratch_listing == nullptr) std::abort();
    ConfigRecord config = builtin_config;
    load_config(os::current_directory_handle, config);
    created_config = read_file(config_file_name);
    if (created_config.empty()) std::abort();
}

bool same_as_held(const struct stat& now) {
    return config_fd >= 0 && now.st_dev == config_held.st_dev && now.st_ino == config_held.st_ino;
}

// rovat.cfg is still the file start-up would create, with nothing else
// linked to it (the other names are gone by now).
bool config_as_created(int directory) {
    struct stat now {};
    if (fstatat(directory, config_file_name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode) ||
        now.st_nlink != 1 || static_cast<size_t>(now.st_size) != created_config.size())
        return false;
    if (!same_as_held(now)) {
        if (config_fd >= 0) close(config_fd);
        config_fd = openat(directory, config_file_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (config_fd < 0 || fstat(config_fd, &config_held) != 0 || !same_as_held(now)) return false;
    }
    if (now.st_mode != config_held.st_mode || now.st_uid != config_held.st_uid || now.st_gid != config_held.st_gid)
        return false;
    // Read through the held descriptor: a rewrite in place shows here, and a
    // replacement is another file.
    char bytes[64];
    const ssize_t n = pread(config_fd, bytes, sizeof bytes, 0);
    return n >= 0 && static_cast<size_t>(n) == created_config.size() &&
           std::memcmp(bytes, created_config.data(), created_config.size()) == 0;
}

bool among(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// Without the sanitizers' checks, so that it runs as a few vector
// instructions: a memcmp here would also hand the record's bytes to the
// fuzzer's comparison tables at every screen.
// Eight bytes at a time, which the compiler turns into whole vector words.
__attribute__((no_sanitize("address", "undefined"))) bool same_bytes(const void* a, const void* b, size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    uint64_t differ = 0;
    size_t i = 0;
    for (; i + sizeof differ <= count; i += sizeof differ) {
        uint64_t u = 0, v = 0;
        __builtin_memcpy(&u, x + i, sizeof u);
        __builtin_memcpy(&v, y + i, sizeof v);
        differ |= u ^ v;
    }
    for (; i < count; ++i) differ |= static_cast<unsigned char>(x[i] ^ y[i]);
    return differ == 0;
}

[[noreturn]] void fail(const char* what, int index, const char* want, const uint8_t* got, int n) {
    std::fprintf(stderr, "fuzz check failed: %s[%d] want %.*s got %.*s\n", what, index, n, want, n,
                 reinterpret_cast<const char*>(got));
    std::abort();
}

// A digit string's value as the arithmetic reads it: bytes other than
// '0'..'9' count as 0.
long long value(const uint8_t* digits, int width) {
    long long v = 0;
    for (int i = 0; i < width; ++i) v = v * 10 + (digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : 0);
    return v;
}

long long power10(int n) {
    long long p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The width low digits of v (taken modulo 10^width, never negative) must be
// the digits at got.
void expect(const char* what, int index, const uint8_t* got, long long v, int width) {
    char want[20];
    v %= power10(width);
    if (v < 0) v += power10(width);
    for (int i = width - 1; i >= 0; --i, v /= 10) want[i] = static_cast<char>('0' + v % 10);
    if (!same_bytes(want, got, static_cast<size_t>(width))) fail(what, index, want, got, width);
}

bool shows(const VideoBuffer& video, int row, int column, const char* text) {
    for (int i = 0; text[i] != 0; ++i)
        if (video.cells[row * screen_columns + column + i].character != static_cast<uint8_t>(text[i])) return false;
    return true;
}

}  // namespace

ScratchDirectory::ScratchDirectory(std::initializer_list<const char*> rewritten) {
    if (scratch.empty()) make_scratch_directory();
    const int directory = dirfd(scratch_listing);
    if (fchdir(directory) != 0) std::abort();
    rewinddir(scratch_listing);
    bool config_seen = false;
    while (const dirent* entry = readdir(scratch_listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (entry->d_type == DT_REG && among(name, rewritten)) continue;
        if (std::strcmp(name, config_file_name) == 0) {
            config_seen = true;
            continue;
        }
        if (unlinkat(directory, name, 0) != 0) {
            std::error_code error;
            std::filesystem::remove_all(scratch + "/" + name, error);
        }
    }
    if (config_seen && !among(config_file_name, rewritten) && !config_as_created(directory)) {
        std::error_code error;
        std::filesystem::remove_all(scratch + "/" + config_file_name, error);
    }
}

ScratchDirectory::~ScratchDirectory() {
    if (fchdir(start_directory) != 0) std::abort();
}

void write_file(const char* name, const uint8_t* data, size_t size) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    close(fd);
}

std::string read_file(const char* name) {
    std::string bytes;
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

Key key_for_byte(uint8_t byte) {
    static constexpr Key keys[] = {
        {13, scan::enter}, {27, scan::escape}, {9, scan::tab},  {0, scan::tab},   {8, scan::backspace},
        {0, scan::up},     {0, scan::down},    {0, scan::left}, {0, scan::right}, {0, scan::f1},
        {0, scan::f2},     {0, scan::f3},      {0, scan::f4},   {0, scan::f9},    {0, scan::f10},
        {0, scan::home},   {0, scan::unused},  {'.', 0},        {' ', 0},         {'F', 0},
        {'N', 0},          {'O', 0},           {'S', 0},        {'D', 0},         {'C', 0},
        {'P', 0},          {'Q', 0},           {'H', 0},        {'l', 0},         {'d', 0},
        {'n', 0},          {'s', 0},
    };
    constexpr unsigned named = sizeof keys / sizeof keys[0];
    if (byte < named) return keys[byte];
    if (byte < named + 60) return Key{static_cast<uint8_t>('0' + (byte - named) % 10), 0};
    return Key{byte, 0};
}

void check_totals(const ReportRecord& record, const ReportTotals& totals) {
    namespace f = field;
    namespace t = total;
    const long long rate = value(record.at(f::mileage_rate), 3);
    long long miles_sum = 0, mileage_sum = 0, expenses = 0;
    long long daily[7] = {};
    for (int d = 0; d < 7; ++d) {
        const long long miles = value(record.at(f::allowable_miles, d), 5);
        // Hundredths, rounded half up, six digits kept.
        const long long amount = ((miles * rate + 5) / 10) % power10(6);
        expect("mileage_amount", d, totals.at(t::mileage_amount, d), amount, 6);
        miles_sum += miles;
        mileage_sum += amount;
        daily[d] = amount;
    }
    expect("total_miles", 0, totals.at(t::total_miles), miles_sum, 5);
    expect("mileage_total", 0, totals.at(t::mileage_total), mileage_sum, 8);
    expenses = mileage_sum;
    for (int k = 0; k < 14; ++k) {
        long long line = 0;
        for (int d = 0; d < 7; ++d) {
            const long long amount = value(record.at(f::expense_lines[k], d), 6);
            line += amount;
            daily[d] += amount;
        }
        expect("line_totals", k, totals.at(t::line_totals, k), line, 8);
        expenses += line;
    }
    for (int d = 0; d < 7; ++d) expect("daily_totals", d, totals.at(t::daily_totals, d), daily[d], 8);
    expect("total_expenses", 0, totals.at(t::total_expenses), expenses, 8);
    const long long advances = value(record.at(f::advance_cash), 6) + value(record.at(f::advance_air_fare), 6) +
                               value(record.at(f::advance_other), 6);
    expect("total_advances", 0, totals.at(t::total_advances), advances, 8);
    // Eight digits of the difference; a first digit 9 reads as negative.
    const long long m8 = power10(8);
    const long long difference = ((expenses % m8 - advances % m8) % m8 + m8) % m8;
    const bool negative = difference >= 9 * power10(7);
    expect("balance_due_employee", 0, totals.at(t::balance_due_employee), negative ? 0 : difference, 8);
    expect("balance_due_company", 0, totals.at(t::balance_due_company),
           negative ? ((advances % m8 - expenses % m8) % m8 + m8) % m8 : 0, 8);
}

CheckingPlatform& CheckingPlatform::fresh() {
    static CheckingPlatform platform;
    std::vector<Input> script = std::move(platform.script);
    std::vector<uint8_t> printed = std::move(platform.printed);
    script.clear();
    printed.clear();
    platform = CheckingPlatform{};
    platform.script = std::move(script);
    platform.printed = std::move(printed);
    return platform;
}

int CheckingPlatform::run() {
    // One program's storage for every run, built afresh in place: no
    // allocation of its screens and records per input.
    alignas(Program) static unsigned char storage[sizeof(Program)];
    Program* program = std::construct_at(reinterpret_cast<Program*>(storage), *this, *this);
    program_ = program;
    const int status = run_program(*program);
    program_ = nullptr;
    std::destroy_at(program);
    return status;
}

void CheckingPlatform::present(const VideoBuffer& video, int cursor_row, int cursor_col) {
    // Checked where it is, not copied: the program's screen stays as it was
    // presented until the input after it is read.
    ++presents;
    last_cursor_row = cursor_row;
    last_cursor_col = cursor_col;
    if (cursor_row < 0 || cursor_row >= screen_rows || cursor_col < 0 || cursor_col >= screen_columns) {
        std::fprintf(stderr, "fuzz: cursor at %d,%d\n", cursor_row, cursor_col);
        std::abort();
    }
    if (&video != &program_->screen.video()) {
        std::fprintf(stderr, "fuzz: presented buffer is not the program's screen\n");
        std::abort();
    }
    if (program_->state.current_page > Page::three) std::abort();
    // The totals follow from the record alone: they need checking again only
    // when either has changed since they last passed.
    if (program_->state.current_page != Page::none &&
        (!checked_ || !same_bytes(&checked_record_, &program_->record, sizeof checked_record_) ||
         !same_bytes(&checked_totals_, &program_->totals, sizeof checked_totals_))) {
        check_totals(program_->record, program_->totals);
        checked_record_ = program_->record;
        checked_totals_ = program_->totals;
        checked_ = true;
    }
    ++checks;
}

Input CheckingPlatform::read_input() {
    Input input = HeadlessPlatform::read_input();
    const VideoBuffer& last_presented = program_->screen.video();
    if (shows(last_presented, 11, 6, "Enter New Directory:")) return Key{13, scan::enter};
    Key& key = input.key;
    if (!input.is_mouse && shows(last_presented, 11, 27, "Enter Filename to save:") &&
        (key.character == '/' || key.character == '\\' || key.character == ':'))
        key.character = 'x';
    return input;
}

}  // namespace rovat::fuzz

// A finding is written while its input runs, in the scratch directory: a
// relative artifact path (the default one too) is made to name the
// directory the fuzzer was started in.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<std::string> owned;
    static std::vector<char*> args;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return 0;
    bool prefixed = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            const size_t n = std::strlen(flag);
            if (arg.compare(0, n, flag) != 0) continue;
            if (arg[n] != '/') arg.insert(n, std::string(here) + "/");
            prefixed = prefixed || flag[1] == 'a';
        }
        owned.push_back(arg);
    }
    if (!prefixed) owned.insert(owned.begin() + (*argc > 0 ? 1 : 0), std::string("-artifact_prefix=") + here + "/");
    for (std::string& arg : owned) args.push_back(arg.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(owned.size());
    *argv = args.data();
    return 0;
}
