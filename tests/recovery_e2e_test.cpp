// The recovery file with the real program in a pseudo-terminal: killed at
// random moments, each run is followed by a start that offers Recover and
// brings back every value the user saw stored; two live sessions; the order
// of the writes on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/recovery_format.h"
#include "platform/state_files.h"
#include "report/record.h"
#include "support/file_names.h"
#include "support/headless_program.h"
#include "support/print_server.h"
#include "support/pty_session.h"
#include "support/state_names.h"

namespace rovat {
namespace {

using test::host_prefix;
using test::PtySession;
using test::TempDir;

// The recovery files of a state home.
std::vector<std::string> recovery_files(const std::string& state_home) {
    std::vector<std::string> found;
    if (!std::filesystem::is_directory(state_home + "/rovat")) return found;
    for (const std::string& name : test::names_in(state_home + "/rovat"))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rec") == 0)
            found.push_back(state_home + "/rovat/" + name);
    return found;
}

bool a_recovery_file_holds(const std::string& state_home, const std::string& text) {
    for (const std::string& path : recovery_files(state_home))
        if (test::read_file(path).find(text) != std::string::npos) return true;
    return false;
}

PtySession::Options options_for(const TempDir& work, const TempDir& state) {
    return PtySession::Options{work.path(), {"XDG_STATE_HOME=" + state.path()}, nullptr, {}};
}

// One step of the script after New: keys that end with F1, and the help
// text of the field it leads to, which shows only once the keys before it
// (the value and its Enter) are done.
struct Step {
    Slice field;  // the field a value is stored in; length 0 for none
    std::string value;
    std::string keys;
    const char* next_help;
};

std::vector<Step> script_for(std::mt19937& random) {
    const auto tag = [&] { return std::to_string(std::uniform_int_distribution<int>(100, 999)(random)); };
    const std::string name = "Ann" + tag(), location = "Lyo" + tag(), purpose = "Fair" + tag();
    return {
        {field::employee_name, name, name + "\r\x1bOP", "Location or Department"},
        {field::location, location, "x" + location + "\r\x1bOP", "Week Ending Date"},
        {Slice{}, "", "x\t\x1bOP", "purpose of travel"},
        {field::trip_purpose, purpose, "x" + purpose + "\r\x1bOP", "Day of the Month"},
    };
}

std::string padded(const std::string& value, int length) { return value + std::string(length - value.size(), ' '); }

// Saves the report on the screen as out and quits; false when the program
// did not get there.
testing::AssertionResult save_and_quit(PtySession& pty, const TempDir& work) {
    if (!pty.press("\x1b", "Files")) return testing::AssertionFailure() << "no menu";
    pty.send("\rsout\r");
    if (!test::eventually([&] { return test::read_file(work.file("out")).size() == report_record_size; },
                          std::chrono::seconds(5)))
        return testing::AssertionFailure() << "not saved";
    // Esc closes the Files menu that stays open after Save ("ip:" of "Purpose
    // of Trip:" shows again under it); the next opens the menu bar.
    if (!pty.press("\x1b", "ip:")) return testing::AssertionFailure() << "the menu stayed open after Save";
    if (!pty.press("\x1b", "Files")) return testing::AssertionFailure() << "no menu after Save";
    pty.send("qQ");
    if (pty.wait_exit() != 0) return testing::AssertionFailure() << "no Quit";
    return testing::AssertionSuccess();
}

// One run killed at a random moment, and the start after it. pause: the
// run ends with a half-typed location kept after two seconds.
void killed_and_recovered(int round, bool pause) {
    std::mt19937 random(static_cast<unsigned>(20261220 + round));
    TempDir work, state;
    const std::vector<Step> steps = script_for(random);
    size_t confirmed = 0;
    {
        PtySession pty(options_for(work, state));
        ASSERT_TRUE(pty.press("\rn", "MON/00")) << "round " << round;
        if (pause) {
            ASSERT_TRUE(pty.press(steps[0].keys, steps[0].next_help));
            confirmed = 1;
            pty.send("xHal");
            ASSERT_TRUE(
                test::eventually([&] { return a_recovery_file_holds(state.path(), "Hal"); }, std::chrono::seconds(6)))
                << "round " << round << ": the typed entry was not kept";
        } else {
            // The kill comes while the keys of a random step are being handled.
            const size_t last = std::uniform_int_distribution<size_t>(1, steps.size() - 1)(random);
            for (; confirmed < last; ++confirmed)
                ASSERT_TRUE(pty.press(steps[confirmed].keys, steps[confirmed].next_help));
            pty.send(steps[last].keys);
            ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 3000)(random)));
        }
        ::kill(pty.pid(), SIGKILL);
        ASSERT_EQ(pty.wait_exit(), 128 + SIGKILL);
    }
    ASSERT_EQ(recovery_files(state.path()).size(), 1u) << "round " << round;

    PtySession next(options_for(work, state));
    ASSERT_TRUE(next.wait_for("unnamed report")) << "round " << round << ": no offer\n" << next.output();
    next.send("r");
    if (pause) next.send("\r");  // the entry is back in the location's editor: stored now
    ASSERT_TRUE(save_and_quit(next, work)) << "round " << round << "\n" << next.output();
    const std::string saved = test::read_file(work.file("out"));
    for (size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        if (step.field.length == 0) continue;
        const std::string stored = saved.substr(step.field.offset, step.field.length);
        if (k < confirmed) {
            EXPECT_EQ(stored, padded(step.value, step.field.length)) << "round " << round << ": a stored value lost";
        } else if (!(pause && k == 1)) {
            // Sent but not seen stored: there whole or not at all.
            EXPECT_TRUE(stored == padded(step.value, step.field.length) || stored == padded("", step.field.length))
                << "round " << round << ": " << stored;
        }
    }
    if (pause) {
        EXPECT_EQ(saved.substr(field::location.offset, field::location.length), padded("Hal", 10)) << "round " << round;
    }
    EXPECT_TRUE(recovery_files(state.path()).empty()) << "round " << round << ": left after Quit";
}

