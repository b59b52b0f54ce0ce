// The copy of an unsaved report when the program is ended from outside:
// which name it takes, when nothing is written, and where it goes when the
// working directory cannot take it. The whole program headless, its end
// standing in for a hang-up, a termination or a lost terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "report/record.h"
#include "support/file_names.h"
#include "support/headless_program.h"
#include "support/print_server.h"
#include "support/pty_session.h"
#include "support/sample_report.h"
#include "support/tmux.h"

namespace rovat {
namespace {

using test::HeadlessProgram;
using test::names_in;

// The name ends in a blank: typed again, "Ann Example" leaves the record as it was.
std::string seed_report() { return test::sample_report(' '); }

std::string record_of(const HeadlessProgram& h) {
    return std::string(reinterpret_cast<const char*>(h.program.record.bytes), report_record_size);
}

// Key scripts, from the start-up menu to the point where the program is ended.
void open_week51(HeadlessPlatform& p) { p.enter().key('o').enter(); }  // "week51" sorts first
void open_and_type(HeadlessPlatform& p) { open_week51(p), p.text("Zed").enter(); }
void new_and_type(HeadlessPlatform& p) { p.enter().key('n').text("Zed").enter(); }
// The menu from the page, Save with the line typed, back to the same field.
void save_as(HeadlessPlatform& p, const std::string& name) { p.escape().enter().key('s').text(name).enter().escape(); }
void new_save_as_trip_and_type(HeadlessPlatform& p) {
    new_and_type(p);
    save_as(p, "trip");
    p.text("Yve").enter();
}
void open_type_and_save(HeadlessPlatform& p) { open_and_type(p), save_as(p, ""); }
void open_and_retype_the_same(HeadlessPlatform& p) { open_week51(p), p.text("Ann Example").enter(); }
void open_type_and_quit(HeadlessPlatform& p) { open_and_type(p), p.escape().key('q').key('Q'); }

struct CopyCase {
    const char* name;
    void (*keys)(HeadlessPlatform&);
    EndCause cause;
    std::vector<std::string> existing;  // copies made before, each left as it was
    const char* copy;  // the name expected, or null for none
    const char* typed;  // a value typed last, which the copy holds
};

class EmergencyCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(EmergencyCopy, TakesTheFirstFreeNameAndOnlyWhenTheRecordChanged) {
    const CopyCase& c = GetParam();
    HeadlessProgram h;
    test::write_file(h.dir.file("week51"), seed_report());
    for (const std::string& name : c.existing) test::write_file(h.dir.file(name), "an earlier copy " + name);
    c.keys(h.platform);
    h.platform.script_end_cause = c.cause;
    test::CapturedOutput output;
    EXPECT_EQ(h.run(), HeadlessPlatform::script_end_status);
    const std::string message = output.release();

    std::vector<std::string> expected = c.existing;
    expected.insert(expected.end(), {"rovat.cfg", "week51"});
    if (c.keys == new_save_as_trip_and_type) expected.push_back("trip");  // what Save wrote
    if (c.copy != nullptr) expected.push_back(c.copy);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(h.dir.path()), expected);  // nothing replaced, no temporary file left
    for (const std::string& name : c.existing) EXPECT_EQ(test::read_file(h.dir.file(name)), "an earlier copy " + name);

