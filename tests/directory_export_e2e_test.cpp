// The export of a whole directory takes each file's measure only when it
// reads it: whatever else the directory holds under a report-like name is
// left out without a word, exactly as open-Old leaves it out.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"
#include "support/sample_report.h"

namespace rovat::test {
namespace {

TEST(DirectoryExport, TakesExactlyTheReportFilesOpenOldWouldList) {
    CliDirectory dir;
    write_file(dir.file("a_report"), sample_report('A'));
    ASSERT_EQ(::symlink("a_report", dir.file("b_link").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("c_fifo").c_str(), 0644), 0);  // a read would wait for a writer
    ASSERT_EQ(::mkdir(dir.file("d_folder").c_str(), 0755), 0);
    write_file(dir.file("e_short"), std::string(1024, '0'));
    ASSERT_EQ(::symlink("/dev/zero", dir.file("f_zero").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.file("g_dangling").c_str()), 0);
    write_file(dir.file("h.save"), sample_report('H'));  // an emergency copy
    write_file(dir.file("i.EXE"), sample_report('I'));
    write_file(dir.file(".j_hidden"), sample_report('J'));
    write_file(dir.file("k_report"), sample_report('K'));
    for (const std::string format : {"csv", "json", "csv-lines"}) {
        SCOPED_TRACE(format);
        const RunResult whole = dir.run({"--export=" + format});
        const RunResult named = dir.run({"--export=" + format, "a_report", "b_link", "k_report"});
        EXPECT_EQ(whole.status, 0) << whole.err;
        EXPECT_EQ(whole.err, "");
        ASSERT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(whole.out, named.out);
        EXPECT_NE(whole.out.find("k_report"), std::string::npos);
    }
}

}  // namespace
}  // namespace rovat::test
