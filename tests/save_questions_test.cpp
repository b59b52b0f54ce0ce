// Save asks before it replaces a file that is not the report's own, or its
// own file that another program changed; Escape in the Save, Directory and
// print Name prompts cancels. The whole program, headless, on real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "support/headless_program.h"
#include "support/key_trace.h"
#include "support/page_screens.h"
#include "support/print_server.h"
#include "support/sample_report.h"
#include "support/tmux.h"

namespace rovat {
namespace {

using test::HeadlessProgram;
using test::KeyTrace;
using test::read_file;
using test::sample_report;
using test::write_file;

// HOME and XDG_STATE_HOME of the test's own, and the program's directory.
struct SaveRun {
    HeadlessProgram h;
    test::ScopedEnv home{"HOME", h.dir.path().c_str()};
    test::ScopedEnv state{"XDG_STATE_HOME", h.dir.file("state").c_str()};
    KeyTrace trace{h};
    std::string file(const std::string& name) const { return h.dir.file(name); }
};

bool same_frame(const test::Frame& a, const test::Frame& b) {
    return std::memcmp(&a.video, &b.video, sizeof a.video) == 0 && a.cursor_row == b.cursor_row &&
           a.cursor_col == b.cursor_col;
}

const std::string old_report = sample_report('O');
const std::string other_report = sample_report('X');

// What happens to WEEK51 between its open and the Save.
struct QuestionCase {
    std::string name;
    std::function<void(const std::string& path)> meanwhile;  // another program, before Save
    bool after_new;  // open-New before typing, so the report is no longer the file's
    std::string question;  // the question asked, empty for none
    std::string left_by_no;  // WEEK51 after N (empty: missing)
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

// Rewrites the file in place, keeping its modification time to the nanosecond.
void rewrite_keeping_time(const std::string& path) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, other_report.data(), other_report.size()), static_cast<ssize_t>(other_report.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

void replace_by_rename(const std::string& path, const std::string& bytes) {
    write_file(path + ".new", bytes);
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
}

void touch(const std::string& path) { ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), nullptr, 0), 0); }

constexpr char exists[] = "WEEK51 exists. Replace it? (Y/N)";
constexpr char changed[] = "WEEK51 was changed by another program. Replace it? (Y/N)";

class SaveQuestion : public testing::TestWithParam<std::tuple<QuestionCase, char>> {};

// open-Old WEEK51, New when asked, a name typed, another program at work,
// Save with an empty line, and the answer.
TEST_P(SaveQuestion, AskedWhenNeededAndAnswered) {
    const QuestionCase& c = std::get<0>(GetParam());
    const char answer = std::get<1>(GetParam());
    SaveRun r;
    const std::string week = r.file("WEEK51");
    write_file(week, old_report);
    r.h.platform.text("FO").enter();  // the list's only report
    if (c.after_new) r.h.platform.escape().text("FN");
    r.h.platform.text("Zed").enter();
    const size_t menu_key = KeyTrace::next(r.h);
    r.h.platform.escape().text("FS");
    r.trace.at(KeyTrace::next(r.h), [&] { c.meanwhile(week); });
    r.h.platform.enter();
    const size_t asked = KeyTrace::next(r.h);
    if (!c.question.empty()) r.h.platform.key(static_cast<uint8_t>(answer));
    const size_t after = KeyTrace::next(r.h);
    r.h.platform.escape();
    r.h.run();

    ASSERT_TRUE(r.trace.has(after));
    const bool saves = c.question.empty() || answer == 'y' || answer == 'Y';
    if (!c.question.empty()) {
        // The text, a blank and the box's right edge.
        EXPECT_EQ(r.trace.text(asked, 23, 3, static_cast<int>(c.question.size()) + 2), c.question + " \xBA");
        EXPECT_EQ(r.trace.text(asked, 22, 1, 1), "\xC9");  // the box's top left corner
        EXPECT_EQ(r.trace.bells(asked), 1);
    } else {
        // Straight back to the Files menu, Save highlighted.
        EXPECT_TRUE(r.trace.attributes_are(asked, 5, 16, 11, 0x70));
    }
    if (saves) {
        const std::string now = read_file(week);
        EXPECT_EQ(now.substr(0, 3), "Zed");
        EXPECT_EQ(now.size(), 1681u);
        EXPECT_TRUE(r.trace.attributes_are(after, 5, 16, 11, 0x70));  // the Files menu, Save current
    } else {
        EXPECT_EQ(test::file_exists(week) ? read_file(week) : "", c.left_by_no);
        // Closed as Escape closes it: the page as it was before the menu.
        EXPECT_TRUE(same_frame(r.trace.frame(after), r.trace.frame(menu_key)));
    }
    EXPECT_EQ(test::file_exists(r.file("WEEK51.new")), false);
}