    if (c.copy == nullptr) {
        EXPECT_EQ(message, "");
        return;
    }
    const std::string copy = test::read_file(h.dir.file(c.copy));
    EXPECT_EQ(copy, record_of(h));
    EXPECT_NE(copy.find(c.typed), std::string::npos);
    EXPECT_EQ(message, std::string("rovat: unsaved report written to ") + c.copy + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(h.dir.file(c.copy).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);  // an expense report is for its owner only
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmergencyCopy,
    ::testing::Values(
        CopyCase{"OpenedFileOnHangUp", open_and_type, EndCause::hangup, {}, "week51.save", "Zed"},
        CopyCase{"NewReportWithoutANameOnTermination", new_and_type, EndCause::terminate, {}, "rovat.save", "Zed"},
        CopyCase{"LastSavedNameOnLostInput", new_save_as_trip_and_type, EndCause::input_lost, {}, "trip.save", "Yve"},
        CopyCase{"NumberedPastEarlierCopies",
                 open_and_type,
                 EndCause::terminate,
                 {"week51.save", "week51.save.1"},
                 "week51.save.2",
                 "Zed"},
        CopyCase{"OpenedAndUntouched", open_week51, EndCause::hangup, {}, nullptr, nullptr},
        CopyCase{"SameValueStoredAgain", open_and_retype_the_same, EndCause::terminate, {}, nullptr, nullptr},
        CopyCase{"SavedAfterTyping", open_type_and_save, EndCause::hangup, {}, nullptr, nullptr},
        CopyCase{"BeforeAnyReport", [](HeadlessPlatform&) {}, EndCause::hangup, {}, nullptr, nullptr},
        CopyCase{"TestScriptRunsOut", open_and_type, EndCause::script_ended, {}, nullptr, nullptr}),
    test::case_name);

TEST(EmergencyCopyOnQuit, QuitWritesNothing) {
    HeadlessProgram h;
    test::write_file(h.dir.file("week51"), seed_report());
    open_type_and_quit(h.platform);
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.platform.finished);
    EXPECT_EQ(names_in(h.dir.path()), (std::vector<std::string>{"rovat.cfg", "week51"}));
}

// The working directory cannot take the copy: the same name in $HOME.
struct FallbackCase {
    const char* name;
    bool remove_working_directory;  // removed while the program runs, so not even root can write there
    int earlier_copies;  // week51.save, week51.save.1, ... already there
};

class EmergencyCopyAtHome : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(EmergencyCopyAtHome, GoesToTheHomeDirectory) {
    const FallbackCase& c = GetParam();
    test::TempDir home;
    test::ScopedHome scoped_home(home.path());
    HeadlessProgram h;
    test::write_file(h.dir.file("week51"), seed_report());
    for (int i = 0; i < c.earlier_copies; ++i)
        test::write_file(h.dir.file(i == 0 ? "week51.save" : "week51.save." + std::to_string(i)), "earlier");
    open_and_type(h.platform);
    h.platform.script_end_cause = EndCause::terminate;
    h.platform.before_key = [&](size_t n) {
        if (n == h.platform.script.size() && c.remove_working_directory) std::filesystem::remove_all(h.dir.path());
    };
    test::CapturedOutput output;
    h.run();
    const std::string message = output.release();
    EXPECT_EQ(test::file_exists(h.dir.path()), !c.remove_working_directory);
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"week51.save"});
    EXPECT_EQ(test::read_file(home.file("week51.save")), record_of(h));
    EXPECT_NE(record_of(h).find("Zed"), std::string::npos);
    EXPECT_EQ(message, "rovat: unsaved report written to " + home.file("week51.save") + "\n");
    if (!c.remove_working_directory) {
        EXPECT_EQ(test::read_file(h.dir.file("week51.save.99")), "earlier");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EmergencyCopyAtHome,
                         ::testing::Values(FallbackCase{"WorkingDirectoryRemoved", true, 0},
                                           FallbackCase{"EveryNumberTaken", false, 100}),
                         test::case_name);

// --- the real program in a terminal ---

// week51 with the two values that type_values stores in its first two fields.
std::string typed_report() {
    std::string report = seed_report();
    report.replace(0, 25, "Zed" + std::string(22, ' '));
    report.replace(25, 10, "Oslo" + std::string(6, ' '));
    return report;
}

// From the start-up menu: opens week51, stores two values and asks for the
// help of the next field; once that help shows, both values are in the record.
bool type_values(test::PtySession& pty) {
    if (!pty.wait_for("Files")) return false;
    pty.send("\ro");
    if (!pty.wait_for("week51")) return false;
    pty.send("\r");
    pty.send("Zed\rOslo\r\x1bOP");
    return pty.wait_for("Ending Date");
}

void type_values(test::Tmux& tmux) {
    ASSERT_TRUE(tmux.wait_for_text("Files"));
    tmux.send({"Enter", "o"});
    ASSERT_TRUE(tmux.wait_for_text("week51"));
    tmux.send({"Enter"});
    tmux.send_text("Zed");
    tmux.send({"Enter"});
    tmux.send_text("Oslo");
    tmux.send({"Enter", "F1"});
    ASSERT_TRUE(tmux.wait_for_text("Ending Date"));
}

