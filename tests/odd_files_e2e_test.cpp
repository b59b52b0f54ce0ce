// Files named on the command line that are no report files. The export and
// the summary read many reports and take one without asking for its status
// first; each refusal must still be the one that opening or printing it
// gives, and nothing may be read from a pipe or a terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/sample_report.h"

namespace rovat::test {
namespace {

struct OddFile {
    const char* name;
    const char* reason;  // after "rovat: NAME: "
};
const OddFile odd_files[] = {
    {"/dev/null", "not a report file (not a regular file)"},
    {"/dev/zero", "not a report file (not a regular file)"},  // gives any number of bytes
    {"to_zero", "not a report file (not a regular file)"},
    {"/proc/self/status", "not a report file (0 bytes; a report file has 1681)"},  // a size of 0 that reads as more
    {"/", "a directory, not a report file"},
    {"to_folder", "a directory, not a report file"},
    {"fifo", "not a report file (not a regular file)"},
    {"to_fifo", "not a report file (not a regular file)"},
    {"waiting_fifo", "not a report file (not a regular file)"},  // a writer holds it open, with bytes waiting
    {"dangling", "no such file"},
    {"short", "not a report file (1680 bytes; a report file has 1681)"},
    {"long", "not a report file (1682 bytes; a report file has 1681)"},
    {"twice", "not a report file (3362 bytes; a report file has 1681)"},
};

TEST(OddFiles, ReadersOfManyReportsRefuseEachAsOpeningDoes) {
    CliDirectory dir;
    const std::string report = sample_report('A');
    write_file(dir.file("report"), report);
    write_file(dir.file("short"), report.substr(1));
    write_file(dir.file("long"), report + "\n");
    write_file(dir.file("twice"), report + report);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(dir.file("waiting_fifo").c_str(), 0644), 0);
    for (const char* link : {"to_zero", "to_folder", "to_fifo"}) {
        const std::string target = std::string(link) == "to_zero" ? "/dev/zero" : std::string(link).substr(3);
        ASSERT_EQ(::symlink(target.c_str(), dir.file(link).c_str()), 0);
    }
    ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
    // Opened for reading and writing, the FIFO neither waits nor loses its bytes.
    const int waiting = ::open(dir.file("waiting_fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(waiting, 0);
    const std::string waiting_bytes = report + report;
    ASSERT_EQ(::write(waiting, waiting_bytes.data(), waiting_bytes.size()), static_cast<ssize_t>(waiting_bytes.size()));

    const std::vector<std::vector<std::string>> many_readers = {
        {"--export=csv"}, {"--export=json"}, {"--export=csv-lines"}, {"--summary"}, {"--summary", "--export=json"}};
    std::vector<std::string> alone;  // each form's output of the report by itself
    for (const std::vector<std::string>& form : many_readers) {
        std::vector<std::string> arguments = form;
        arguments.emplace_back("report");
        const RunResult run = dir.run(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        alone.push_back(run.out);
    }
    for (const OddFile& odd : odd_files) {
        SCOPED_TRACE(odd.name);
        const std::string message = std::string("rovat: ") + odd.name + ": " + odd.reason + "\n";
        const RunResult open = dir.run({odd.name});
        EXPECT_EQ(open.status, 2);
        EXPECT_EQ(open.err, message);
        for (size_t i = 0; i < many_readers.size(); ++i) {
            SCOPED_TRACE(many_readers[i].back());
            std::vector<std::string> arguments = many_readers[i];
            arguments.insert(arguments.end(), {odd.name, "report"});
            const RunResult run = dir.run(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, message);
            EXPECT_EQ(run.out, alone[i]);
        }
    }
    std::string left(2 * waiting_bytes.size(), '\0');
    EXPECT_EQ(::read(waiting, left.data(), left.size()), static_cast<ssize_t>(waiting_bytes.size()));
    ::close(waiting);
}

// The export and the summary keep the files they read open for a while, to
// close many at once; with few descriptors allowed they read every report
// all the same.
TEST(OddFiles, FewDescriptorsChangeNothing) {
    TempDir root;
    for (const char* sub : {"work", "home", "state"}) ASSERT_EQ(::mkdir(root.file(sub).c_str(), 0755), 0);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("week" + std::to_string(i));
        write_file(root.file("work/" + names.back()), sample_report(static_cast<char>('A' + i)));
    }
    names.insert(names.begin() + 20, "missing");
    auto run = [&](const std::string& limit, const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"env",
                                         "-C",
                                         root.file("work"),
                                         "HOME=" + root.file("home"),
                                         "XDG_STATE_HOME=" + root.file("state"),
                                         "sh",
                                         "-c",
                                         "ulimit -n " + limit + " && exec \"$0\" \"$@\"",
                                         ROVAT_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return run_captured(argv);
    };
    for (const std::string format : {"--export=csv", "--export=json", "--export=csv-lines", "--summary=week"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> named = {format};
        named.insert(named.end(), names.begin(), names.end());
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{format}, named}) {
            const RunResult plenty = run("1024", arguments), few = run("12", arguments);
            EXPECT_EQ(few.status, plenty.status);
            EXPECT_EQ(few.err, plenty.err);
            EXPECT_EQ(few.out, plenty.out);
            // Every report was read: the last by name in an export, all 40 in
            // the summary's count.
            if (format == "--summary=week") {
                const size_t total = plenty.out.find("\ntotal");
                ASSERT_NE(total, std::string::npos) << plenty.out;
                EXPECT_EQ(std::stoi(plenty.out.substr(total + 6)), 40) << plenty.out;
            } else {
                EXPECT_NE(plenty.out.find("week39"), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace rovat::test
