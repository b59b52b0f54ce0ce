// Names that are not plain files: FIFOs, terminals and reports that change
// between the list and the open. None may block the program, take its keys
// or be read as part of a report.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "menus/print_commands.h"
#include "print/printer.h"
#include "support/file_names.h"
#include "support/headless_program.h"
#include "support/pty_session.h"

namespace rovat {
namespace {

using namespace std::chrono_literals;
using test::HeadlessProgram;

// Runs body in a child process and returns what it wrote for the parent;
// ended is false when it had not finished within the limit (it is killed),
// as a program blocked on a FIFO never would.
std::string run_in_child(const std::function<std::string()>& body, bool& ended) {
    int result[2];
    if (::pipe(result) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        std::string text;
        try {
            text = body();
        } catch (...) {
            ::_exit(1);  // never back into the test runner in the child
        }
        (void)!::write(result[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(result[1]);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int status = 0;
    ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            break;
        }
        ::usleep(5000);  // polling for the end, not waiting for a result
    }
    if (!ended && ::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(result[0]);
    return text;
}

std::string report_named(const std::string& employee) {
    std::string image(report_record_size, '0');
    image.replace(0, 25, employee + std::string(25 - employee.size(), ' '));
    return image;
}

std::string employee_of(const HeadlessProgram& h) {
    return std::string(reinterpret_cast<const char*>(h.program.record.bytes), 6);
}

// At start-up and in print Name and Print, a FIFO as rovat.cfg or rovat.nam
// is a file that cannot be opened: creation values, a blank name, and the
// FIFO left as it is.
TEST(SpecialFiles, FifoSettingsFilesNeverBlock) {
    struct Case {
        const char* name;
        const char* fifo;
        const char* keys;
    };
    for (const Case& c : {Case{"start-up", "rovat.cfg", ""}, Case{"print Name", "rovat.nam", "onAnn\r"},
                          Case{"Print", "rovat.nam", "PPx"}}) {
        SCOPED_TRACE(c.name);
        HeadlessProgram h;
        ASSERT_EQ(::mkfifo(h.dir.file(c.fifo).c_str(), 0644), 0);
        bool ended = false;
        const std::string seen = run_in_child(
            [&] {
                h.platform.text(c.keys);
                const int status = h.run();
                std::string title;
                for (uint8_t byte : h.platform.printed) title += static_cast<char>(byte);
                return std::to_string(status) + " " + static_cast<char>(h.program.config.printer_type) + " [" +
                       (title.size() > 32 ? title.substr(2, 30) : "") + "]";
            },
            ended);
        EXPECT_TRUE(ended) << "the program was still running";
        const bool printing = std::string(c.name) == "Print";
        EXPECT_EQ(seen, "250 d [" + (printing ? std::string(30, ' ') + "]" : "]"));
        struct stat st {};
        ASSERT_EQ(::lstat(h.dir.file(c.fifo).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

// A listed report that changes before Enter: only a whole regular file of
// 1681 bytes replaces the report in memory; anything else is "File Not
// Found" with the report as it was.
TEST(SpecialFiles, AReportThatChangesBeforeEnterIsNotTakenInPart) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool opens;
    };
    const Case cases[] = {
        {"unchanged", [](const std::string&) {}, true},
        {"shrunk to 100 bytes", [](const std::string& path) { ::truncate(path.c_str(), 100); }, false},
        {"truncated to 0", [](const std::string& path) { ::truncate(path.c_str(), 0); }, false},
        {"replaced by a FIFO",
         [](const std::string& path) {
             ::unlink(path.c_str());
             ::mkfifo(path.c_str(), 0644);
         },
         false},
        {"replaced by a directory",
         [](const std::string& path) {
             ::unlink(path.c_str());
             ::mkdir(path.c_str(), 0755);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessProgram h;
        test::write_file(h.dir.file("A"), report_named("first"));
        test::write_file(h.dir.file("B"), report_named("second"));
        // Open A, then open-Old again and choose B, changed just before Enter.
        h.platform.text("FO").enter();
        h.platform.key(27, scan::escape).text("FO").extended(scan::right);
        const size_t before_enter = h.platform.script.size();
        h.platform.enter();
        std::string message;
        h.platform.before_key = [&](size_t n) {
            if (n == before_enter) c.change(h.dir.file("B"));
            if (n == before_enter + 1) message = h.text(23, 3, 30);
        };
        bool ended = false;
        const std::string seen = run_in_child(
            [&] {
                h.run();
                return employee_of(h) + "|" + message;
            },
            ended);
        EXPECT_TRUE(ended) << "the program was still running";
        if (c.opens)
            EXPECT_EQ(seen.substr(0, 7), "second|");
        else
            EXPECT_EQ(seen, "first |File Not Found--Press ENTER   ");
    }
}

// rovat.cfg that may only be read still gives its settings: a LaserJet
// setting prints for a LaserJet, and Color changes only the screen.
TEST(ReadOnlySettings, AReadOnlyRovatCfgIsReadAndLeftAsItIs) {
    HeadlessProgram h;
    std::string config(25, '\0');
    config.replace(0, 7, std::string("N\x07\x07\x07\x70\x07l", 7));
    test::write_file(h.dir.file("rovat.cfg"), config);
    ASSERT_EQ(::chmod(h.dir.file("rovat.cfg").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(h.dir.path().c_str(), 0777), 0);
    h.platform.text("ocPPx");
    bool ended = false;
    const std::string seen = run_in_child(
        [&] {
            // Root could write it anyway: the program runs as a user who cannot.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("no setuid");
            h.run();
            const std::string start(reinterpret_cast<const char*>(laserjet_start), sizeof laserjet_start);
            std::string printed(h.platform.printed.begin(), h.platform.printed.end());
            return std::string(printed.compare(2, start.size(), start) == 0 ? "LaserJet" : "Epson") + " " +
                   static_cast<char>(h.program.config.color_scheme);
        },
        ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(seen, "LaserJet Y");  // the scheme switched in memory
    EXPECT_EQ(test::read_file(h.dir.file("rovat.cfg")), config);
}

// A full disk at start-up (a file size limit of 0) leaves no empty rovat.cfg
// and no temporary file; the program runs on the creation values.
TEST(ReadOnlySettings, AFailedCreationLeavesNothing) {
    HeadlessProgram h;
    bool ended = false;
    const std::string seen = run_in_child(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{0, 0};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
            h.run();
            return std::string(1, static_cast<char>(h.program.config.printer_type));
        },
        ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(seen, "d");
    EXPECT_TRUE(test::names_in(h.dir.path()).empty());
}

// The real program on a terminal: settings files that are links to the
// terminal itself or FIFOs must neither take the keys nor hold up the
// first screen.
TEST(SpecialFiles, TerminalAndFifoSettingsFilesLeaveTheKeysToTheProgram) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"rovat.cfg linked to /dev/tty",
         [](const std::string& dir) { ASSERT_EQ(::symlink("/dev/tty", (dir + "/rovat.cfg").c_str()), 0); }},
        {"rovat.nam linked to /dev/tty",
         [](const std::string& dir) { ASSERT_EQ(::symlink("/dev/tty", (dir + "/rovat.nam").c_str()), 0); }},
        {"rovat.cfg a FIFO",
         [](const std::string& dir) { ASSERT_EQ(::mkfifo((dir + "/rovat.cfg").c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        c.plant(dir.path());
        test::PtySession p({dir.path(), {}, {}, {}});
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_for("Files")) << p.output();
        // Options, print Name: the dialog opens and takes the typed name.
        p.mark();
        p.send("on");
        ASSERT_TRUE(p.wait_for("Enter name to print at top of")) << p.since_mark();
        p.send("Zed\r");
        p.settle();
        p.send("Q\r");
        EXPECT_EQ(p.wait_exit(), 0) << p.since_mark();
    }
}

}  // namespace
}  // namespace rovat