const QuestionCase question_cases[] = {
    {"Untouched", [](const std::string&) {}, false, "", ""},
    {"AfterOpenNew", [](const std::string&) {}, true, exists, old_report},
    {"RewrittenWithinTheSameTime", rewrite_keeping_time, false, changed, other_report},
    {"Touched", touch, false, "", ""},
    {"ReplacedByRename", [](const std::string& p) { replace_by_rename(p, other_report); }, false, changed,
     other_report},
    {"ReplacedByRenameWithTheSameBytes", [](const std::string& p) { replace_by_rename(p, old_report); }, false, "", ""},
    {"Deleted", [](const std::string& p) { ::unlink(p.c_str()); }, false, "", ""},
    {"DeletedAfterOpenNew", [](const std::string& p) { ::unlink(p.c_str()); }, true, "", ""},
};

INSTANTIATE_TEST_SUITE_P(
    Table, SaveQuestion, testing::Combine(testing::ValuesIn(question_cases), testing::Values('y', 'N', 27)),
    [](const testing::TestParamInfo<SaveQuestion::ParamType>& param_info) {
        const char a = std::get<1>(param_info.param);
        return std::get<0>(param_info.param).name + (a == 'y' ? "Yes" : a == 'N' ? "No" : "Escape");
    });

// A typed name of another file asks; the report's own file under another
// name (a hard link) is still its own.
TEST(SaveQuestion, TypedNameOfAnotherFile) {
    for (const char answer : {'Y', 'n'}) {
        SCOPED_TRACE(answer);
        SaveRun r;
        write_file(r.file("WEEK50"), old_report);
        write_file(r.file("WEEK51"), old_report);
        ASSERT_EQ(::link(r.file("WEEK50").c_str(), r.file("ZLINK50").c_str()), 0);
        r.h.platform.text("FO").enter().text("Zed").enter();  // WEEK50, the list's first
        r.h.platform.escape().text("FSZLINK50").enter();  // no question: its own file
        const size_t linked = KeyTrace::next(r.h);
        r.h.platform.enter().text("WEEK51").enter();  // Save again
        const size_t asked = KeyTrace::next(r.h);
        r.h.platform.key(static_cast<uint8_t>(answer));
        r.h.run();
        EXPECT_EQ(read_file(r.file("WEEK50")).substr(0, 3), "Zed");
        EXPECT_TRUE(r.trace.attributes_are(linked, 5, 16, 11, 0x70));  // back in the menu, no question
        EXPECT_EQ(r.trace.bells(linked), 0);
        EXPECT_EQ(r.trace.text(asked, 23, 3, 32), exists);
        EXPECT_EQ(read_file(r.file("WEEK51")).substr(0, 3), answer == 'Y' ? "Zed" : old_report.substr(0, 3));
    }
}

