// The shell completions: bash completes the options, the printer types, the
// export formats and the report files of a directory as open-Old lists
// them; zsh offers the same files and options.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/headless_program.h"
#include "support/print_server.h"

namespace {

namespace fs = std::filesystem;
using rovat::test::ProgramResult;
using rovat::test::run_program;
using rovat::test::TempDir;

const std::string completions = fs::path(ROVAT_TEST_DATA).parent_path().parent_path().string() + "/completion/";

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    std::sort(out.begin(), out.end());
    return out;
}

// A directory with report files and everything open-Old leaves out.
void make_directory(const TempDir& dir) {
    const std::string report(1681, ' ');
    for (const char* name :
         {"week51", "week 52", "a.b.exe", "notes.txt", "A.EXE", "b.Com", "c.bat", ".hidden", "sub/inside"})
        rovat::test::write_file(dir.file(name), report);
    rovat::test::write_file(dir.file("short"), std::string(1680, ' '));
    rovat::test::write_file(dir.file("long"), std::string(1682, ' '));
    ASSERT_EQ(::symlink("week51", dir.file("link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(dir.file("weekdir").c_str(), 0755), 0);
}

// What bash's completion function offers for the words of a command line,
// the last one being completed, split as bash splits them.
std::vector<std::string> bash_completes(const TempDir& dir, const std::vector<std::string>& words) {
    const std::string script =
        "cd \"$1\" && source \"$2\" && shift 2 && COMP_WORDS=(\"$@\") && "
        "COMP_CWORD=$(($# - 1)) && _rovat && printf '%s\\n' \"${COMPREPLY[@]}\"";
    std::vector<std::string> argv = {"bash", "-c", script, "bash", dir.path(), completions + "rovat.bash"};
    argv.insert(argv.end(), words.begin(), words.end());
    const ProgramResult run = run_program(argv);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> offered = sorted_lines(run.output);
    offered.erase(std::remove(offered.begin(), offered.end(), ""), offered.end());
    return offered;
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.file("sub"));
        make_directory(dir);
    }
    TempDir dir;
    rovat::test::ScopedEnv home{"HOME", dir.path().c_str()};
    rovat::test::ScopedEnv state{"XDG_STATE_HOME", dir.path().c_str()};
};

TEST_F(Completion, BashOffersOptionsValuesAndTheReportFiles) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> offered;  // sorted
    };
    const std::vector<std::string> reports = {"a.b.exe", "link", "notes.txt", "week 52", "week51"};
    const Case cases[] = {
        {{"rovat", ""}, reports},
        {{"rovat", "we"}, {"week 52", "week51"}},
        {{"rovat", "--print", "--printer=laserjet", ""}, reports},
        {{"rovat", "sub/"}, {"sub/inside"}},
        {{"rovat", "sub/x"}, {}},
        {{"rovat", "-"},
         {"--export=", "--force", "--help", "--import", "--no-mouse", "--print", "--printer=", "--summary",
          "--summary=", "--version", "-h"}},
        {{"rovat", "--summary", "=", "q"}, {"quarter"}},
        {{"rovat", "--summary=w"}, {"--summary=week"}},
        // --import reads a JSON file, which open-Old would not list.
        {{"rovat", "--import", "--force", "sh"}, {"short"}},
        {{"rovat", "--pr"}, {"--print", "--printer="}},
        {{"rovat", "--ver"}, {"--version"}},
        // With '=' a word break, as bash has it by default.
        {{"rovat", "--print", "--printer", "=", ""}, {"epson", "laserjet"}},
        {{"rovat", "--print", "--printer", "=", "la"}, {"laserjet"}},
        {{"rovat", "--export", "=", ""}, {"csv", "csv-lines", "json"}},
        {{"rovat", "--export", "="}, {"csv", "csv-lines", "json"}},
        {{"rovat", "--export", "=", "csv"}, {"csv", "csv-lines"}},
        // And without it.
        {{"rovat", "--printer=e"}, {"--printer=epson"}},
        {{"rovat", "--export=j"}, {"--export=json"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& word : c.words) line += "[" + word + "]";
        SCOPED_TRACE(line);
        EXPECT_EQ(bash_completes(dir, c.words), c.offered);
    }
}

TEST_F(Completion, ZshOffersTheSameReportFilesAndOptions) {
    if (run_program({"sh", "-c", "command -v zsh"}).status != 0) GTEST_SKIP() << "zsh is not installed";
    // The completion system's builtins stand in by ones that print what they
    // were given: the files compadd would offer, the options _arguments would describe.
    const std::string stubs =
        "compadd() { local -a a; a=(\"${(@P)argv[-1]}\"); print -rl -- $3${^a}; };"
        "_arguments() { print -rl -- \"$@\" > \"$HOME/arguments\"; };";
    for (const auto& [prefix, offered] :
         {std::pair<std::string, std::vector<std::string>>{"", {"a.b.exe", "link", "notes.txt", "week 52", "week51"}},
          {"sub/", {"sub/inside"}}}) {
        SCOPED_TRACE(prefix);
        const ProgramResult run = run_program(
            {"zsh", "-f", "-c", "cd \"$1\" && " + stubs + " PREFIX=$3; source \"$2\" && _rovat_report_files", "zsh",
             dir.path(), completions + "_rovat", prefix});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(sorted_lines(run.output), offered);
    }
    const std::string arguments = rovat::test::read_file(dir.file("arguments"));
    for (const char* option : {"-h", "--help", "--version", "--no-mouse", "--print", "--printer=", "--export=",
                               "(epson laserjet)", "(csv json csv-lines)", "(month quarter year week)"})
        EXPECT_NE(arguments.find(option), std::string::npos) << option << " in\n" << arguments;
}

}  // namespace
