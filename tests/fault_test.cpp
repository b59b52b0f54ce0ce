// The program under faults from outside: killed while it saves, a file size
// limit, a terminal that goes away, crowded directories and a start-up
// directory that vanishes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "support/headless_program.h"
#include "support/pty_session.h"

namespace rovat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HeadlessProgram;
using test::PtySession;
using test::TempDir;

constexpr size_t record_size = report_record_size;

std::string visible_files(const std::string& dir) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.') names += name + " ";
    }
    return names;
}

// ---- killed while saving ----

// In a child: a new report named "killtest", saved as REP (Y to replacing
// the old one) and then saved again and again, until the script runs out.
[[noreturn]] void save_repeatedly(const std::string& dir, int saves) {
    if (chdir(dir.c_str()) != 0) _exit(3);
    HeadlessPlatform platform;
    platform.text("FN").text("killtest").enter();
    platform.escape().text("FS").text("REP").enter().text("y");
    for (int i = 1; i < saves; ++i) platform.enter().enter();  // Save again, default name
    Program program(platform, platform);
    run_program(program);
    _exit(0);
}

TEST(KilledWhileSaving, TheNameHoldsTheOldOrTheNewReportWhole) {
    TempDir dir;
    const std::string old_report(record_size, 'o');
    const std::string rep = dir.file("REP");

    // One undisturbed run gives the new report and how long a run takes.
    test::write_file(rep, old_report);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) save_repeatedly(dir.path(), 10);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto run_time = std::chrono::steady_clock::now() - started;
    const std::string new_report = test::read_file(rep);
    ASSERT_EQ(new_report.size(), record_size);
    ASSERT_EQ(new_report.substr(0, 8), "killtest");

    std::mt19937 random(20261220);
    std::uniform_int_distribution<long> moment(0,
                                               std::chrono::duration_cast<std::chrono::microseconds>(run_time).count());
    int old_seen = 0, new_seen = 0;
    for (int round = 0; round < 200; ++round) {
        test::write_file(rep, old_report);
        child = fork();
        if (child == 0) save_repeatedly(dir.path(), 10);
        usleep(static_cast<useconds_t>(moment(random)));
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string now = test::read_file(rep);
        if (now == old_report) {
            ++old_seen;
        } else {
            ASSERT_EQ(now, new_report) << "round " << round << ": REP holds " << now.size() << " other bytes";
            ++new_seen;
        }
        // Whatever a killed save left behind is hidden, so Open never lists it.
        ASSERT_EQ(visible_files(dir.path()), "REP rovat.cfg ") << "round " << round;
    }
    // Both outcomes occurred, so kills landed before and after saves ended.
    EXPECT_GT(old_seen, 0);
    EXPECT_GT(new_seen, 0);
}

// ---- crowded directories ----

// A row of the Open list: three cells of 13 characters, one blank apart.
std::string list_row(const std::string& a, const std::string& b, const std::string& c) {
    auto cell = [](const std::string& name) { return name + std::string(13 - name.size(), ' '); };
    return cell(a) + " " + cell(b) + " " + cell(c);
}

std::string report_named(const std::string& employee) {
    std::string image(record_size, '0');
    image.replace(0, 25, employee + std::string(25 - employee.size(), ' '));
    return image;
}

TEST(OpenList, HundredAndFiftyReportsAreAllReachedSorted) {
    HeadlessProgram h;
    for (int i = 149; i >= 0; --i) {
        char name[8];
        std::snprintf(name, sizeof name, "R%03d", i);
        test::write_file(h.dir.file(name), report_named(std::string("name") + name));
    }
    std::string first_row, last_row;
    h.platform.text("FO");
    for (int i = 0; i < 49; ++i) h.platform.extended(scan::down);  // to the bottom, scrolled to the end
    h.platform.extended(scan::right).extended(scan::right);
    h.platform.before_key = [&](size_t n) {
        if (n == 2) first_row = h.text(7, 20, 41);
        if (n == 53) last_row = h.text(17, 20, 41);
    };
    h.platform.enter();
    h.run();
    EXPECT_EQ(first_row, list_row("R000", "R001", "R002"));
    EXPECT_EQ(last_row, list_row("R147", "R148", "R149"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.program.record.bytes), 11), "nameR149   ");
}

// Hard links make a huge directory of report files cheaply: the list is
// built, sorted and scrolled to its end without a limit.
TEST(OpenList, AHundredThousandReportsOpenToTheLast) {
    HeadlessProgram h;
    const int count = 100000;
    // Two bases, as a file system may allow only some 65000 links to one.
    test::write_file(h.dir.file("base0"), report_named("base"));
    test::write_file(h.dir.file("base1"), report_named("base"));
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "W%06d", i);
        const std::string base = h.dir.file(i % 2 ? "base1" : "base0");
        ASSERT_EQ(link(base.c_str(), h.dir.file(name).c_str()), 0) << name;
    }
    test::write_file(h.dir.file("zlast"), report_named("zlast"));
    // W000000..W099999, base0, base1, zlast: 100003 names, the last alone on its row.
    const int rows = (count + 3 + 2) / 3;
    std::string last_row;
    h.platform.text("FO");
    for (int i = 0; i < rows - 1; ++i) h.platform.extended(scan::down);
    h.platform.before_key = [&](size_t n) {
        if (n == static_cast<size_t>(2 + rows - 1)) last_row = h.text(17, 20, 41);
    };
    h.platform.enter();
    h.run();
    EXPECT_EQ(last_row, list_row("zlast", "", ""));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.program.record.bytes), 5), "zlast");
}