// Escape in each prompt: nothing written or changed, and the screen as it
// was before the menu opened.
struct EscapeCase {
    std::string name;
    std::string keys;  // after the menu is opened from a field
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class PromptEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(PromptEscape, CancelsEverything) {
    SaveRun r;
    write_file(r.file("WEEK51"), old_report);
    ASSERT_EQ(::mkdir(r.file("sub").c_str(), 0755), 0);
    r.h.platform.text("FO").enter().text("Zed").enter();
    const size_t menu_key = KeyTrace::next(r.h);
    r.h.platform.escape();
    for (const char c : GetParam().keys) r.h.platform.key(static_cast<uint8_t>(c), c == 13 ? scan::enter : 0);
    r.h.platform.escape();
    const size_t after = KeyTrace::next(r.h);
    std::string current_at_end;
    r.trace.at(after, [&] {
        char current[PATH_MAX];
        current_at_end = ::getcwd(current, sizeof current) != nullptr ? current : "";
    });
    r.h.run();
    ASSERT_TRUE(r.trace.has(after));
    EXPECT_EQ(current_at_end, std::filesystem::canonical(r.h.dir.path()).string());
    EXPECT_TRUE(same_frame(r.trace.frame(after), r.trace.frame(menu_key)));
    EXPECT_EQ(read_file(r.file("WEEK51")), old_report);
    EXPECT_FALSE(test::file_exists(r.file("rovat.nam")));
    EXPECT_FALSE(test::file_exists(r.file("NEW1")));
    EXPECT_FALSE(test::file_exists(r.file("sub/WEEK51")));
    EXPECT_EQ(std::string(r.h.program.report_file_name, 6), "WEEK51");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.h.program.report_name), 3), "   ");
    EXPECT_EQ(r.h.program.state.working_directory.drive, 0);  // no Directory took effect
}

INSTANTIATE_TEST_SUITE_P(Table, PromptEscape,
                         testing::Values(EscapeCase{"SaveEmpty", "FS"}, EscapeCase{"SaveTyped", "FSNEW1"},
                                         EscapeCase{"Directory", "FDsub"},
                                         EscapeCase{"DirectoryAfterAFailure", "FDnowhere\rsub"},
                                         EscapeCase{"PrintNameEmpty", "ON"}, EscapeCase{"PrintNameTyped", "ONAnn"}),
                         test::case_name);

// print Name: Escape keeps an existing rovat.nam byte for byte.
TEST(PromptEscape, PrintNameKeepsTheFile) {
    SaveRun r;
    const std::string nam = "Old Name" + std::string(92, '.');
    write_file(r.file("rovat.nam"), nam);
    r.h.platform.text("FN").escape().text("ONAnn").escape();
    r.h.run();
    EXPECT_EQ(read_file(r.file("rovat.nam")), nam);
}

}  // namespace
}  // namespace rovat

