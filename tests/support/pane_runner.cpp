// rovat_pane_runner PROGRAM [ARGUMENT...]: the process of a test's tmux pane.
// It runs the program and outlives it until tmux has taken in everything the
// program wrote: tmux drops what it has not yet read of a pane's output once
// the pane's process has ended, and a message written just before the end
// (or the farewell screen) would be lost now and then. It exits as the
// program did (128 + signal when killed). A hang-up of the terminal is
// passed on to the program, as a shell passes it to its job.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

volatile sig_atomic_t program_pid = 0;

void pass_on(int signal_number) {
    if (program_pid > 0) kill(program_pid, signal_number);
}

// Asks the terminal where its cursor is and waits for the answer: tmux
// answers in the order of the output, so once it has, it has read all the
// program wrote. The answer is not echoed; the terminal is left as it was.
void wait_until_terminal_has_read_all() {
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;  // the terminal is gone: nothing is left to read
    termios saved{};
    const bool modes = tcgetattr(tty, &saved) == 0;
    if (modes) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        tcsetattr(tty, TCSANOW, &quiet);
    }
    constexpr char query[] = "\033[6n";
    if (write(tty, query, sizeof query - 1) == static_cast<ssize_t>(sizeof query - 1)) {
        // Keys typed after the program ended may come first; the answer ends in R.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{tty, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char c = 0;
            const ssize_t n = read(tty, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == 'R') break;
        }
    }
    if (modes) tcsetattr(tty, TCSANOW, &saved);
    close(tty);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 127;
    const pid_t child = fork();
    if (child < 0) return 127;
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    program_pid = child;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = pass_on;
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    program_pid = 0;
    wait_until_terminal_has_read_all();
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