// A new run lists the copy (the list's cell-th name) and opens it with the typed values.
void expect_listed_and_opened(const std::string& dir, const std::string& name, int cell) {
    test::Tmux tmux;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir));
    ASSERT_TRUE(tmux.wait_for_text("Files"));
    tmux.send({"Enter", "o"});
    ASSERT_TRUE(tmux.wait_for_text(name));
    for (int i = 0; i < cell; ++i) tmux.send({"Right"});
    tmux.send({"Enter"});
    ASSERT_TRUE(tmux.wait_for([](const test::TermScreen& s) { return s.contains("Zed") && s.contains("Oslo"); }));
    EXPECT_FALSE(tmux.screen().contains("Ann Example"));
}

class EmergencyCopyInATerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
        test::write_file(dir.file("week51"), seed_report());
    }
    test::TempDir dir;
};

TEST_F(EmergencyCopyInATerminal, TerminalServerKilledLeavesACopyThatOpenOldOpens) {
    {
        test::Tmux tmux;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
        type_values(tmux);
        tmux.kill_server();
    }
    ASSERT_TRUE(test::eventually([&] { return test::file_exists(dir.file("week51.save")); }, std::chrono::seconds(5)));
    EXPECT_EQ(test::read_file(dir.file("week51.save")), typed_report());
    expect_listed_and_opened(dir.path(), "week51.save", 1);
}

// How a run in a pseudo-terminal ends after the keys.
// terminal_lost closes the terminal of a program that has SIGHUP blocked: it
// learns of the end only by reading.
enum class Ending { terminate, close_terminal, terminal_lost, terminate_twice, quit };

void block_hangup() {
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, nullptr);
}

struct PtyCase {
    const char* name;
    bool type;  // values stored before the end
    Ending ending;
    std::vector<std::string> existing;  // earlier copies, kept as they are
    int status;  // -1: any
    const char* copy;  // null: nothing written
};

class EmergencyCopyInAPty : public EmergencyCopyInATerminal, public ::testing::WithParamInterface<PtyCase> {};

TEST_P(EmergencyCopyInAPty, WritesTheTypedValuesUnderAFreeName) {
    const PtyCase& c = GetParam();
    for (const std::string& name : c.existing) test::write_file(dir.file(name), "an earlier copy");
    test::PtySession pty({dir.path(), {}, c.ending == Ending::terminal_lost ? block_hangup : nullptr, {}});
    ASSERT_TRUE(pty.started());
    if (c.type) {
        ASSERT_TRUE(type_values(pty)) << pty.output();
    } else {
        ASSERT_TRUE(pty.wait_for("Files"));
        pty.send("\ro");
        ASSERT_TRUE(pty.wait_for("week51"));
        pty.send("\r\x1bOP");  // the report opened and the first field's help shown
        ASSERT_TRUE(pty.wait_for("Employee Name"));
    }
    pty.mark();
    switch (c.ending) {
        case Ending::terminate: kill(pty.pid(), SIGTERM); break;
        case Ending::terminate_twice: kill(pty.pid(), SIGTERM), kill(pty.pid(), SIGTERM); break;
        case Ending::close_terminal:
        case Ending::terminal_lost: pty.hang_up(); break;
        case Ending::quit:
            pty.send("x");  // closes the help
            ASSERT_TRUE(pty.press("\x1b", "Files"));  // the lone Escape has opened the menu bar
            pty.send("qQ");
            break;
    }
    const int status = pty.wait_exit();
    EXPECT_NE(status, -1) << pty.output();
    if (c.status != -1) {
        EXPECT_EQ(status, c.status) << pty.output();
    }

    std::vector<std::string> expected = c.existing;
    expected.insert(expected.end(), {"rovat.cfg", "week51"});
    if (c.copy != nullptr) expected.push_back(c.copy);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected);
    for (const std::string& name : c.existing) EXPECT_EQ(test::read_file(dir.file(name)), "an earlier copy");
    const std::string after = pty.since_mark();
    if (c.copy == nullptr) {
        EXPECT_EQ(after.find("unsaved report"), std::string::npos) << after;
        return;
    }
    EXPECT_EQ(test::read_file(dir.file(c.copy)), typed_report());
    if (c.ending == Ending::close_terminal || c.ending == Ending::terminal_lost) return;  // nobody is left to read it
    // One line after the terminal is given back (the normal screen restored).
    const std::string line = std::string("rovat: unsaved report written to ") + c.copy + "\r\n";
    const size_t restored = after.rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos) << after;
    EXPECT_NE(after.find(line, restored), std::string::npos) << after;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmergencyCopyInAPty,
    ::testing::Values(
        PtyCase{"Terminated", true, Ending::terminate, {}, 143, "week51.save"},
        PtyCase{"TerminalClosed", true, Ending::close_terminal, {}, 129, "week51.save"},
        PtyCase{"TerminalLostUnsignalled", true, Ending::terminal_lost, {}, -1, "week51.save"},
        PtyCase{"TerminatedTwice", true, Ending::terminate_twice, {}, 143, "week51.save"},
        PtyCase{"EarlierCopiesKept", true, Ending::terminate, {"week51.save", "week51.save.1"}, 143, "week51.save.2"},
        PtyCase{"NothingChanged", false, Ending::terminate, {}, 143, nullptr},
        PtyCase{"QuitAfterTyping", true, Ending::quit, {}, 0, nullptr}),
    test::case_name);

