// The real program's input path in a pseudo-terminal: pasted bytes that are
// no UTF-8, the modes a crash gives back, xterm's Alt keys, the idle wait,
// and signals while a print command is still running.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer_port.h"
#include "support/headless_program.h"
#include "support/print_server.h"
#include "support/pty_session.h"

namespace rovat::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A new report open at its first field (Name).
void open_new_report(PtySession& p) {
    ASSERT_TRUE(p.wait_for("Files")) << p.output();
    p.settle();
    p.send("FN");
    ASSERT_TRUE(p.wait_for("ESC-Menu")) << p.output();
    p.settle();
}

// Saves the report as name through the menu.
void save_as(PtySession& p, const std::string& name) {
    p.send("\x1b");  // alone: ESC with the next key would be Alt+key
    p.settle();
    p.send("FS");
    ASSERT_TRUE(p.wait_for("Enter Filename to save:")) << p.since_mark();
    p.send(name + "\r");
}

TEST(TerminalInput, BytesThatAreNoUtf8AreDroppedAndTheKeysAfterThemArrive) {
    std::string latin1;
    while (latin1.size() < 720) latin1 += "M\xfcller ";
    const struct {
        const char* what;
        std::string paste;
        std::string name;  // what the Name field then holds
        bool overflows;  // more letters than the field holds, each refused with a bell
    } cases[] = {
        {"one bad byte",
         "\xff"
         "Mx",
         "Mx", false},
        {"600 bytes 0xFF", std::string(600, '\xff') + "Mx", "Mx", false},
        {"720 bytes of Latin-1 text", latin1, "Mller Mller Mller", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        PtySession p({dir.path(), {}, {}, {}});
        open_new_report(p);
        p.mark();
        p.send(c.paste + "\r");  // Enter keeps what the field holds
        save_as(p, "REP");
        ASSERT_TRUE(eventually([&] { return read_file(dir.file("REP")).find(c.name) != std::string::npos; }, 5s))
            << "the program ended with status " << p.wait_exit(0ms);
        EXPECT_EQ(kill(p.pid(), 0), 0) << "the program ended";
        const std::string shown = p.since_mark();
        if (!c.overflows) {
            EXPECT_LE(std::count(shown.begin(), shown.end(), '\a'), 1) << "one bell for the lot at most";
        }
    }
}

TEST(TerminalInput, ACrashGivesBackTheShellsModes) {
    for (const int signal_number : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        PtySession p({dir.path(), {}, {}, {}});
        ASSERT_TRUE(p.wait_for("Files")) << p.output();
        kill(p.pid(), signal_number);
        EXPECT_EQ(p.wait_exit(), 128 + signal_number);
        // A new terminal's modes, which the program found and changed.
        termios after{};
        ASSERT_TRUE(p.terminal_modes(after));
        EXPECT_TRUE(after.c_iflag & ICRNL);
        EXPECT_TRUE(after.c_oflag & ONLCR);
        EXPECT_TRUE(after.c_lflag & ECHO);
        EXPECT_TRUE(after.c_lflag & ICANON);
        EXPECT_TRUE(after.c_lflag & ISIG);
    }
}

// xterm's Alt-digit arrives as ESC and the digit (F1..F10) only when meta
// mode is off and xterm is asked for Escape-prefixed Alt keys.
TEST(TerminalInput, XtermIsAskedForAltKeysAsEscapeAndTheKey) {
    TempDir dir;
    PtySession p({dir.path(), {}, {}, {}});
    ASSERT_TRUE(p.wait_for("Files")) << p.output();
    p.settle();
    EXPECT_NE(p.output().find("\x1b[?1036h"), std::string::npos);
    EXPECT_EQ(p.output().find("\x1b[?1034h"), std::string::npos) << "meta mode switched on";
    p.send("FN");
    ASSERT_TRUE(p.wait_for("ESC-Menu")) << p.output();
    p.settle();
    p.mark();
    p.send(
        "\x1b"
        "1");  // Alt-1 on the form: F1, the help
    EXPECT_TRUE(p.wait_for("ENTER to return")) << p.since_mark();
    p.send("\r");
    p.settle();
    p.send("\x1b");
    p.settle();
    p.send("Q\r");
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_NE(p.output().find("\x1b[?1036l"), std::string::npos) << "the mode was not given back";
}

// Idle, the program waits in poll without a timeout: it does not wake.
TEST(TerminalInput, WaitsForKeysWithoutATimeout) {
    TempDir dir;
    PtySession p({dir.path(), {}, {}, {}});
    ASSERT_TRUE(p.wait_for("Files")) << p.output();
    const std::string proc = "/proc/" + std::to_string(p.pid()) + "/syscall";
    std::string last;
    const bool waits_for_ever = eventually(
        [&] {
            std::istringstream fields(read_file(proc));
            long number = -1;
            std::string fds, count, timeout;
            fields >> number >> fds >> count >> timeout;
            last = read_file(proc);
#ifdef SYS_poll
            if (number == SYS_poll) return timeout == "0xffffffff" || timeout == "0xffffffffffffffff";
#endif
            return number == SYS_ppoll && timeout == "0x0";
        },
        5s);
    EXPECT_TRUE(waits_for_ever) << "last seen in: " << last;
}

// A print command that does not end holds nothing up: a signal that ends
// the program still ends it at once, the terminal given back.
TEST(TerminalInput, SignalsEndTheProgramWhileAPrintCommandRuns) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        PtySession p({dir.path(), {"ROVAT_PRINTER=|sleep 20"}, {}, {}});
        open_new_report(p);
        p.send("\x1b");
        p.settle();
        p.send("PP");
        ASSERT_TRUE(p.wait_for("ENTER when ready")) << p.output();
        p.send("\r");
        p.settle();
        p.mark();
        kill(p.pid(), signal_number);
        EXPECT_EQ(p.wait_exit(3s), 128 + signal_number);
        EXPECT_TRUE(p.wait_for("\x1b[?1049l", 1s)) << "the alternate screen was left on";
    }
}

