// Save's replacement of a file: what the old file had survives it, a file
// the user may not write is left alone, and nothing of a save is left behind.
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/file_names.h"
#include "support/headless_program.h"

namespace rovat {
namespace {

using test::names_in;
using test::read_file;
using test::write_file;

const std::string old_content = "the old report";
// More than 1000 bytes long, which the file size limit in AFailedRewriteLeavesTheOldContent relies
// on; old_content, at 14 bytes, fits well below it.
const std::string new_content(report_record_size, 'n');

// Takes a name relative to the current directory, so a caller changes into the test's directory
// first.
bool save(const std::string& name) {
    return os::save_file_atomically(os::current_directory_handle, name.c_str(), new_content.data(), new_content.size());
}

// lstat reports a symbolic link itself, not its target, which the S_ISLNK checks need. On failure
// the expectation is recorded and a zeroed stat is returned.
struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A temporary name is ".rovat-" plus six characters, 13 in all. The sizeof counts the terminating
// null, hence the minus one; ".rovat-old" has 10 characters and is not counted.
bool no_temporary_files(const std::string& dir) {
    for (const std::string& name : names_in(dir))
        if (name.rfind(".rovat-", 0) == 0 && name.size() == sizeof ".rovat-XXXXXX" - 1) return false;
    return true;
}

struct SaveCase {
    std::string name;
    // Prepares the directory (current); returns the name to save, or "" to skip with a message in skip.
    std::function<std::string(std::string& skip)> prepare;
    // The result expected from save(): false means that the save must be refused.
    bool saved;
    // Runs after the save with the test's directory still current, so its file names are relative.
    std::function<void()> check;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class Save : public ::testing::TestWithParam<SaveCase> {};

// The check runs before the scan for temporary files, because one case deletes its own leftover
// there. The ScopedChdir is declared after the directory and so is destroyed before it.
TEST_P(Save, KeepsWhatTheOldFileHad) {
    const SaveCase& c = GetParam();
    test::TempDir dir;
    test::ScopedChdir in(dir.path());
    std::string skip;
    const std::string name = c.prepare(skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(save(name), c.saved);
    c.check();
    EXPECT_TRUE(no_temporary_files(dir.path()));
}

// The mode is set after the write, as a file made 0444 first could refuse the content. chmod also
// gives the exact mode whatever the umask. The name is returned so that a case can use the call as
// its whole preparation.
std::string plain(const char* name, mode_t mode) {
    write_file(name, old_content);
    EXPECT_EQ(::chmod(name, mode), 0);
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Save,
    ::testing::Values(
        SaveCase{"ModeKept", [](std::string&) { return plain("R", 0640); }, true,
                 [] {
                     EXPECT_EQ(read_file("R"), new_content);
                     // 07777 drops the file type bits and keeps the permissions with setuid,
                     // setgid and sticky.
                     EXPECT_EQ(stat_of("R").st_mode & 07777, 0640u);
                 }},
        SaveCase{"AnotherOwnersFileKeepsItsOwner",
                 [](std::string& skip) {
                     if (::geteuid() != 0) skip = "needs root to give a file to another owner";
                     plain("R", 0640);
                     EXPECT_EQ(::chown("R", 65534, 65534), 0);
                     return std::string("R");
                 },
                 true,
                 [] {
                     EXPECT_EQ(read_file("R"), new_content);
                     const struct stat st = stat_of("R");
                     // A new file made by root and renamed over R would belong to root, so owner,
                     // group and mode are all compared.
                     EXPECT_EQ(st.st_uid, 65534u);
                     EXPECT_EQ(st.st_gid, 65534u);
                     EXPECT_EQ(st.st_mode & 07777, 0640u);
                 }},
        SaveCase{"HardLinkSeesTheNewContent",
                 [](std::string&) {
                     plain("R", 0644);
                     EXPECT_EQ(::link("R", "OTHER"), 0);
                     return std::string("R");
                 },
                 true,
                 [] {
                     EXPECT_EQ(read_file("R"), new_content);
                     EXPECT_EQ(read_file("OTHER"), new_content);
                     // A rename over R would give it a new inode and leave OTHER with the old
                     // bytes. Equal inodes show that the shared file itself was rewritten.
                     EXPECT_EQ(stat_of("R").st_ino, stat_of("OTHER").st_ino);
                 }},
        SaveCase{"ExtendedAttributesKept",
                 [](std::string& skip) {
                     plain("R", 0644);
                     // The length 4 leaves out the terminating null. A file system without user
                     // attributes skips the case instead of failing it.
                     if (::setxattr("R", "user.rovat", "kept", 4, 0) != 0)
                         skip = std::string("no user extended attributes here: ") + std::strerror(errno);
                     return std::string("R");
                 },
                 true,
                 [] {
                     EXPECT_EQ(read_file("R"), new_content);
                     // Zeroed because getxattr returns the 4 bytes without a terminator, and
                     // EXPECT_STREQ needs one.
                     char value[16] = {};
                     EXPECT_EQ(::getxattr("R", "user.rovat", value, sizeof value), 4);
                     EXPECT_STREQ(value, "kept");
                 }},
        SaveCase{"FileWithoutWritePermissionIsNotReplaced", [](std::string&) { return plain("R", 0444); }, false,
                 [] {
                     // The case is not skipped for root, whom the kernel normally lets open a 0444
                     // file for writing, so the refusal cannot rest on a failed open alone.
                     EXPECT_EQ(read_file("R"), old_content);
                     EXPECT_EQ(stat_of("R").st_mode & 07777, 0444u);
                 }},
        SaveCase{"DanglingLinkGetsItsTargetCreated",
                 [](std::string&) {
                     // Only the directory is made: the link's target is missing, and the save has
                     // to create it there.
                     EXPECT_EQ(::mkdir("sub", 0755), 0);
                     EXPECT_EQ(::symlink("sub/target", "LINK"), 0);
                     return std::string("LINK");
                 },
                 true,
                 [] {
                     // A rename onto LINK would have turned it into a regular file.
                     EXPECT_TRUE(S_ISLNK(stat_of("LINK").st_mode));
                     EXPECT_EQ(read_file("sub/target"), new_content);
                 }},
        SaveCase{"LinkToALinkUpdatesTheLastFile",
                 [](std::string&) {
                     plain("FILE", 0600);
                     EXPECT_EQ(::symlink("FILE", "FIRST"), 0);
                     EXPECT_EQ(::symlink("FIRST", "SECOND"), 0);
                     return std::string("SECOND");
                 },
                 true,
                 [] {
                     EXPECT_TRUE(S_ISLNK(stat_of("FIRST").st_mode));
                     EXPECT_TRUE(S_ISLNK(stat_of("SECOND").st_mode));
                     EXPECT_EQ(read_file("FILE"), new_content);
                     // The mode to keep is that of the file at the end of the chain, not of either
                     // link.
                     EXPECT_EQ(stat_of("FILE").st_mode & 07777, 0600u);
                 }},
        SaveCase{"NameOfTheLongestLength", [](std::string&) { return std::string(255, 'x'); }, true,
                 [] { EXPECT_EQ(read_file(std::string(255, 'x')), new_content); }},
        SaveCase{"TemporaryFilesOfEarlierRunsAreRemoved",
                 [](std::string&) {
                     // Left by a run killed an hour ago; and one newer than this run, and a name of another pattern.
                     for (const char* name : {".rovat-Ab12Cd", ".rovat-old"}) {
                         write_file(name, "leftover");
                         const timeval an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
                         // Set after the write, which would otherwise bring the modification time
                         // back to now.
                         EXPECT_EQ(::utimes(name, an_hour_ago), 0);
                     }
                     write_file(".rovat-Zz99Yy", "a save in progress");
                     return std::string("R");
                 },
                 true,
                 [] {
                     EXPECT_EQ(read_file("R"), new_content);
                     // Ab12Cd is both old and of the right pattern. The other two each miss one
                     // condition, old by its name and Zz99Yy by its age, so both must hold before
                     // a file is removed.
                     EXPECT_FALSE(test::file_exists(".rovat-Ab12Cd"));
                     EXPECT_TRUE(test::file_exists(".rovat-old"));
                     EXPECT_TRUE(test::file_exists(".rovat-Zz99Yy"));
                     ::unlink(".rovat-Zz99Yy");  // so that the check for temporary files sees only the save's
                 }}),
    test::case_name);

// A user other than root saving a file that only its owner may write: the
// file stays as it was, although the directory would let a rename replace it.
TEST(SaveAsAnotherUser, AFileTheUserMayNotWriteIsNotReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    test::TempDir dir;
    // Lets the other user create and rename files here, so that a refusal comes from the file's
    // mode and not from the directory's.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    write_file(dir.file("R"), old_content);
    ASSERT_EQ(::chmod(dir.file("R").c_str(), 0644), 0);
    // The child changes user and directory, which leaves the test process as it was. It exits with
    // 0 when the save is refused as expected, 1 when it succeeds and 2 when the setup fails.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: after setuid the process no longer has the privilege to change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(2);
        ::_exit(save("R") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit, so a child killed by a signal
    // fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(read_file(dir.file("R")), old_content);
    EXPECT_TRUE(no_temporary_files(dir.path()));
}

// A file rewritten in place (it has another link) on a disk that fills up
// midway: its old content is put back from the copy made aside.
TEST(SaveInPlace, AFailedRewriteLeavesTheOldContent) {
    test::TempDir dir;
    write_file(dir.file("R"), old_content);
    // The second link is what forces a rewrite in place, since a rename would separate the two
    // names.
    ASSERT_EQ(::link(dir.file("R").c_str(), dir.file("OTHER").c_str()), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // A write that crosses the limit can store the part up to byte 1000, and the next one
        // fails with EFBIG. SIGXFSZ is ignored above because its default action would kill the
        // child before save() could restore anything.
        const rlimit limit{1000, 1000};  // room for the copy, not for the new report
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(2);
        ::_exit(save("R") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The restored file must also be cut back to 14 bytes if the failed rewrite had made it
    // longer.
    EXPECT_EQ(read_file(dir.file("R")), old_content);
    EXPECT_EQ(read_file(dir.file("OTHER")), old_content);
    EXPECT_TRUE(no_temporary_files(dir.path()));
}

// The whole program: Save over a read-only report says so and keeps it.
TEST(SaveFromTheMenu, AReadOnlyReportIsNotSaved) {
    test::HeadlessProgram h;
    write_file(h.dir.file("REP"), old_content);
    ASSERT_EQ(::chmod(h.dir.file("REP").c_str(), 0444), 0);
    std::string message;
    // The report comes from open-New, so REP is not its own file and Save asks before replacing
    // it. REP is never opened, so its content need not be a valid report.
    h.platform.text("FN").text("Ann").escape().text("FS").text("REP").enter();
    // Script indexes count from 0: with 12 entries queued, y becomes entry 12 and the Enter after
    // it entry 13.
    const size_t after_yes = h.platform.script.size() + 1;
    h.platform.text("y").enter();
    // Reads the screen just before that Enter is handled, while the message still waits for it;
    // after run() the screen may have moved on.
    h.platform.before_key = [&](size_t n) {
        if (n == after_yes) message = h.text(23, 3, 30);
    };
    h.run();
    // The message has 27 characters and the 30 read include three blanks after it. If the hook
    // never ran, the string is empty and this fails.
    EXPECT_EQ(message, "File Not Saved--Press ENTER   ");
    EXPECT_EQ(read_file(h.dir.file("REP")), old_content);
}

}  // namespace
}  // namespace rovat
