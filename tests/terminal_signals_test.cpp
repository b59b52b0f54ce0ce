// The real program and the signals that reach it in a terminal: ending while
// the terminal has stopped reading, stopping and being continued, and every
// signal whose default would end it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/headless_program.h"
#include "support/print_server.h"
#include "support/pty_session.h"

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

}  // namespace
}  // namespace rovat::test