// The pids of this process's children that have ended and not been reaped.
std::vector<pid_t> zombie_children() {
    std::vector<pid_t> zombies;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return zombies;
    while (dirent* entry = readdir(proc)) {
        const std::string stat = read_file(std::string("/proc/") + entry->d_name + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (state == 'Z' && parent == getpid()) zombies.push_back(std::atoi(entry->d_name));
    }
    closedir(proc);
    return zombies;
}

TEST(SlowPrintCommand, ACommandThatDoesNotEndInTimeIsNotReadyAndIsReapedWhenItEnds) {
    TempDir dir;
    const std::string done = dir.file("done");
    const std::string command = "|cat >/dev/null; sleep 0.5; touch " + done;
    const uint8_t stream[] = {'\x1b', '@', 'x', '\f'};
    const auto start = Clock::now();
    EXPECT_FALSE(
        os::send_to_printer_port(os::current_directory_handle, command.c_str(), stream, sizeof stream, nullptr, 100));
    EXPECT_LT(Clock::now() - start, 450ms) << "waited for the command to end";
    // Left to finish on its own, and reaped when it does.
    ASSERT_TRUE(eventually([&] { return access(done.c_str(), F_OK) == 0; }, 5s));
    EXPECT_TRUE(eventually([] { return zombie_children().empty(); }, 2s)) << "a zombie is left";
    // One that ends within the limit still counts by its status.
    EXPECT_TRUE(os::send_to_printer_port(os::current_directory_handle, "|cat >/dev/null", stream, sizeof stream,
                                         nullptr, 5000));
    EXPECT_FALSE(os::send_to_printer_port(os::current_directory_handle, "|cat >/dev/null; exit 3", stream,
                                          sizeof stream, nullptr, 5000));
}

}  // namespace
}  // namespace rovat::test
