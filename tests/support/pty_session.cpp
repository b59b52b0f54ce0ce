/*
 * Runs the program under test in a pseudo-terminal and collects what it writes. The constructor
 * forks the child; after that, output is read only while a caller waits, in wait_for, settle or
 * wait_exit. All reading appends to output_, and mark_ is the offset from which wait_for searches.
 * reap collects the child once and keeps its status, and drain then fetches what is left in the
 * terminal.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace rovat::test {

namespace {
using Clock = std::chrono::steady_clock;

// Replaces the entry of the same name or appends a new one. The name is compared with its '=', so
// HOME=/x does not match HOMEDIR=/y; the entry therefore has to contain one.
void set_entry(std::vector<std::string>& environment, const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (std::string& e : environment) {
        if (e.compare(0, name.size(), name) == 0) {
            e = entry;
            return;
        }
    }
    environment.push_back(entry);
}

// The test's environment with the terminal, locale and homes of a run.
std::vector<std::string> child_environment(const PtySession::Options& options, const std::string& state_home) {
    std::vector<std::string> environment;
    // 14 is the length of the prefix with its '='. A printer set in the tester's environment does
    // not reach the program, though options may still set one.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ROVAT_PRINTER=", 14) != 0) environment.emplace_back(*e);
    set_entry(environment, "TERM=xterm-256color");
    set_entry(environment, "LC_ALL=C.UTF-8");
    set_entry(environment, "ESCDELAY=50");
    set_entry(environment, "HOME=" + (options.directory.empty() ? std::string("/tmp") : options.directory));
    if (!state_home.empty()) set_entry(environment, "XDG_STATE_HOME=" + state_home);
    // Applied last, so a test's own entries override the defaults above.
    for (const std::string& entry : options.environment) set_entry(environment, entry);
    return environment;
}
}  // namespace

PtySession::PtySession(const Options& options) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    bool state_given = false;
    for (const std::string& entry : options.environment) state_given |= entry.rfind("XDG_STATE_HOME=", 0) == 0;
    if (!state_given) {
        char pattern[] = "/tmp/rovat-state-XXXXXX";
        if (mkdtemp(pattern) != nullptr) state_home_ = pattern;
    }
    // Everything the child needs is made here: between fork and exec a
    // child of a threaded test may not allocate (another thread can hold the
    // allocator's lock at the fork, and the child would wait forever).
    std::vector<std::string> environment = child_environment(options, state_home_);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    // The pointers lead into the strings of environment, which must not change from here until
    // exec.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(ROVAT_BINARY)};
    for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    // In the child, _exit skips the exit handlers and stdio buffers copied from the test. The
    // environment is replaced before in_child runs, so changes the hook makes to it reach the
    // program.
    if (pid_ == 0) {
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
        environ = envp.data();
        if (options.in_child) options.in_child();
        execv(ROVAT_BINARY, argv.data());
        _exit(127);
    }
    // Non-blocking, so that neither a read without data nor a write to a full terminal can hang
    // the test.
    if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    // A reaped id may have been given to another process, so it is not signalled.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (!state_home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(state_home_, ignored);
    }
}

void PtySession::send(const std::string& bytes) {
    if (master_ >= 0 && write(master_, bytes.data(), bytes.size()) < 0) {
        // The program is gone; wait_for and wait_exit report it.
    }
}

// Waits for at most timeout_ms and takes one chunk. False covers silence, an error and the end of
// output alike; callers use reap to tell whether the program ended.
bool PtySession::read_some(int timeout_ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool PtySession::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // Searches everything since the mark each time, so text split between two reads is found.
    while (output_.find(text, mark_) == std::string::npos) {
        if (Clock::now() >= end) return false;
        if (!read_some(20)) {
            // Asked only when nothing could be read. The program's last output may still contain
            // the text, hence one more search after drain.
            if (reap()) {
                drain();
                return output_.find(text, mark_) != std::string::npos;
            }
        }
    }
    return true;
}

void PtySession::settle(std::chrono::milliseconds quiet) {
    // A program that never falls silent would restart the quiet period forever; this ends the wait
    // after 5 s.
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    auto last = Clock::now();
    while (Clock::now() - last < quiet && Clock::now() < give_up) {
        if (read_some(10)) last = Clock::now();
    }
}

void PtySession::hang_up() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

bool PtySession::terminal_modes(termios& modes) const {
    if (master_ < 0) return false;
    const char* name = ptsname(master_);
    if (name == nullptr) return false;
    // O_NOCTTY keeps this terminal from becoming the test process's controlling terminal.
    const int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    const bool got = tcgetattr(slave, &modes) == 0;
    close(slave);
    return got;
}

bool PtySession::reap() {
    // A child can be collected only once, so later calls answer from the stored result.
    if (reaped_) return true;
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // User and system time together: 1 s and 250000 microseconds give 1.25.
    cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return true;
}

int PtySession::wait_exit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!reap()) {
        if (Clock::now() >= end) return -1;
        // Reading goes on during the wait because a program blocked on a full terminal would never
        // exit. The sleep prevents a busy loop when read_some fails at once, as after hang_up.
        if (!read_some(10)) usleep(2000);
    }
    drain();
    return status_;
}

// What the program wrote before it ended may not have reached this side yet:
// read up to the end of the terminal's output (EIO once the program's side
// is closed and nothing is left), not only what is there at this moment.
void PtySession::drain() {
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (master_ >= 0 && Clock::now() < end) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char buffer[8192];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // EAGAIN and EINTR only mean to try again; anything else is the end of the output.
            return;
        }
    }
}

}  // namespace rovat::test
