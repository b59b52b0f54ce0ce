// rovat.cfg and rovat.nam as the real program meets them: the command line
// reads the settings as the interactive start does, and a settings file
// without any write bit stays as it is, whoever runs the program.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/headless_program.h"
#include "support/pty_session.h"
#include "support/sample_report.h"

namespace rovat::test {
namespace {

using namespace std::chrono_literals;

// The LaserJet's reset, which starts its stream after CR LF.
const std::string laserjet_reset =
    "\r\n\x1b"
    "E";
const std::string laserjet_config = std::string("N\x07\x07\x07\x70\x07l", 7) + std::string(18, '\0');

PtySession::Options in_directory(const TempDir& dir, std::vector<std::string> arguments) {
    PtySession::Options options;
    options.directory = dir.path();
    options.environment = {"HOME=" + dir.file("home"), "XDG_STATE_HOME=" + dir.file("home/state"),
                           "ROVAT_PRINTER=out.prn"};
    options.arguments = std::move(arguments);
    return options;
}

// A rovat.cfg that is no regular file is missing for --print: never waited
// for (a FIFO without a writer), never read (a FIFO a writer fills with the
// LaserJet setting, the terminal, where nothing is typed): the dot-matrix
// printer, as with no file at all.
TEST(CommandLineSettings, ARovatCfgThatIsNoRegularFileCountsAsMissing) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> plant;
        bool fed;  // a writer waits on the FIFO with the LaserJet setting
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, false},
        {"FIFO with a writer", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, true},
        {"link to the terminal", [](const std::string& path) { ASSERT_EQ(::symlink("/dev/tty", path.c_str()), 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.file("home").c_str(), 0755), 0);
        write_file(dir.file("week51"), sample_report('W'));
        const std::string config = dir.file("rovat.cfg");
        c.plant(config);
        std::thread writer;
        if (c.fed)
            writer = std::thread([config] {
                // The program may open the FIFO to look at it and close it
                // again: the write then fails here, without a SIGPIPE.
                sigset_t pipe_signal;
                sigemptyset(&pipe_signal);
                sigaddset(&pipe_signal, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
                const int fd = ::open(config.c_str(), O_WRONLY);
                if (fd < 0) return;
                if (::write(fd, laserjet_config.data(), laserjet_config.size()) < 0) {
                    // A reader that went away: nothing more to give.
                }
                ::close(fd);
            });
        PtySession p(in_directory(dir, {"--print", "week51"}));
        const int status = p.wait_exit(10s);
        if (c.fed) {
            // Release the writer, which the program never met.
            const int release = ::open(config.c_str(), O_RDONLY | O_NONBLOCK);
            writer.join();
            if (release >= 0) ::close(release);
        }
        EXPECT_EQ(status, 0) << "the print did not finish without the settings: " << p.output();
        const std::string printed = read_file(dir.file("out.prn"));
        EXPECT_GT(printed.size(), laserjet_reset.size());
        EXPECT_NE(printed.substr(0, laserjet_reset.size()), laserjet_reset) << "printed for the LaserJet";
        EXPECT_EQ(printed.substr(0, 2), "\r\n");
    }
}

// A settings file without any write bit is left as it is by Color, Setup
// and print Name, as Save leaves such a report, even when root runs the
// program (which the file system would let write).
TEST(ReadOnlySettingsFiles, AreNotWrittenEvenByRoot) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        const char* keys;  // from the menu bar at start-up; the command ends at the menu bar
    };
    const std::string monochrome = std::string("N\x07\x07\x07\x70\x07\x64", 7) + std::string(18, '\0');
    const Case cases[] = {
        {"Color", "rovat.cfg", monochrome, "OC"},
        {"Setup", "rovat.cfg", monochrome, "PS\x1b[B\r"},
        {"print Name", "rovat.nam", "Old Name" + std::string(92, ' '), "ONNew Name\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.file("home").c_str(), 0755), 0);
        if (std::string(c.file) != "rovat.cfg") write_file(dir.file("rovat.cfg"), monochrome);
        write_file(dir.file(c.file), c.content);
        ASSERT_EQ(::chmod(dir.file(c.file).c_str(), 0444), 0);
        PtySession p(in_directory(dir, {}));
        ASSERT_TRUE(p.wait_for("F10-Next Page")) << p.output();
        p.send(std::string(c.keys) + "QQ");  // taken in order: the command, then Quit
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_EQ(read_file(dir.file(c.file)), c.content);
    }
}

}  // namespace
}  // namespace rovat::test
