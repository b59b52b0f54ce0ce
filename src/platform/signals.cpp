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
constexpr int abandoned_slots = 16;
std::atomic<pid_t> abandoned[abandoned_slots];
static_assert(std::atomic<pid_t>::is_always_lock_free);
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
    // No SA_RESTART: an ending signal also cuts short a blocking write.
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) handle(s, 0);
    handle(SIGWINCH, SA_RESTART);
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