TEST_F(EmergencyCopyInATerminal, EarlierCopiesStayAndTheNextNumberOpens) {
    test::write_file(dir.file("week51.save"), "an earlier copy");
    {
        test::PtySession pty({dir.path(), {}, {}, {}});
        ASSERT_TRUE(type_values(pty)) << pty.output();
        kill(pty.pid(), SIGTERM);
        EXPECT_EQ(pty.wait_exit(), 143);
    }
    EXPECT_EQ(test::read_file(dir.file("week51.save")), "an earlier copy");
    expect_listed_and_opened(dir.path(), "week51.save.1", 1);  // "week51.save" has 15 bytes: not listed
}

// The working directory removed while rovat runs: not even root can write
// there, and the copy goes to $HOME.
TEST_F(EmergencyCopyInATerminal, RemovedWorkingDirectoryFallsBackToHome) {
    test::TempDir home;
    test::PtySession pty({dir.path(), {"HOME=" + home.path()}, {}, {}});
    ASSERT_TRUE(type_values(pty)) << pty.output();
    std::filesystem::remove_all(dir.path());
    pty.mark();
    kill(pty.pid(), SIGTERM);
    EXPECT_EQ(pty.wait_exit(), 143);
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"week51.save"});
    EXPECT_EQ(test::read_file(home.file("week51.save")), typed_report());
    EXPECT_NE(pty.since_mark().find("rovat: unsaved report written to " + home.file("week51.save") + "\r\n"),
              std::string::npos)
        << pty.since_mark();
}

// SIGKILL at many points after SIGTERM, the copy being written or not yet:
// under its name there is never anything but the whole report.
TEST_F(EmergencyCopyInATerminal, KilledWhileWritingLeavesNoPartialCopy) {
    int whole = 0;
    // Dense over the first milliseconds, where the copy is written, then sparse enough for a loaded machine.
    const std::vector<int> delays_us = {0,   75,   150,  225,  300,  375,  450,  525,  600,   675,   750,  825,
                                        900, 1000, 1200, 1400, 1700, 2000, 3000, 6000, 12000, 25000, 50000};
    for (const int delay_us : delays_us) {
        SCOPED_TRACE(delay_us);
        test::TempDir run;
        test::write_file(run.file("week51"), seed_report());
        test::PtySession pty({run.path(), {}, {}, {}});
        ASSERT_TRUE(type_values(pty)) << pty.output();
        kill(pty.pid(), SIGTERM);
        // Not a wait for anything: it places the kill at a different point of the end each time.
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        kill(pty.pid(), SIGKILL);
        const int status = pty.wait_exit();
        EXPECT_TRUE(status == 137 || status == 143) << status;
        for (const std::string& name : names_in(run.path())) {
            if (name == "rovat.cfg" || name == "week51" || name[0] == '.') continue;  // a hidden temporary may stay
            ASSERT_EQ(name, "week51.save");
            const std::string copy = test::read_file(run.file(name));
            ASSERT_EQ(copy.size(), size_t{report_record_size});
            ASSERT_EQ(copy, typed_report());
            ++whole;
        }
    }
    EXPECT_GT(whole, 0) << "no kill came late enough for a copy: the loop tested only one side";
}

}  // namespace
}  // namespace rovat