TEST(RecoveryInAPty, TwoHundredKilledRunsAreEachRecoveredWhole) {
    constexpr int rounds = 200, threads = 8;
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int round = next++; round < rounds; round = next++) killed_and_recovered(round, round % 10 == 0);
        });
    }
    for (std::thread& w : workers) w.join();
}

// Opens week51 of work with rovat FILE and stores a name: the session then
// has its recovery file and the report's lock.
void open_and_store(PtySession& pty) {
    ASSERT_TRUE(pty.press("", "Name:"));
    ASSERT_TRUE(pty.press("Zed\r\x1bOP", "Location or Department"));
    pty.send("x");
}

TEST(RecoveryInAPty, TwoLiveSessionsNeverOfferEachOthersFiles) {
    TempDir work, state;
    test::write_file(work.file("week51"), std::string(report_record_size, ' '));
    PtySession::Options options = options_for(work, state);
    options.arguments = {"week51"};
    PtySession first(options);
    open_and_store(first);
    ASSERT_EQ(recovery_files(state.path()).size(), 1u);
    {
        PtySession second(options);
        const std::string question =
            "week51 is open in another rovat (process " + std::to_string(first.pid()) + "). Open it anyway? (Y/N)";
        ASSERT_TRUE(second.wait_for(question)) << second.output();
        EXPECT_EQ(second.output().find("Unsaved changes"), std::string::npos) << "offered a live session's file";
        second.send("n");  // not opened: the first menu over an empty page
        ASSERT_TRUE(second.press("q", "Quit"));
        second.send("Q");
        EXPECT_EQ(second.wait_exit(), 0);
    }
    {
        PtySession third(options);
        ASSERT_TRUE(third.wait_for("Open it anyway?"));
        ASSERT_TRUE(third.press("y\x1bOP", "Employee Name"));  // opened all the same, at its first field
        third.send("x");
        ASSERT_TRUE(third.press("\x1b", "Files"));
        third.send("qQ");
        EXPECT_EQ(third.wait_exit(), 0);
    }
    EXPECT_EQ(recovery_files(state.path()).size(), 1u) << "the live session's file was touched";
    ASSERT_TRUE(first.press("\x1b", "Files"));
    first.send("qQ");
    EXPECT_EQ(first.wait_exit(), 0);
    EXPECT_TRUE(test::names_in(state.path() + "/rovat").empty()) << "left after Quit";
}

