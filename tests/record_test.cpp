// The report record: a cleared report, and report files of any length.
#include <gtest/gtest.h>

#include "app/report_files.h"
#include "platform/files.h"
#include "support/headless_program.h"

namespace rovat {
namespace {

// The eight ranges adjoin and cover the whole record: 35 + 6 + 152 + 704 + 450 + 60 + 260 + 14 =
// 1681 bytes. A change to the layout has to move both neighbours of a boundary.
TEST(Record, ClearedReportLayout) {
    ReportRecord record{};
    ReportTotals totals{};
    clear_report(record, totals);
    std::string image(reinterpret_cast<char*>(record.bytes), report_record_size);
    // Both ends are inclusive, hence the + 1: run(35, 40) takes 40 - 35 + 1 = 6 characters.
    auto run = [&](int from, int to) { return image.substr(from, to - from + 1); };
    EXPECT_EQ(run(0, 34), std::string(35, ' '));
    EXPECT_EQ(run(35, 40), "000000");
    EXPECT_EQ(run(41, 192), std::string(152, ' '));
    EXPECT_EQ(run(193, 896), std::string(704, '0'));
    EXPECT_EQ(run(897, 1346), std::string(450, ' '));
    EXPECT_EQ(run(1347, 1406), std::string(60, '0'));
    EXPECT_EQ(run(1407, 1666), std::string(260, ' '));
    EXPECT_EQ(run(1667, 1680), std::string(14, '0'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(totals.bytes), report_totals_size), std::string(287, '0'));
}

TEST(Record, ZeroRecordWritesAndReadsBack) {
    test::TempDir dir;
    test::ScopedChdir in(dir.path());
    ReportRecord record{};
    ASSERT_TRUE(write_report_file(os::current_directory_handle, record, "ZERO"));
    // The braces set each byte to 0, unlike the spaces and '0' digits of a cleared report, and the
    // file must hold those bytes unchanged.
    EXPECT_EQ(test::read_file("ZERO"), std::string(1681, '\0'));

    ReportTotals totals{};
    clear_report(record, totals);
    // The last byte of the record, '0' after clearing, is made different so that a copy one byte
    // short fails the comparison below.
    record.bytes[1680] = '7';
    ASSERT_TRUE(write_report_file(os::current_directory_handle, record, "WEEK12.EXP"));
    ReportRecord back{};
    ASSERT_TRUE(read_report_file(os::current_directory_handle, back, "WEEK12.EXP"));
    EXPECT_EQ(0, std::memcmp(back.bytes, record.bytes, report_record_size));
}

// Only a whole record is taken; anything else leaves the one in memory as it
// was. (FIFOs, which could block a faulty read, are tried in a child process
// by the special files' tests.)
TEST(Record, OnlyAWholeRecordReplacesTheOneInMemory) {
    test::TempDir dir;
    test::ScopedChdir in(dir.path());
    test::write_file("SHORT", std::string(100, 'S'));
    test::write_file("EMPTY", "");
    // 1689 bytes: the first 1681 would fill a record, so the reader has to notice that more
    // follows.
    test::write_file("LONG", std::string(1681, 'S') + "overflow");
    test::write_file("WHOLE", std::string(1681, 'L'));
    struct Case {
        const char* name;
        bool read;
    };
    // MISSING is never created and "." is a directory, so failures to open or read are tried
    // beside the wrong lengths.
    for (const Case& c : {Case{"SHORT", false}, Case{"EMPTY", false}, Case{"MISSING", false}, Case{".", false},
                          Case{"LONG", false}, Case{"WHOLE", true}}) {
        ReportRecord record{};
        ReportTotals totals{};
        clear_report(record, totals);
        // A cleared record holds no 'S', so even a few bytes copied from SHORT or LONG would
        // differ from this copy.
        const ReportRecord before = record;
        EXPECT_EQ(read_report_file(os::current_directory_handle, record, c.name), c.read) << c.name;
        if (c.read)
            EXPECT_EQ(std::string(reinterpret_cast<char*>(record.bytes), 1681), std::string(1681, 'L'));
        else
            EXPECT_EQ(0, std::memcmp(record.bytes, before.bytes, report_record_size)) << c.name;
    }
}

TEST(Record, SaveBeforeAnyNewWritesZeroBytes) {
    // Save from the start-up menu: the record is still 1681 bytes of value 0.
    test::HeadlessProgram h;
    h.run();
    test::ScopedChdir in(h.dir.path());
    // The program's own record is passed straight to the writer; no Save key is involved.
    ASSERT_TRUE(write_report_file(os::current_directory_handle, h.program.record, "FIRST"));
    EXPECT_EQ(test::read_file("FIRST"), std::string(1681, '\0'));
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

TEST(Record, SavingThroughASymbolicLinkUpdatesItsTarget) {
    test::TempDir dir;
    test::ScopedChdir in(dir.path());
    ASSERT_EQ(::mkdir("reports", 0755), 0);
    // The old contents are as long as a record, so only the bytes can show that the target was
    // rewritten.
    test::write_file("reports/WEEK1", std::string(1681, 'o'));
    ASSERT_EQ(::symlink("reports/WEEK1", "CURRENT"), 0);
    ReportRecord record{};
    ReportTotals totals{};
    clear_report(record, totals);
    ASSERT_TRUE(write_report_file(os::current_directory_handle, record, "CURRENT"));
    struct stat st {};
    // lstat describes the link itself, where stat would follow it. A save that renamed a new file
    // over CURRENT would leave a regular file here and the old 'o's in WEEK1.
    ASSERT_EQ(::lstat("CURRENT", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::read_file("reports/WEEK1"), std::string(reinterpret_cast<char*>(record.bytes), 1681));
}

}  // namespace
}  // namespace rovat
