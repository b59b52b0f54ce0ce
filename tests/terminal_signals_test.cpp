// The real program and the signals that reach it in a terminal: ending while
// the terminal has stopped reading, stopping and being continued, and every
// signal whose default would end it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_program.h"
#include "support/print_server.h"
#include "support/pty_session.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

using namespace std::chrono_literals;

constexpr char f9[] = "\x1b[20~", f10[] = "\x1b[21~";

// A directory of its own for the run, HOME and the state directory inside it.
struct OwnRun {
    TempDir dir;
    std::string state = dir.file("state");
    PtySession::Options options() const { return {dir.path(), {"XDG_STATE_HOME=" + state}, {}, {}}; }
};

// A new report with a name typed and stored: what an ending must not lose.
void type_a_name(PtySession& p) {
    ASSERT_TRUE(p.wait_for("Files")) << p.output();
    ASSERT_TRUE(p.press("FN", "MON/00")) << p.since_mark();
    ASSERT_TRUE(p.press("Stalled\r", "Stalled")) << p.since_mark();
    p.settle();
}

TEST(StalledTerminal, AnEndingSignalCutsTheBlockedOutputShortAndTheCopyIsWritten) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        OwnRun run;
        PtySession p(run.options());
        ASSERT_TRUE(p.started());
        type_a_name(p);
        // From here nothing is read: each page switch is a screen of about
        // 2 KB, far more than the terminal holds, so the output blocks.
        for (int i = 0; i < 150; ++i) {
            p.send(i % 2 == 0 ? f10 : f9);
            std::this_thread::sleep_for(5ms);
        }
        kill(p.pid(), signal_number);
        const std::string copy = run.dir.file("rovat.save");
        EXPECT_TRUE(eventually([&] { return file_exists(copy); }, 2s)) << "no copy while the terminal is not read";
        EXPECT_EQ(p.wait_exit(3s), 128 + signal_number);
        struct stat written {};
        ASSERT_EQ(stat(copy.c_str(), &written), 0);
        EXPECT_EQ(written.st_size, 1681);
        EXPECT_NE(read_file(copy).find("Stalled"), std::string::npos);
        // What it could still send gave the terminal back.
        EXPECT_NE(p.output().rfind("\x1b[?1049l"), std::string::npos);
    }
}

// A crash leaves no core file in the test's directory.
void no_core_files() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

TEST(EndingSignals, EveryOneGivesTheTerminalBackAndAllButCrashesLeaveTheCopy) {
    struct Case {
        int signal_number;
        bool copy;  // a crash writes nothing: the program's state cannot be trusted
    };
    const Case cases[] = {{SIGUSR1, true},  {SIGUSR2, true}, {SIGALRM, true},   {SIGPWR, true},  {SIGVTALRM, true},
                          {SIGPROF, true},  {SIGIO, true},   {SIGSTKFLT, true}, {SIGXCPU, true}, {SIGRTMIN, true},
                          {SIGRTMAX, true}, {SIGILL, false}, {SIGTRAP, false},  {SIGSYS, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal_number);
        OwnRun run;
        PtySession::Options options = run.options();
        options.in_child = no_core_files;
        PtySession p(options);
        ASSERT_TRUE(p.started());
        type_a_name(p);
        p.mark();
        kill(p.pid(), c.signal_number);
        EXPECT_EQ(p.wait_exit(3s), 128 + c.signal_number);
        const std::string after = p.since_mark();
        EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos) << "still on the alternate screen";
        EXPECT_NE(after.find("\x1b[?1000l"), std::string::npos) << "the mouse still reported";
        EXPECT_NE(after.find("\x1b[?1036l"), std::string::npos) << "Alt keys still sent as Escape";
        termios modes{};
        ASSERT_TRUE(p.terminal_modes(modes));
        EXPECT_TRUE(modes.c_lflag & ECHO);
        EXPECT_TRUE(modes.c_lflag & ICANON);
        EXPECT_EQ(file_exists(run.dir.file("rovat.save")), c.copy);
    }
}

TEST(EndingSignals, SigpipeIsNoEnd) {
    OwnRun run;
    PtySession p(run.options());
    ASSERT_TRUE(p.started());
    type_a_name(p);
    kill(p.pid(), SIGPIPE);
    // Still there, and still taking keys.
    ASSERT_TRUE(p.press("\t", "\x1b[")) << p.since_mark();
    p.settle();
    EXPECT_EQ(kill(p.pid(), 0), 0);
    EXPECT_EQ(p.wait_exit(0s), -1);
}

// The first child of a process, -1 when it has none.
pid_t child_of(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = -1;
    return children >> child ? child : -1;
}

// A process's state letter (T when stopped), 0 when it is gone.
char state_of(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

const std::string menu_bar = "  ROVAT 1.2    Files  Options  Print  Quit                        Help";

// The program run as a job of an interactive shell in the pane, which can
// stop it and bring it back with fg, as at a desk.
class JobControl : public testing::Test {
protected:
    void SetUp() override {
        if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
        if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for job control";
    }
    void start(Tmux& tmux) {
        Tmux::Options o;
        o.environment = {"PS1=$ ", "HOME=" + run.dir.path(), "XDG_STATE_HOME=" + run.state};
        ASSERT_TRUE(tmux.start({"/bin/bash", "--norc", "--noprofile", "-i"}, run.dir.path(), o));
        ASSERT_TRUE(tmux.wait_for_text("$"));
        tmux.send_text(ROVAT_BINARY);
        tmux.send({"Enter"});
        ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return s.line(1) == menu_bar; }));
        program = child_of(tmux.program_pid());
        ASSERT_GT(program, 0);
    }
    static bool running_as_itself(Tmux& tmux) {
        const PaneState s = tmux.state();
        return s.alternate_screen && s.mouse_reporting && s.mouse_sgr && s.keypad_cursor;
    }
    OwnRun run;
    pid_t program = -1;
};

TEST_F(JobControl, StoppedAndBroughtBackWithFgTheProgramHasItsOwnModesAndScreen) {
    for (const int signal_number : {SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(signal_number);
        Tmux tmux;
        start(tmux);
        ASSERT_TRUE(tmux.wait_for([&](const TermScreen&) { return running_as_itself(tmux); }));
        kill(program, signal_number);
        ASSERT_TRUE(eventually([&] { return state_of(program) == 'T'; }, 3s));
        ASSERT_TRUE(tmux.wait_for_text("Stopped"));
        if (signal_number == SIGTSTP) {
            // The shell has its own terminal back, with nothing of the program's modes.
            const PaneState s = tmux.state();
            EXPECT_FALSE(s.alternate_screen);
            EXPECT_FALSE(s.mouse_reporting);
            EXPECT_FALSE(s.keypad_cursor);
        }
        tmux.send_text("fg");
        tmux.send({"Enter"});
        ASSERT_TRUE(tmux.wait_for([&](const TermScreen& s) {
            return s.line(1) == menu_bar && !s.contains("Stopped") && running_as_itself(tmux);
        })) << "not repainted with the program's modes";
        // Raw again: a key acts at once, without echo or Enter.
        tmux.send({"Right"});
        ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return s.cell(1, 22).reverse(); }));
        EXPECT_EQ(tmux.screen().line(1), menu_bar);
        kill(program, SIGTERM);
        EXPECT_TRUE(eventually([&] { return state_of(program) == '\0' || state_of(program) == 'Z'; }, 3s));
    }
}

}  // namespace
}  // namespace rovat::test