// The system calls of a session that stores three values, as strace saw them.
std::vector<std::string> traced_writes(const TempDir& work, const TempDir& state, const std::string& strace) {
    const std::string log = work.file("trace.log");
    PtySession::Options options = options_for(work, state);
    options.in_child = [strace, log] {
        // strace runs the program itself: what it calls is traced from its start.
        const char* argv[] = {strace.c_str(),
                              "-f",
                              "-qq",
                              "-e",
                              "trace=openat,fsync,fdatasync,renameat,renameat2,rename,pwrite64,write",
                              "-o",
                              log.c_str(),
                              ROVAT_BINARY,
                              nullptr};
        execv(strace.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    };
    PtySession pty(options);
    if (!pty.press("\rn", "MON/00")) return {};
    pty.press("Zed\r\x1bOP", "Location or Department");
    pty.press("xLyon\r\x1bOP", "Week Ending Date");
    pty.press("x\t\x1bOP", "purpose of travel");
    pty.press("xFair\r\x1bOP", "Day of the Month");
    pty.send("x");
    pty.press("\x1b", "Files");
    pty.send("qQ");
    pty.wait_exit();
    std::vector<std::string> lines;
    std::istringstream in(test::read_file(log));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The first write makes the file whole: the temporary file opened as fd N,
// fsync(N), the rename over the .rec name, an fsync of the directory. Each
// later one overwrites the other slot of fd N in place, then fdatasync(N).
// Each is on disk before the screen (fd 1) shows the value.
TEST(RecoveryInAPty, EachRenameFollowsTheFlushOfItsFileAndIsFlushedItself) {
    const char* strace = "/usr/bin/strace";
    if (::access(strace, X_OK) != 0) GTEST_SKIP() << "no strace (scripts/deps.sh test installs it)";
    TempDir work, state;
    const std::vector<std::string> lines = traced_writes(work, state, strace);
    ASSERT_FALSE(lines.empty()) << "nothing traced";
    const std::regex opened(R"re(openat\((\d+), "([^"]+\.tmp)".* = (\d+)$)re");
    const std::regex renamed(R"re(rename(at2?)?\(.*"([^"]+)\.tmp", .*"[^"]+\.rec".* = 0$)re");
    const std::regex flushed(R"re(fsync\((\d+)\) += 0$)re");
    const std::regex in_place(R"re(pwrite64\((\d+), .*, (\d+), (\d+)\) += (\d+)$)re");
    const std::regex data_flushed(R"re(fdatasync\((\d+)\) += 0$)re");
    const std::regex to_terminal(R"re(write\(1, )re");
    int renames = 0;
    std::vector<size_t> offsets;
    std::string file_fd, directory_fd;
    bool file_flushed = false, directory_pending = false, in_place_pending = false;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, opened)) {
            directory_fd = m[1], file_fd = m[3], file_flushed = false;
        } else if (std::regex_search(line, m, flushed)) {
            if (m[1] == file_fd) file_flushed = true;
            if (m[1] == directory_fd) directory_pending = false;
        } else if (std::regex_search(line, m, renamed)) {
            EXPECT_TRUE(file_flushed) << "renamed before its fsync: " << line;
            EXPECT_FALSE(directory_pending) << "the last rename's directory was not flushed";
            directory_pending = true;
            ++renames;
        } else if (std::regex_search(line, m, in_place) && m[1] == file_fd) {
            EXPECT_EQ(renames, 1) << "written in place before the file was whole: " << line;
            EXPECT_EQ(m[2], m[4]) << "written in part: " << line;
            EXPECT_FALSE(in_place_pending) << "the last write in place was not flushed";
            EXPECT_LE(std::stoul(m[2]), recovery_slot_size) << line;
            offsets.push_back(std::stoul(m[3]));
            in_place_pending = true;
        } else if (std::regex_search(line, m, data_flushed) && m[1] == file_fd) {
            in_place_pending = false;
        } else if (std::regex_search(line, m, to_terminal)) {
            EXPECT_FALSE(directory_pending || in_place_pending) << "shown before it was on disk: " << line;
        }
    }
    EXPECT_EQ(renames, 1) << "one new file, then writes in place";
    // One write per stored value, each into the slot the one before did not fill.
    EXPECT_EQ(offsets, (std::vector<size_t>{recovery_slot_size, 0}));
    EXPECT_FALSE(directory_pending) << "the last rename's directory was not flushed";
    EXPECT_FALSE(in_place_pending) << "the last write in place was not flushed";
}

std::string encoded_state(const char* host, const std::string& record, const std::string& report_path) {
    RecoveryState s;
    std::snprintf(s.host, sizeof s.host, "%s", host);
    std::snprintf(s.report_path, sizeof s.report_path, "%s", report_path.c_str());
    std::memcpy(s.record.bytes, record.data(), report_record_size);
    std::vector<uint8_t> bytes(recovery_file_max);
    bytes.resize(encode_recovery(s, bytes.data(), bytes.size()));
    return std::string(bytes.begin(), bytes.end());
}

TEST(RecoveryInAPty, DamagedFilesAreRefusedOneByOneAndTheRestLeftAsTheyAre) {
    TempDir work, state;
    const std::string dir = state.path() + "/rovat", me = host_prefix();
    std::filesystem::create_directories(dir);
    os::SessionIdentity identity{};
    os::session_identity(identity);
    const std::string report(report_record_size, ' ');
    test::write_file(work.file("week51"), report);
    const std::string good = encoded_state(identity.host, std::string(report_record_size, 'x'), "");
    std::string flipped = good;
    flipped[200] ^= 1;
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {me + "_11_1.rec", ""},
        {me + "_12_1.rec", good.substr(0, 30)},
        {me + "_13_1.rec", good.substr(0, good.size() - 1)},
        {me + "_14_1.rec", flipped}};
    for (const auto& [name, bytes] : damaged) test::write_file(dir + "/" + name, bytes);
    std::filesystem::create_directory(dir + "/" + me + "_15_1.rec");
    ASSERT_EQ(::mkfifo((dir + "/" + me + "_16_1.rec").c_str(), 0600), 0);
    // Equal to its report on disk: removed without a word; another host's: left.
    test::write_file(dir + "/" + me + "_17_1.rec", encoded_state(identity.host, report, work.file("week51")));
    test::write_file(dir + "/elsewhere_18_1.rec", good);
    const auto set_aside = [&] {
        size_t n = 0;
        for (const std::string& name : test::names_in(dir)) n += name.size() > 4 && name.ends_with(".bad");
        return n;
    };
    PtySession pty(options_for(work, state));
    ASSERT_TRUE(pty.wait_for("A recovery file was not used")) << pty.output();
    // Each file is renamed as its message shows, and the next waits for the key.
    for (size_t message = 1; message <= 6; ++message) {
        ASSERT_TRUE(test::eventually([&] { return set_aside() >= message; }, std::chrono::seconds(5)))
            << "message " << message;
        EXPECT_EQ(set_aside(), message) << "went on without a key";
        pty.send("\r");
    }
    ASSERT_TRUE(pty.press("q", "Quit")) << "the first menu";
    pty.send("Q");
    EXPECT_EQ(pty.wait_exit(), 0);
    EXPECT_EQ(pty.output().find("Unsaved changes"), std::string::npos) << "offered";
    std::vector<std::string> expected = {"elsewhere_18_1.rec"};
    for (int n = 11; n <= 16; ++n) expected.push_back(me + "_" + std::to_string(n) + "_1.rec.bad");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::names_in(dir), expected);
}

}  // namespace
}  // namespace rovat