namespace rovat {
namespace {

// Save with an empty line writes the file that was opened, wherever
// Directory has gone since; a typed name is saved in the new directory.
TEST(SaveDefault, StaysWithTheOpenedFileAfterDirectory) {
    SaveRun r;
    ASSERT_EQ(::mkdir(r.file("other").c_str(), 0755), 0);
    write_file(r.file("WEEK51"), old_report);
    write_file(r.file("other/WEEK51"), other_report);  // an unrelated report of the same name
    r.h.platform.text("FO").enter().text("Zed").enter();
    r.h.platform.escape().text("FDother").enter();
    r.h.platform.text("S").enter();  // Save, empty line: no question, its own file
    const size_t saved = KeyTrace::next(r.h);
    r.h.platform.enter().text("NEW1").enter();  // Save under a typed name
    r.h.run();
    ASSERT_TRUE(r.trace.has(saved));
    EXPECT_EQ(r.trace.bells(saved), 0);
    EXPECT_EQ(read_file(r.file("WEEK51")).substr(0, 3), "Zed");
    EXPECT_EQ(read_file(r.file("other/WEEK51")), other_report);
    EXPECT_EQ(read_file(r.file("other/NEW1")).substr(0, 3), "Zed");
    EXPECT_FALSE(test::file_exists(r.file("NEW1")));
}

// The same through the real binary for a relative FILE on the command line:
// rovat sub/wk, Directory to other, Save with an empty line writes sub/wk,
// not other/sub/wk.
TEST(SaveDefault, CommandLineFileStaysAfterDirectory) {
    if (!test::Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    test::TempDir dir;
    for (const char* d : {"sub", "other", "other/sub"}) ASSERT_EQ(::mkdir(dir.file(d).c_str(), 0755), 0);
    write_file(dir.file("sub/wk"), old_report);
    write_file(dir.file("other/sub/wk"), other_report);
    test::Tmux tmux;
    test::Tmux::Options options;
    options.environment = {"HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.file("state")};
    ASSERT_TRUE(tmux.start({ROVAT_BINARY, "sub/wk"}, dir.path(), options));
    ASSERT_TRUE(tmux.wait_for(test::editing_page));
    tmux.send_text("Zed");
    tmux.send({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("Zed"));
    tmux.send({"Escape"});
    ASSERT_TRUE(tmux.wait_for(test::menu_open));
    tmux.send({"Enter", "d"});
    ASSERT_TRUE(tmux.wait_for_text("Enter New Directory:"));
    tmux.send_text("other");
    tmux.send({"Enter"});
    ASSERT_TRUE(tmux.wait_for([](const test::TermScreen& screen) {
        return !screen.contains("Enter New Directory:") && screen.contains("Directory");
    }));
    tmux.send({"s"});
    ASSERT_TRUE(tmux.wait_for_text("Enter Filename to save:"));
    tmux.send({"Enter"});
    ASSERT_TRUE(tmux.wait_for(test::save_current));
    EXPECT_FALSE(tmux.screen().contains("Replace it?")) << tmux.screen().dump();
    EXPECT_EQ(read_file(dir.file("sub/wk")).substr(0, 3), "Zed");
    EXPECT_EQ(read_file(dir.file("other/sub/wk")), other_report);
    tmux.send({"Escape"});
    ASSERT_TRUE(tmux.wait_for(test::editing_page));
    EXPECT_EQ(test::quit_from_page(tmux), 0) << tmux.screen().dump();
}

// On a terminal: rovat week51, open-New, Save with an empty line asks; N
// leaves week51 as it was and closes the menu, Y then replaces it.
TEST(SaveQuestion, OnTheTerminalAfterOpenNew) {
    if (!test::Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    test::TempDir dir;
    ASSERT_NE(old_report.substr(0, 25), std::string(25, ' '));  // New's empty name tells the reports apart
    write_file(dir.file("week51"), old_report);
    test::Tmux tmux;
    test::Tmux::Options options;
    options.environment = {"HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.file("state")};
    ASSERT_TRUE(tmux.start({ROVAT_BINARY, "week51"}, dir.path(), options));
    ASSERT_TRUE(tmux.wait_for(test::editing_page));
    tmux.send({"Escape"});
    ASSERT_TRUE(tmux.wait_for(test::menu_open));
    tmux.send({"Enter", "n"});
    ASSERT_TRUE(tmux.wait_for(test::editing_page));
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        tmux.send({"Escape"});
        ASSERT_TRUE(tmux.wait_for(test::menu_open));
        tmux.send({"Enter", "s"});
        ASSERT_TRUE(tmux.wait_for_text("Enter Filename to save:"));
        tmux.send({"Enter"});
        ASSERT_TRUE(tmux.wait_for_text("week51 exists. Replace it? (Y/N)"));
        tmux.send({answer});
        if (answer[0] == 'n') {
            ASSERT_TRUE(tmux.wait_for(test::editing_page));
            EXPECT_FALSE(tmux.screen().contains("Replace it?")) << tmux.screen().dump();
            EXPECT_EQ(read_file(dir.file("week51")), old_report);
        } else {
            ASSERT_TRUE(tmux.wait_for(test::save_current));
            EXPECT_EQ(read_file(dir.file("week51")).substr(0, 25), std::string(25, ' '));
        }
    }
    tmux.send({"Escape"});
    ASSERT_TRUE(tmux.wait_for(test::editing_page));
    EXPECT_EQ(test::quit_from_page(tmux), 0) << tmux.screen().dump();
}

}  // namespace
}  // namespace rovat
