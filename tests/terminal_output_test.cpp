// What the terminal platform sends to a real pseudo-terminal for a typed
// character: one byte when the cursor is already on the cell.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal.h"

namespace {

constexpr char mark[] = "<<mark>>";

// Runs the platform in a child on a fresh 80 x 25 pseudo-terminal: the
// field's cells are 0x70, 'A' and 'B' are typed into them one after the
// other; a mark is written between the updates.
std::string typed_output(const char* term) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pty";
    const std::string slave_name = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int slave = open(slave_name.c_str(), O_RDWR);
        winsize size{25, 80, 0, 0};
        ioctl(slave, TIOCSWINSZ, &size);
        dup2(slave, 0);
        dup2(slave, 1);
        setenv("TERM", term, 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        auto platform = rovat::TerminalPlatform::open();
        if (!platform) _exit(3);
        rovat::VideoBuffer video{};
        for (rovat::Cell& c : video.cells) c = {' ', 0x07};
        for (int i = 0; i < 20; ++i) video.cells[5 * 80 + 10 + i].attribute = 0x70;
        platform->present(video, 5, 10);
        (void)!write(1, mark, sizeof mark - 1);
        video.cells[5 * 80 + 10].character = 'A';
        platform->present(video, 5, 11);
        (void)!write(1, mark, sizeof mark - 1);
        video.cells[5 * 80 + 11].character = 'B';
        platform->present(video, 5, 12);
        (void)!write(1, mark, sizeof mark - 1);
        _exit(0);
    }
    std::string out;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has gone
        out.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    const size_t first = out.find(mark);
    if (first == std::string::npos) return "no output; status " + std::to_string(WEXITSTATUS(status));
    return out.substr(first);
}

TEST(TerminalOutput, ATypedCharacterCostsOneByte) {
    for (const char* term : {"xterm-256color", "xterm"}) {
        EXPECT_EQ(typed_output(term), std::string(mark) + "A" + mark + "B" + mark) << term;
    }
}

}  // namespace
