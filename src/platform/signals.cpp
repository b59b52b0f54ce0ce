#include "platform/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

namespace rovat::os::signals {
namespace {

// Only what a handler may touch.
int pipe_ends[2] = {-1, -1};
volatile sig_atomic_t ending_signal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t stop_asked = 0;
volatile sig_atomic_t continued = 0;
constexpr int abandoned_slots = 16;
std::atomic<pid_t> abandoned[abandoned_slots];
static_assert(std::atomic<pid_t>::is_always_lock_free);
// The signals whose default ends the process without a crash, besides the
// real-time ones; SIGPIPE and SIGXFSZ are ignored instead.
constexpr int ending_signals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                  SIGPWR,  SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGXCPU};
// Whether SIGCHLD is handled yet: it is set up once for the process.
bool reaping_installed = false;

void reap_abandoned() {
    for (std::atomic<pid_t>& slot : abandoned) {
        const pid_t child = slot.load();
        if (child > 0 && waitpid(child, nullptr, WNOHANG) != 0) slot.store(0);
    }
}

void note(int signal_number) {
    const int saved_errno = errno;
    if (signal_number == SIGWINCH) {
        resized = 1;
    } else if (signal_number == SIGCHLD) {
        reap_abandoned();
    } else if (signal_number == SIGTSTP) {
        stop_asked = 1;
    } else if (signal_number == SIGCONT) {
        continued = 1;
    } else if (ending_signal == 0) {
        ending_signal = signal_number;
    }
    const char byte = 0;
    (void)!write(pipe_ends[1], &byte, 1);  // a full pipe is already readable
    errno = saved_errno;
}

void handle(int signal_number, int flags) {
    struct sigaction action {};
    sigfillset(&action.sa_mask);
    action.sa_handler = note;
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// Also without the rest (a print without the terminal): only abandoned
// children are reaped, so other waits for children are unaffected.
void reap_when_abandoned_end() {
    if (reaping_installed) return;
    reaping_installed = true;
    handle(SIGCHLD, SA_RESTART | SA_NOCLDSTOP);
}

}  // namespace

bool install() {
    if (pipe_ends[0] >= 0) return true;
    if (pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_ends[0] = pipe_ends[1] = -1;
        return false;
    }
    // No SA_RESTART: an ending signal also cuts short a blocking call.
    for (int s : ending_signals) handle(s, 0);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) handle(s, 0);
    handle(SIGTSTP, 0);
    handle(SIGCONT, SA_RESTART);
    handle(SIGWINCH, SA_RESTART);
    struct sigaction ignore {};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
    reap_when_abandoned_end();
    return true;
}

int wake_fd() { return pipe_ends[0]; }

void drain() {
    char bytes[64];
    while (read(pipe_ends[0], bytes, sizeof bytes) > 0) {
    }
}

int ending() { return ending_signal; }

bool take_resize() {
    if (resized == 0) return false;
    resized = 0;
    return true;
}

bool stop_pending() { return stop_asked != 0; }

bool take_stop() {
    if (stop_asked == 0) return false;
    stop_asked = 0;
    return true;
}

bool take_continued() {
    if (continued == 0) return false;
    continued = 0;
    return true;
}

void stop_now() {
    struct sigaction stop {};
    sigemptyset(&stop.sa_mask);
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, nullptr);
    raise(SIGTSTP);
    // Continued: SIGCONT's handler has noted it.
    handle(SIGTSTP, 0);
}

bool abandon(pid_t child) {
    reap_when_abandoned_end();
    for (std::atomic<pid_t>& slot : abandoned) {
        pid_t empty = 0;
        if (!slot.compare_exchange_strong(empty, child)) continue;
        // It may have ended before it had a slot, its SIGCHLD already gone by.
        if (waitpid(child, nullptr, WNOHANG) != 0) slot.store(0);
        return true;
    }
    return false;
}

}  // namespace rovat::os::signals
