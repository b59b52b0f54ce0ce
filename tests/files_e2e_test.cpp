// The real program's files: a report saved in one run and opened from the
// list in the next shows the same values and totals; a run ended from
// outside leaves its copy in the working directory, whatever dialog it was in.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "support/headless_program.h"
#include "support/page_screens.h"
#include "support/pty_session.h"
#include "support/sample_report.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

TEST(FilesInATerminal, SavedReportOpensFromTheListInTheNextRun) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    TempDir dir;
    write_file(dir.file("seed"), sample_report('S'));
    std::string first_page[25];
    {
        Tmux tmux;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
        ASSERT_TRUE(tmux.wait_for(menu_open));
        tmux.send({"Enter", "o"});
        ASSERT_TRUE(tmux.wait_for_text("seed"));
        tmux.send({"Enter"});
        ASSERT_TRUE(tmux.wait_for(editing_page));
        const TermScreen page = tmux.screen();
        for (int r = 2; r <= 24; ++r) first_page[r] = page.line(r);
        tmux.send({"Escape"});
        ASSERT_TRUE(tmux.wait_for(menu_open));
        tmux.send({"Enter", "s"});
        ASSERT_TRUE(tmux.wait_for_text("Enter Filename to save:"));
        tmux.send_text("copy");
        tmux.send({"Enter"});
        ASSERT_TRUE(tmux.wait_for(save_current));
        tmux.send({"Escape"});
        ASSERT_TRUE(tmux.wait_for(editing_page));
        ASSERT_EQ(quit_from_page(tmux), 0) << tmux.screen().dump();
    }
    EXPECT_EQ(read_file(dir.file("copy")), sample_report('S'));

    Tmux tmux;
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path()));
    ASSERT_TRUE(tmux.wait_for(menu_open));
    tmux.send({"Enter", "o"});
    ASSERT_TRUE(tmux.wait_for_text("copy"));  // "copy" sorts before "seed": the first cell
    tmux.send({"Enter"});
    ASSERT_TRUE(tmux.wait_for(editing_page));
    const TermScreen page = tmux.screen();
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(page.line(r), first_page[r]) << "line " << r << "\n" << page.dump();
}

// After Directory, a hang-up while a dialog of the start-up directory's
// settings (or any other) waits for a key writes the emergency copy into the
// working directory, not the start-up one nor $HOME.
TEST(FilesInATerminal, AHangUpInADialogAfterDirectoryLeavesTheCopyInTheWorkingDirectory) {
    struct Case {
        const char* name;
        const char* keys;  // from the Files pull-down that Directory leaves open
        const char* shown;  // what the dialog shows while it waits
    };
    const Case cases[] = {
        {"print Name", "\x1b[Cn", "Enter name to print at top of"},
        {"Setup", "\x1b[C\x1b[Cs", "Epson-Compatible Dot Matrix"},
        {"Save", "s", "Enter Filename to save:"},
        {"open-Old", "o", "elsewhere"},
    };
    for (const Case& c : cases) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closed ? ", terminal closed" : ", SIGHUP"));
            TempDir dir;
            const std::string home = dir.file("home"), sub = dir.file("sub");
            ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
            ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
            write_file(dir.file("week51"), sample_report('W'));
            write_file(dir.file("sub/elsewhere"), sample_report('E'));
            PtySession::Options options;
            options.directory = dir.path();
            options.environment = {"HOME=" + home, "XDG_STATE_HOME=" + home + "/state"};
            options.arguments = {"week51"};
            PtySession p(options);
            ASSERT_TRUE(p.wait_for("F10-Next Page")) << p.output();
            ASSERT_TRUE(p.press("Cy\r", "Cy")) << p.since_mark();  // a change that only the copy keeps
            ASSERT_TRUE(p.press("\x1b", "Files")) << p.since_mark();
            ASSERT_TRUE(p.press("FD", "Enter New Directory:")) << p.since_mark();
            ASSERT_TRUE(p.press(std::string("sub\r") + c.keys, c.shown)) << p.since_mark();
            if (closed)
                p.hang_up();
            else
                ASSERT_EQ(::kill(p.pid(), SIGHUP), 0);
            EXPECT_NE(p.wait_exit(), -1) << "still running after the hang-up";
            EXPECT_TRUE(file_exists(dir.file("sub/week51.save")));
            EXPECT_FALSE(file_exists(dir.file("week51.save")));
            EXPECT_FALSE(file_exists(home + "/week51.save"));
            EXPECT_EQ(read_file(dir.file("week51")), sample_report('W'));
        }
    }
}

}  // namespace
}  // namespace rovat::test
