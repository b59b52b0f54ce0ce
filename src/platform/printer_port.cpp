#include "platform/printer_port.h"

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

extern char** environ;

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

// A character device or a FIFO is written as it is; anything else is a file
// that the stream replaces. A FIFO with no reader is a printer that is not
// ready, not a reason to wait for ever. Without follow_links a symbolic link
// under the name is a failure, not a file that it would truncate.
bool write_to_path(const char* path, bool follow_links, const uint8_t* bytes, size_t count) {
    struct stat target {};
    const bool exists = (follow_links ? ::stat(path, &target) : ::lstat(path, &target)) == 0;
    const bool fifo = exists && S_ISFIFO(target.st_mode);
    const bool device = exists && (S_ISCHR(target.st_mode) || fifo);
    File file;
    bool opened = fifo     ? file.open_write_to_reader(path)
                  : device ? file.open_write(path)
                           : file.create(path, follow_links);
    if (!opened) return false;
    IgnoringSigpipe quiet;
    return file.write(bytes, count);
}

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits up to timeout_ms for fd to be ready for events, or for a signal that
// ends the program; true only when fd is ready.
bool wait_ready(int fd, short events, int64_t timeout_ms) {
    const int64_t end = now_ms() + timeout_ms;
    for (;;) {
        if (signals::ending() != 0) return false;
        const int64_t left = end - now_ms();
        if (left <= 0) return false;
        pollfd waits[2] = {{fd, events, 0}, {signals::wake_fd(), POLLIN, 0}};
        const int ready = ::poll(waits, 2, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return false;
        if (waits[1].revents != 0) signals::drain();
        if (waits[0].revents != 0) return true;
    }
}

// The child's exit status once it has ended within finish_limit_ms (and no
// signal ends this program first); -1 otherwise, the child left running
// and reaped when it ends.
int wait_for_child(pid_t child, int finish_limit_ms) {
    int status = 0;
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (ended < 0) {
        // No pidfd (an old kernel): wait as long as it takes.
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return status;
    }
    const bool finished = wait_ready(ended, POLLIN, finish_limit_ms);
    ::close(ended);
    if (finished && ::waitpid(child, &status, 0) == child) return status;
    if (!signals::abandon(child)) ::waitpid(child, &status, 0);
    return -1;
}

// Starts argv[0] (searched on PATH when search_path) reading input_fd, its
// output on /dev/null; -1 when it cannot be started.
pid_t spawn_reading(char* const argv[], bool search_path, int input_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;
    const int spawn_result = search_path ? ::posix_spawnp(&child, argv[0], &actions, &attributes, argv, environ)
                                         : ::posix_spawn(&child, argv[0], &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawn_result == 0 ? child : -1;
}

// Writes the stream into the pipe, without blocking: a program that takes in
// no bytes for finish_limit_ms, or stops reading (EPIPE), is a failure.
bool write_into_pipe(int pipe_fd, const uint8_t* bytes, size_t count, int finish_limit_ms) {
    ::fcntl(pipe_fd, F_SETFL, O_NONBLOCK);  // a signal must not wait for a full pipe
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(pipe_fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN && wait_ready(pipe_fd, POLLOUT, finish_limit_ms)) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The bytes left in the pipe once its writer is closed and the reader has
// ended (-1 when they cannot be told); the read end is closed.
int take_unread(int read_fd) {
    int unread = 0;
    if (::ioctl(read_fd, FIONREAD, &unread) != 0) unread = -1;
    ::close(read_fd);
    return unread;
}

// Runs argv[0] (searched on PATH when search_path) with the stream on its
// standard input; its output would land on the owned screen, so it goes to
// /dev/null. Its exit status decides the outcome; one that takes in no
// bytes for finish_limit_ms, or has not ended finish_limit_ms after its
// input was closed, is a printer that is not ready.
bool write_to_program(char* const argv[], bool search_path, const uint8_t* bytes, size_t count,
                      int finish_limit_ms = printer_finish_limit_ms) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    // With room in the pipe for the whole stream the read end stays open here
    // too: the writes cannot block, and what the program left unread can be
    // counted once it has ended. A port that took part of a page did not print it.
    const bool counted = ::fcntl(pipe_ends[1], F_SETPIPE_SZ, static_cast<int>(count)) >= static_cast<int>(count);
    const pid_t child = spawn_reading(argv, search_path, pipe_ends[0]);
    if (!counted || child < 0) ::close(pipe_ends[0]);
    if (child < 0) {
        ::close(pipe_ends[1]);
        return false;
    }
    // A program that stops reading early must not take this one with it:
    // SIGPIPE is ignored while writing and EPIPE ends the writing, as a failure.
    IgnoringSigpipe quiet;
    const bool written = write_into_pipe(pipe_ends[1], bytes, count, finish_limit_ms);
    ::close(pipe_ends[1]);
    const int status = wait_for_child(child, finish_limit_ms);
    const int unread = counted ? take_unread(pipe_ends[0]) : 0;
    return written && unread == 0 && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool write_to_command(const char* command, const uint8_t* bytes, size_t count, int finish_limit_ms) {
    char shell[] = "/bin/sh", option[] = "-c";
    char* argv[] = {shell, option, const_cast<char*>(command), nullptr};
    return write_to_program(argv, false, bytes, count, finish_limit_ms);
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
bool write_to_renderer(const char* output, const uint8_t* bytes, size_t count,
                       int finish_limit_ms = printer_finish_limit_ms) {
    char path[4096];
    const char* chosen = std::getenv("ROVAT_RENDER");
    bool search_path = false;
    if (chosen == nullptr || chosen[0] == '\0') {
        if (renderer_beside_executable(path, sizeof path)) {
            chosen = path;
        } else {
            chosen = renderer_name;
            search_path = true;
        }
    }
    char from_input[] = "-";
    char* argv[] = {const_cast<char*>(chosen), from_input, const_cast<char*>(output), nullptr};
    // The print is done only when the renderer has written a page there: an
    // exit status alone could come from a program that wrote nothing.
    struct stat before {
    }, after{};
    const bool existed = ::stat(output, &before) == 0;
    if (!write_to_program(argv, search_path, bytes, count, finish_limit_ms) || ::stat(output, &after) != 0)
        return false;
    const bool written = !existed || after.st_ino != before.st_ino || after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
                         after.st_ctim.tv_nsec != before.st_ctim.tv_nsec;
    return written && S_ISREG(after.st_mode) && after.st_size > 0;
}

// A print queue of the local print system, through lp. The queue and the
// title are arguments of their own after their options, so neither can
// become an option or shell text, whatever it starts with or holds.
bool submit_to_queue(const char* queue, const char* title, bool raw, const char* file, const uint8_t* bytes,
                     size_t count) {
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
    return write_to_program(argv, true, bytes, count);
}

// The page as a PDF on the queue: rendered into a directory only this user
// can read (lp copies the file to the spool before it returns), then removed.
bool print_pdf_to_queue(const char* queue, const char* title, const uint8_t* bytes, size_t count) {
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || base[0] != '/') base = "/tmp";
    char directory[4096];
    char pdf[sizeof directory + 16];
    if (std::snprintf(directory, sizeof directory, "%s/rovat-print-XXXXXX", base) >= static_cast<int>(sizeof directory))
        return false;
    if (::mkdtemp(directory) == nullptr) return false;
    std::snprintf(pdf, sizeof pdf, "%s/report.pdf", directory);
    const bool printed = write_to_renderer(pdf, bytes, count) && submit_to_queue(queue, title, false, pdf, nullptr, 0);
    ::unlink(pdf);
    ::rmdir(directory);
    return printed;
}

constexpr char queue_prefix[] = "lp:", raw_queue_prefix[] = "lp-raw:";

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
}  // namespace

bool send_to_printer_port(const char* setting, const uint8_t* bytes, size_t count, const char* job_title,
                          int finish_limit_ms) {
    // A queue first: its name may end in .pdf without naming a file.
    if (setting != nullptr && starts_with(setting, raw_queue_prefix))
        return submit_to_queue(setting + sizeof raw_queue_prefix - 1, job_title, true, nullptr, bytes, count);
    if (setting != nullptr && starts_with(setting, queue_prefix))
        return print_pdf_to_queue(setting + sizeof queue_prefix - 1, job_title, bytes, count);
    // A file named .pdf or .png is the virtual printer: the stream is printed
    // into it rather than written raw (a |command keeps its own form).
    if (setting != nullptr && setting[0] != '|' && render_format(setting) != RenderFormat::none)
        return write_to_renderer(setting, bytes, count, finish_limit_ms);
    if (setting == nullptr || setting[0] == '\0') return write_to_path("rovat.prn", false, bytes, count);
    // An empty command prints nothing, so it cannot count as a print.
    if (setting[0] == '|') return setting[1] != '\0' && write_to_command(setting + 1, bytes, count, finish_limit_ms);
    // A named path is followed: devices and queues live behind links.
    return write_to_path(setting, true, bytes, count);
}

}  // namespace rovat::os
