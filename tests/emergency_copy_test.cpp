// The copy of an unsaved report when the program is ended from outside:
// which name it takes, when nothing is written, and where it goes when the
// working directory cannot take it. The whole program headless, its end
// standing in for a hang-up, a termination or a lost terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "report/record.h"
#include "support/file_names.h"
#include "support/headless_program.h"

namespace rovat {
namespace {

using test::HeadlessProgram;
using test::names_in;

std::string seed_report() {
    ReportRecord record{};
    ReportTotals totals{};
    clear_report(record, totals);
    std::memcpy(record.at(field::employee_name), "Ann Example", 11);
    std::memcpy(record.at(field::hotel, 1), "008950", 6);
    return std::string(reinterpret_cast<char*>(record.bytes), report_record_size);
}

std::string record_of(const HeadlessProgram& h) {
    return std::string(reinterpret_cast<const char*>(h.program.record.bytes), report_record_size);
}

// Standard error into a file for its lifetime.
class CapturedStderr {
public:
    explicit CapturedStderr(const std::string& path) {
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStderr() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

private:
    int saved_ = -1;
};

// Key scripts, from the start-up menu to the point where the program is ended.
void open_week51(HeadlessPlatform& p) { p.enter().key('o').enter(); }  // "week51" sorts first
void open_and_type(HeadlessPlatform& p) { open_week51(p), p.text("Zed").enter(); }
void new_and_type(HeadlessPlatform& p) { p.enter().key('n').text("Zed").enter(); }
// The menu from the page, Save with the line typed, back to the same field.
void save_as(HeadlessPlatform& p, const std::string& name) { p.escape().enter().key('s').text(name).enter().escape(); }
void new_save_as_trip_and_type(HeadlessPlatform& p) {
    new_and_type(p);
    save_as(p, "trip");
    p.text("Yve").enter();
}
void open_type_and_save(HeadlessPlatform& p) { open_and_type(p), save_as(p, ""); }
void open_and_retype_the_same(HeadlessPlatform& p) { open_week51(p), p.text("Ann Example").enter(); }
void open_type_and_quit(HeadlessPlatform& p) { open_and_type(p), p.escape().key('q').key('Q'); }

struct CopyCase {
    const char* name;
    void (*keys)(HeadlessPlatform&);
    EndCause cause;
    std::vector<std::string> existing;  // copies made before, each left as it was
    const char* copy;                   // the name expected, or null for none
    const char* typed;                  // a value typed last, which the copy holds
};

class EmergencyCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(EmergencyCopy, TakesTheFirstFreeNameAndOnlyWhenTheRecordChanged) {
    const CopyCase& c = GetParam();
    HeadlessProgram h;
    test::write_file(h.dir.file("week51"), seed_report());
    for (const std::string& name : c.existing) test::write_file(h.dir.file(name), "an earlier copy " + name);
    c.keys(h.platform);
    h.platform.script_end_cause = c.cause;
    test::TempDir err;
    {
        CapturedStderr capture(err.file("stderr"));
        EXPECT_EQ(h.run(), HeadlessPlatform::script_end_status);
    }
    const std::string message = test::read_file(err.file("stderr"));

    std::vector<std::string> expected = c.existing;
    expected.insert(expected.end(), {"rovat.cfg", "week51"});
    if (c.keys == new_save_as_trip_and_type) expected.push_back("trip");  // what Save wrote
    if (c.copy != nullptr) expected.push_back(c.copy);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(h.dir.path()), expected);  // nothing replaced, no temporary file left
    for (const std::string& name : c.existing) EXPECT_EQ(test::read_file(h.dir.file(name)), "an earlier copy " + name);