TEST(OpenList, LongNamesAreCutWithATildeAndOpenedByTheirFullName) {
    HeadlessProgram h;
    test::write_file(h.dir.file("a-13-chars-xy"), report_named("thirteen"));
    test::write_file(h.dir.file("short.rpt"), report_named("short"));
    test::write_file(h.dir.file("weekly-report-for-march.rpt"), report_named("longname"));
    std::string row;
    h.platform.text("FO").extended(scan::right).extended(scan::right);
    h.platform.before_key = [&](size_t n) {
        if (n == 2) row = h.text(7, 20, 41);
    };
    h.platform.enter();
    h.run();
    EXPECT_EQ(row, list_row("a-13-chars-xy", "short.rpt", "weekly-repor~"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.program.record.bytes), 8), "longname");
}

// ---- the start-up directory removed ----

TEST(StartupDirectoryRemoved, ColorAndNameFailQuietlyAndWriteNothingElsewhere) {
    TempDir working;
    HeadlessProgram h;
    const std::string startup = h.dir.path();
    h.platform.text("FD").text(working.path()).enter();  // Directory: the working directory
    h.platform.escape();  // close the menu
    const size_t removal_key = h.platform.script.size();
    h.platform.text("OC");  // Color
    h.platform.text("ON").text("Someone").enter();  // print Name
    h.platform.text("QQ");
    h.platform.before_key = [&](size_t n) {
        if (n == removal_key) {
            std::error_code ignored;
            fs::remove_all(startup, ignored);
        }
    };
    EXPECT_EQ(h.run(), 0);
    EXPECT_FALSE(fs::exists(startup));
    EXPECT_EQ(visible_files(working.path()), "");
    EXPECT_TRUE(fs::is_empty(working.path()));
    // Color took effect in memory: the farewell screen is in the colour scheme.
    EXPECT_EQ(h.program.config.color_scheme, 'Y');
    EXPECT_EQ(h.platform.final_screen.cells[0].attribute, 0x1E);
}

// ---- the real program in a terminal ----

class RealTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(ROVAT_BINARY, X_OK) != 0) GTEST_SKIP() << "no program at " << ROVAT_BINARY;
    }
    TempDir dir;
};

TEST_F(RealTerminal, SaveUnderAFileSizeLimitFailsAndKeepsTheOldFile) {
    const std::string old_report(record_size, 'o');
    test::write_file(dir.file("REP"), old_report);
    PtySession::Options options;
    options.directory = dir.path();
    options.in_child = [] {
        const rlimit limit{1000, 1000};  // below one report, above rovat.cfg
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    PtySession p(options);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for("F10-Next Page")) << p.output();  // the start-up screen drawn
    ASSERT_TRUE(p.press("FN", "MON/00")) << p.since_mark();
    ASSERT_TRUE(p.press("\x1b", "Files")) << p.since_mark();  // alone: ESC with the next key would be Alt+key
    ASSERT_TRUE(p.press("FS", "Enter Filename to save:")) << p.since_mark();
    ASSERT_TRUE(p.press("REP\r", "REP exists. Replace it? (Y/N)")) << p.since_mark();
    p.mark();
    p.send("y");
    EXPECT_TRUE(p.wait_for("File Not Saved--Press ENTER")) << p.since_mark();
    EXPECT_EQ(kill(p.pid(), 0), 0) << "the program ended, status " << p.wait_exit(0ms);
    EXPECT_EQ(test::read_file(dir.file("REP")), old_report);
    EXPECT_EQ(visible_files(dir.path()), "REP rovat.cfg ");
    // Back to the Files menu on Save, its pull-down closed over the day headers, the menu bar.
    ASSERT_TRUE(p.press("\r", "Save       ")) << p.since_mark();
    ASSERT_TRUE(p.press("\x1b", "MON/00")) << p.since_mark();
    ASSERT_TRUE(p.press("\x1b", "Files")) << p.since_mark();
    p.send("Q\r");
    EXPECT_EQ(p.wait_exit(), 0);
}

TEST_F(RealTerminal, AClosedTerminalEndsTheProgramWithinASecondWithoutSpinning) {
    PtySession::Options options;
    options.directory = dir.path();
    PtySession p(options);
    ASSERT_TRUE(p.wait_for("F10-Next Page")) << p.output();  // the start-up screen drawn: waiting for a key
    p.hang_up();
    const int status = p.wait_exit(1s);
    EXPECT_NE(status, -1) << "still running a second after the terminal closed";
    EXPECT_NE(status, 0);
    EXPECT_LT(p.cpu_seconds, 0.5);
}

}  // namespace
}  // namespace rovat
