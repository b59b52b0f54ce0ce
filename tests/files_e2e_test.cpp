// A report saved in one run of the real program and opened from the list in
// the next shows the same values and totals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/record.h"
#include "support/headless_program.h"
#include "support/page_screens.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

std::string seed_report() {
    ReportRecord record{};
    ReportTotals totals{};
    clear_report(record, totals);
    auto put = [&](Slice s, int index, const char* text) { std::memcpy(record.at(s, index), text, std::strlen(text)); };
    put(field::employee_name, 0, "Ann Example");
    put(field::allowable_miles, 2, "00120");
    put(field::mileage_rate, 0, "275");
    put(field::hotel, 1, "008950");
    put(field::lunch, 3, "001250");
    put(field::parking_tolls, 5, "000700");
    return std::string(reinterpret_cast<char*>(record.bytes), report_record_size);
}

TEST(FilesInATerminal, SavedReportOpensFromTheListInTheNextRun) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    TempDir dir;
    write_file(dir.file("seed"), seed_report());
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
    EXPECT_EQ(read_file(dir.file("copy")), seed_report());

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
