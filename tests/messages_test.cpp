// What rovat writes on standard error and standard output outside the
// screen: names from outside with their control characters shown as '?',
// and a help or version that could not be written is a failure.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/headless_program.h"
#include "support/pty_session.h"
#include "support/sample_report.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

// A name that would retitle the terminal and clear its screen, and what
// rovat shows of it.
const std::string hostile = "x\x1b]2;TITLE\x07\x1b[2J";
const std::string hostile_shown = "x?]2;TITLE??[2J";

std::vector<std::string> own_home(const TempDir& dir) {
    return {"HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.file("state")};
}

RunResult run_in(const TempDir& dir, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"env", "-C", dir.path()};
    for (const std::string& setting : own_home(dir)) argv.push_back(setting);
    argv.push_back(ROVAT_BINARY);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_captured(argv);
}

TEST(ErrorMessages, ShowTheControlCharactersOfANameAsQuestionMarks) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"escape sequences and a bell", hostile, hostile_shown},
        {"C0 controls and DEL",
         "a\x01\x0a\x0d\x7f"
         "b",
         "a????b"},
        {"a C1 control as UTF-8 spells it (CSI)",
         "c\xC2\x9B"
         "2J",
         "c?2J"},
        {"letters beside it stay", "M\xC3\xBCller\xC2\xA0\xC2\x9F", "M\xC3\xBCller\xC2\xA0?"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult print = run_in(dir, {"--print", c.name});
        EXPECT_EQ(print.status, 1);
        EXPECT_EQ(print.err, "rovat: " + c.shown + ": no such file\n");
        const RunResult open = run_in(dir, {"--bogus-" + c.name});
        EXPECT_EQ(open.status, 2);
        EXPECT_EQ(open.err.substr(0, open.err.find('\n') + 1), "rovat: unknown argument '--bogus-" + c.shown + "'\n");
    }
}

// The line that names the emergency copy, after the terminal is given back.
TEST(ErrorMessages, TheEmergencyCopyIsAnnouncedWithItsNameShown) {
    TempDir dir;
    write_file(dir.file(hostile), sample_report(' '));
    PtySession pty({dir.path(), own_home(dir), {}, {hostile}});
    ASSERT_TRUE(pty.started());
    ASSERT_TRUE(pty.wait_for("Ann Example")) << pty.output();
    ASSERT_TRUE(pty.press("Zed\rOslo\r\x1bOP", "Ending Date"));  // both stored: the third field's help shows
    ::kill(pty.pid(), SIGTERM);
    EXPECT_EQ(pty.wait_exit(), 128 + SIGTERM);
    EXPECT_EQ(read_file(dir.file(hostile + ".save")).substr(0, 3), "Zed");
    EXPECT_NE(pty.output().find("rovat: unsaved report written to " + hostile_shown + ".save\r\n"), std::string::npos)
        << pty.output();
    EXPECT_EQ(pty.output().find("\x1b]2;TITLE"), std::string::npos);
}

TEST(ErrorMessages, AnUnknownTerminalTypeIsShownWithoutItsControls) {
    TempDir dir;
    std::vector<std::string> environment = own_home(dir);
    environment.push_back("TERM=" + hostile);
    PtySession pty({dir.path(), environment, {}, {}});
    ASSERT_TRUE(pty.started());
    EXPECT_EQ(pty.wait_exit(), 2);
    EXPECT_NE(pty.output().find("rovat: unknown terminal type '" + hostile_shown + "'; try TERM=xterm-256color"),
              std::string::npos)
        << pty.output();
    EXPECT_EQ(pty.output().find("\x1b]2;TITLE"), std::string::npos);
}

// rovat FILE takes a path of up to 255 bytes; its emergency copy is named
// after it while NAME.save.99 fits a directory entry, else rovat.save.
TEST(LongNames, ThePathAndTheEmergencyCopyHaveTheirDocumentedLimits) {
    TempDir dir;
    const std::string too_long = std::string(252, 'x') + "/abc";
    ASSERT_EQ(too_long.size(), 256U);
    const RunResult refused = run_in(dir, {too_long});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "rovat: " + too_long + ": name too long for Save (255 bytes at most)\n");

    struct Case {
        size_t length;
        std::string copy;
    };
    for (const Case& c : {Case{231, std::string(231, 'w') + ".save"}, Case{232, "rovat.save"}}) {
        SCOPED_TRACE(c.length);
        TempDir run;
        const std::string name(c.length, 'w');
        write_file(run.file(name), sample_report(' '));
        PtySession pty({run.path(), own_home(run), {}, {name}});
        ASSERT_TRUE(pty.started());
        ASSERT_TRUE(pty.wait_for("Ann Example")) << pty.output();
        ASSERT_TRUE(pty.press("Zed\rOslo\r\x1bOP", "Ending Date"));
        ::kill(pty.pid(), SIGTERM);
        EXPECT_EQ(pty.wait_exit(), 128 + SIGTERM);
        EXPECT_EQ(read_file(run.file(c.copy)).substr(0, 3), "Zed");
    }
}

// Help and version that do not reach standard output fail like the export.
TEST(StandardOutput, HelpAndVersionThatCannotBeWrittenAreStatusOne) {
    TempDir dir;
    struct Case {
        const char* option;
        const char* redirect;
    };
    for (const Case& c : {Case{"--help", ">/dev/full"}, Case{"--version", ">/dev/full"}, Case{"--help", ">&-"},
                          Case{"--version", ">&-"}}) {
        SCOPED_TRACE(std::string(c.option) + " " + c.redirect);
        const RunResult run =
            run_captured({"env", "HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.file("state"), "sh", "-c",
                          std::string("exec \"$0\" ") + c.option + " " + c.redirect, ROVAT_BINARY});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "rovat: standard output could not be written\n");
    }
    const RunResult written = run_in(dir, {"--version"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.err, "");
}

}  // namespace
}  // namespace rovat::test
