// A report saved in one run of the real program and opened from the list in
// the next shows the same values and totals.
#include <gtest/gtest.h>

#include <string>

#include "support/headless_program.h"
#include "support/page_screens.h"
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

}  // namespace
}  // namespace rovat::test
