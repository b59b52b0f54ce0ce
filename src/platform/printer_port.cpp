#include "platform/printer_port.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "core/render_format.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace rovat::os {

namespace {
// Runs with SIGPIPE ignored: a reader that goes away makes the write fail
// with EPIPE instead of ending this program.
class IgnoringSigpipe {
public:
    IgnoringSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoringSigpipe() { ::sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoringSigpipe(const IgnoringSigpipe&) = delete;
    IgnoringSigpipe& operator=(const IgnoringSigpipe&) = delete;

private:
    struct sigaction previous_ {};
};

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

enum class Waited : uint8_t { ready, other, given_up };

// Waits up to timeout_ms for fd to be ready for events, or other_fd (-1 for
// none) to be readable; given up when the time runs out or a signal that
// ends the program arrives. Any other signal goes to the wait's hook.
Waited wait_ready(const PortWait& wait, int fd, short events, int other_fd, int64_t timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    for (;;) {
        if (signals::ending() != 0) return Waited::given_up;
        const int64_t left = end - now_ms();
        if (left <= 0) return Waited::given_up;
        pollfd waits[3] = {{fd, events, 0}, {signals::wake_fd(), POLLIN, 0}, {other_fd, POLLIN, 0}};
        const int ready = ::poll(waits, 3, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return Waited::given_up;
        if (ready <= 0) continue;
        if (waits[1].revents != 0) {
            signals::drain();
            if (wait.woken != nullptr && signals::ending() == 0) wait.woken(wait.context);
        }
        if (waits[0].revents != 0) return Waited::ready;
        if (waits[2].revents != 0) return Waited::other;
    }
}

// Writes count bytes to a descriptor that does not block: false when a
// write fails, the descriptor takes no byte for the time limit, an ending
// signal arrives, or ended_fd (the reading program's end, -1 for none) shows
// that nobody will take the rest. A device that polls as ready yet takes
// nothing (a driver without poll) is asked again after a pause, not in a
// busy loop.
bool write_piece(int fd, const uint8_t* bytes, size_t count, const PortWait& wait, int ended_fd) {
    constexpr int64_t pause_ms = 20;
    int64_t progress_at = now_ms();
    bool ready_in_vain = false;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            progress_at = now_ms();
            ready_in_vain = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        const int64_t left = progress_at + wait.limit_ms - now_ms();
        if (left <= 0) return false;
        const Waited waited = ready_in_vain ? wait_ready(wait, -1, 0, ended_fd, std::min(left, pause_ms))
                                            : wait_ready(wait, fd, POLLOUT, ended_fd, left);
        if (waited == Waited::other || signals::ending() != 0) return false;
        if (waited == Waited::given_up && !ready_in_vain) return false;
        ready_in_vain = waited == Waited::ready;
    }
    return true;
}

bool write_stream(int fd, PrintSource& stream, const PortWait& wait, int ended_fd = -1) {
    const uint8_t* piece = nullptr;
    for (size_t count = stream.next(piece); count != 0; count = stream.next(piece))
        if (!write_piece(fd, piece, count, wait, ended_fd)) return false;
    return true;
}

// A character device or a FIFO is written as it is, without blocking: one
// that takes nothing for the time limit (an offline printer, a FIFO whose
// reader stopped) is a printer that is not ready, and a FIFO with no reader
// is one at once. Anything else is a file that the stream replaces; without
// follow_links a symbolic link under the name is a failure, not a file that
// it would truncate.
bool write_to_path(int directory, const char* path, bool follow_links, PrintSource& stream, const PortWait& wait) {
    struct stat target {};
    const bool exists = ::fstatat(directory, path, &target, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    IgnoringSigpipe quiet;
    if (exists && (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))) {
        const Descriptor device(::openat(directory, path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        return device.get() >= 0 && write_stream(device.get(), stream, wait);
    }
    File file;
    if (!file.create(directory, path, follow_links)) return false;
    const uint8_t* piece = nullptr;
    for (size_t count = stream.next(piece); count != 0; count = stream.next(piece))
        if (!file.write(piece, count)) return false;
    return true;
}

// What a program run for the port needs besides its arguments.
struct ProgramRun {
    bool search_path = false;
    // lp: a process group of its own, ended with it when the print is given
    // up on; its output kept for the message.
    bool queue = false;
    // Where it runs, so that the names it is given mean what they mean here.
    int directory = current_directory_handle;
};

// Starts argv[0] reading input_fd, its output on output_fd (or /dev/null
// when -1); -1 when it cannot be started.
pid_t spawn_reading(char* const argv[], const ProgramRun& run, int input_fd, int output_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (run.directory != current_directory_handle) posix_spawn_file_actions_addfchdir_np(&actions, run.directory);
    posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
    if (output_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The program starts with default signal handling and nothing blocked,
    // whatever this program has set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (run.queue) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t child = -1;
    const int spawn_result = run.search_path ? ::posix_spawnp(&child, argv[0], &actions, &attributes, argv, environ)
                                             : ::posix_spawn(&child, argv[0], &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawn_result == 0 ? child : -1;
}

// The child's exit status once it has ended within the time limit (and no
// signal ends this program first); -1 otherwise. A child given up on is
// left running and reaped when it ends, or, for lp, ended with its process
// group at once.
int wait_for_child(pid_t child, int ended_fd, const ProgramRun& run, const PortWait& wait, bool give_up) {
    int status = 0;
    if (ended_fd < 0 && !give_up) {
        // No pidfd (an old kernel): wait as long as it takes.
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return status;
    }
    if (!give_up && wait_ready(wait, ended_fd, POLLIN, -1, wait.limit_ms) == Waited::ready &&
        ::waitpid(child, &status, 0) == child)
        return status;
    if (run.queue) {
        ::kill(-child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    } else if (!signals::abandon(child)) {
        ::waitpid(child, &status, 0);
    }
    return -1;
}

// The bytes left in the pipe once its writer is closed and the reader has
// ended (-1 when they cannot be told).
int unread_bytes(int read_fd) {
    int unread = 0;
    if (::ioctl(read_fd, FIONREAD, &unread) != 0) unread = -1;
    return unread;
}

// The first line the program wrote that is not empty, without its end.
void take_first_line(int output_fd, char* message, size_t size) {
    char text[print_message_size * 4];
    size_t have = 0;
    for (;;) {
        const ssize_t n = ::read(output_fd, text + have, sizeof text - 1 - have);
        if (n > 0) have += static_cast<size_t>(n);
        if (n == 0 || have == sizeof text - 1 || (n < 0 && errno != EINTR)) break;
    }
    text[have] = '\0';
    const char* line = text;
    while (*line == '\n' || *line == '\r') ++line;
    size_t length = std::strcspn(line, "\r\n");
    if (length >= size) length = size - 1;
    std::memcpy(message, line, length);
    message[length] = '\0';
}

// Runs argv[0] with the stream on its standard input; its output would land
// on the owned screen, so it goes to /dev/null (lp's into the message). Its
// exit status decides the outcome; one that takes in no bytes for the time
// limit, or has not ended the time limit after its input was closed, is a
// printer that is not ready. The read end of the pipe stays open here too,
// so that what the program left unread can be counted once it has ended: a
// port that took part of a page did not print it.
PrintOutcome write_to_program(char* const argv[], const ProgramRun& run, PrintSource& stream, const PortWait& wait) {
    PrintOutcome outcome;
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return outcome;
    const Descriptor input(pipe_ends[0]);
    Descriptor feed(pipe_ends[1]);
    Descriptor output;
    int output_pipe[2] = {-1, -1};
    if (run.queue && ::pipe2(output_pipe, O_CLOEXEC | O_NONBLOCK) == 0) output.reset(output_pipe[0]);
    const pid_t child = spawn_reading(argv, run, input.get(), output_pipe[1]);
    if (output_pipe[1] >= 0) ::close(output_pipe[1]);
    if (child < 0) return outcome;
    const Descriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    // A program that stops reading early must not take this one with it:
    // SIGPIPE is ignored while writing, and a write fails instead.
    IgnoringSigpipe quiet;
    ::fcntl(feed.get(), F_SETFL, O_NONBLOCK);  // a signal must not wait for a full pipe
    const bool written = write_stream(feed.get(), stream, wait, ended.get());
    feed.reset();
    // lp stuck on a job it could not take in is ended now, not left to submit it.
    const int status = wait_for_child(child, ended.get(), run, wait, !written && run.queue);
    if (output.get() >= 0) take_first_line(output.get(), outcome.message, sizeof outcome.message);
    outcome.printed =
        written && unread_bytes(input.get()) == 0 && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

bool write_to_command(int directory, const char* command, PrintSource& stream, const PortWait& wait) {
    char shell[] = "/bin/sh", option[] = "-c";
    char* argv[] = {shell, option, const_cast<char*>(command), nullptr};
    return write_to_program(argv, ProgramRun{.directory = directory}, stream, wait).printed;
}

constexpr char renderer_name[] = "rovat-render";

// The renderer beside the running executable, as built and as installed;
// false when there is none.
bool renderer_beside_executable(char* path, size_t size) {
    const ssize_t n = ::readlink("/proc/self/exe", path, size - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr || static_cast<size_t>(slash + 1 - path) + sizeof renderer_name > size) return false;
    std::memcpy(slash + 1, renderer_name, sizeof renderer_name);
    return ::access(path, X_OK) == 0;
}

// The virtual printer runs in a process of its own, so that this program
// never maps the renderer's libraries. The output name is an argument, not
// shell text: no name can change what runs.
bool write_to_renderer(int directory, const char* output, PrintSource& stream, const PortWait& wait) {
    char path[4096];
    const char* chosen = std::getenv("ROVAT_RENDER");
    ProgramRun run{.directory = directory};
    if (chosen == nullptr || chosen[0] == '\0') {
        if (renderer_beside_executable(path, sizeof path)) {
            chosen = path;
        } else {
            chosen = renderer_name;
            run.search_path = true;
        }
    }
    char from_input[] = "-";
    char* argv[] = {const_cast<char*>(chosen), from_input, const_cast<char*>(output), nullptr};
    // The print is done only when the renderer has written a page there: an
    // exit status alone could come from a program that wrote nothing.
    struct stat before {
    }, after{};
    const bool existed = ::fstatat(directory, output, &before, 0) == 0;
    if (!write_to_program(argv, run, stream, wait).printed || ::fstatat(directory, output, &after, 0) != 0)
        return false;
    const bool written = !existed || after.st_ino != before.st_ino || after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
                         after.st_ctim.tv_nsec != before.st_ctim.tv_nsec;
    return written && S_ISREG(after.st_mode) && after.st_size > 0;
}

// A print queue of the local print system, through lp. The queue and the
// title are arguments of their own after their options, so neither can
// become an option or shell text, whatever it starts with or holds.
PrintOutcome submit_to_queue(const char* queue, const char* title, bool raw, const char* file, PrintSource& stream,
                             const PortWait& wait) {
    char lp[] = "lp", destination[] = "-d", title_option[] = "-t", option[] = "-o", raw_value[] = "raw";
    char* argv[9];
    int n = 0;
    argv[n++] = lp;
    if (title == nullptr || title[0] == '\0') title = "rovat report";
    if (queue[0] != '\0') {
        argv[n++] = destination;
        argv[n++] = const_cast<char*>(queue);
    }
    argv[n++] = title_option;
    argv[n++] = const_cast<char*>(title);
    if (raw) {
        argv[n++] = option;
        argv[n++] = raw_value;
    }
    if (file != nullptr) argv[n++] = const_cast<char*>(file);
    argv[n] = nullptr;
    return write_to_program(argv, ProgramRun{.search_path = true, .queue = true}, stream, wait);
}

// The page as a PDF on the queue: rendered into a directory only this user
// can read (lp copies the file to the spool before it returns), then removed.
PrintOutcome print_pdf_to_queue(const char* queue, const char* title, PrintSource& stream, const PortWait& wait) {
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || base[0] != '/') base = "/tmp";
    char directory[4096];
    char pdf[sizeof directory + 16];
    if (std::snprintf(directory, sizeof directory, "%s/rovat-print-XXXXXX", base) >= static_cast<int>(sizeof directory))
        return {};
    if (::mkdtemp(directory) == nullptr) return {};
    std::snprintf(pdf, sizeof pdf, "%s/report.pdf", directory);
    PrintOutcome outcome;
    if (write_to_renderer(current_directory_handle, pdf, stream, wait)) {
        WholeStream nothing(nullptr, 0);
        outcome = submit_to_queue(queue, title, false, pdf, nothing, wait);
    }
    ::unlink(pdf);
    ::rmdir(directory);
    return outcome;
}

constexpr char queue_prefix[] = "lp:", raw_queue_prefix[] = "lp-raw:";

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool send_to_file_or_program(int directory, const char* setting, PrintSource& stream, const PortWait& wait) {
    // A file named .pdf or .png is the virtual printer: the stream is printed
    // into it rather than written raw (a |command keeps its own form).
    if (setting != nullptr && setting[0] != '|' && render_format(setting) != RenderFormat::none)
        return write_to_renderer(directory, setting, stream, wait);
    if (setting == nullptr || setting[0] == '\0') return write_to_path(directory, "rovat.prn", false, stream, wait);
    // An empty command prints nothing, so it cannot count as a print.
    if (setting[0] == '|') return setting[1] != '\0' && write_to_command(directory, setting + 1, stream, wait);
    // A named path is followed: devices and queues live behind links.
    return write_to_path(directory, setting, true, stream, wait);
}
}  // namespace

PrintOutcome send_to_printer_port(int directory, const char* setting, PrintSource& stream, const char* job_title,
                                  const PortWait& wait) {
    // A queue first: its name may end in .pdf without naming a file.
    if (setting != nullptr && starts_with(setting, raw_queue_prefix))
        return submit_to_queue(setting + sizeof raw_queue_prefix - 1, job_title, true, nullptr, stream, wait);
    if (setting != nullptr && starts_with(setting, queue_prefix))
        return print_pdf_to_queue(setting + sizeof queue_prefix - 1, job_title, stream, wait);
    PrintOutcome outcome;
    outcome.printed = send_to_file_or_program(directory, setting, stream, wait);
    return outcome;
}

bool send_to_printer_port(int directory, const char* setting, const uint8_t* bytes, size_t count, const char* job_title,
                          int finish_limit_ms) {
    WholeStream stream(bytes, count);
    return send_to_printer_port(directory, setting, stream, job_title, PortWait{.limit_ms = finish_limit_ms}).printed;
}

}  // namespace rovat::os