    if (c.copy == nullptr) {
        EXPECT_EQ(message, "");
        return;
    }
    const std::string copy = test::read_file(h.dir.file(c.copy));
    EXPECT_EQ(copy, record_of(h));
    EXPECT_NE(copy.find(c.typed), std::string::npos);
    EXPECT_EQ(message, std::string("rovat: unsaved report written to ") + c.copy + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(h.dir.file(c.copy).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);  // an expense report is for its owner only
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmergencyCopy,
    ::testing::Values(
        CopyCase{"OpenedFileOnHangUp", open_and_type, EndCause::hangup, {}, "week51.save", "Zed"},
        CopyCase{"NewReportWithoutANameOnTermination", new_and_type, EndCause::terminate, {}, "rovat.save", "Zed"},
        CopyCase{"LastSavedNameOnLostInput", new_save_as_trip_and_type, EndCause::input_lost, {}, "trip.save", "Yve"},
        CopyCase{"NumberedPastEarlierCopies", open_and_type, EndCause::terminate, {"week51.save", "week51.save.1"},
                 "week51.save.2", "Zed"},
        CopyCase{"OpenedAndUntouched", open_week51, EndCause::hangup, {}, nullptr, nullptr},
        CopyCase{"SameValueStoredAgain", open_and_retype_the_same, EndCause::terminate, {}, nullptr, nullptr},
        CopyCase{"SavedAfterTyping", open_type_and_save, EndCause::hangup, {}, nullptr, nullptr},
        CopyCase{"BeforeAnyReport", [](HeadlessPlatform&) {}, EndCause::hangup, {}, nullptr, nullptr},
        CopyCase{"TestScriptRunsOut", open_and_type, EndCause::script_ended, {}, nullptr, nullptr}),
    test::case_name);

TEST(EmergencyCopyOnQuit, QuitWritesNothing) {
    HeadlessProgram h;
    test::write_file(h.dir.file("week51"), seed_report());
    open_type_and_quit(h.platform);
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.platform.finished);
    EXPECT_EQ(names_in(h.dir.path()), (std::vector<std::string>{"rovat.cfg", "week51"}));
}

// The working directory cannot take the copy: the same name in $HOME.
struct FallbackCase {
    const char* name;
    bool remove_working_directory;  // removed while the program runs, so not even root can write there
    int earlier_copies;             // week51.save, week51.save.1, ... already there
};

class EmergencyCopyAtHome : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(EmergencyCopyAtHome, GoesToTheHomeDirectory) {
    const FallbackCase& c = GetParam();
    test::TempDir home;
    test::ScopedHome scoped_home(home.path());
    HeadlessProgram h;
    test::write_file(h.dir.file("week51"), seed_report());
    for (int i = 0; i < c.earlier_copies; ++i)
        test::write_file(h.dir.file(i == 0 ? "week51.save" : "week51.save." + std::to_string(i)), "earlier");
    open_and_type(h.platform);
    h.platform.script_end_cause = EndCause::terminate;
    h.platform.before_key = [&](size_t n) {
        if (n == h.platform.script.size() && c.remove_working_directory) std::filesystem::remove_all(h.dir.path());
    };
    test::TempDir err;
    {
        CapturedStderr capture(err.file("stderr"));
        h.run();
    }
    EXPECT_EQ(test::file_exists(h.dir.path()), !c.remove_working_directory);
    EXPECT_EQ(names_in(home.path()), std::vector<std::string>{"week51.save"});
    EXPECT_EQ(test::read_file(home.file("week51.save")), record_of(h));
    EXPECT_NE(record_of(h).find("Zed"), std::string::npos);
    EXPECT_EQ(test::read_file(err.file("stderr")), "rovat: unsaved report written to " + home.file("week51.save") + "\n");
    if (!c.remove_working_directory) {
        EXPECT_EQ(test::read_file(h.dir.file("week51.save.99")), "earlier");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EmergencyCopyAtHome,
                         ::testing::Values(FallbackCase{"WorkingDirectoryRemoved", true, 0},
                                           FallbackCase{"EveryNumberTaken", false, 100}),
                         test::case_name);

}  // namespace
}  // namespace rovat
