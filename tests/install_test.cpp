// make install puts the working programs and their manual pages under DESTDIR
// and PREFIX; make uninstall takes them away again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Installs into a temporary root through the project's own makefile, runs what was installed,
// reads the manual pages and uninstalls again. Shell commands go through run, which hands back
// exit status and output as one Output. The steps build on each other: the version printed by the
// installed program is later looked for in the title line of both pages, and uninstall must use
// the same DESTDIR and PREFIX as install.
struct Output {
    int status;
    std::string text;
};

Output run(const std::string& command) {
    // The -1 remains when popen fails, which no exit status can equal.
    Output out{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    const int status = pclose(pipe);
    // Follows the shell's convention for a command ended by a signal: signal 9 gives 137.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

TEST(Install, DestdirAndPrefixHoldProgramAndManualPage) {
    if (run("command -v man").status != 0) GTEST_SKIP() << "man is not installed (scripts/deps.sh test)";
    // Two levels up from the test data: /src/tests/data gives /src.
    const fs::path source = fs::path(ROVAT_TEST_DATA).parent_path().parent_path();
    const fs::path build = fs::path(ROVAT_BINARY).parent_path();
    // An array and not a pointer to a literal, because mkdtemp overwrites the X characters in
    // place.
    char pattern[] = "/tmp/rovat-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path destdir = pattern;
    // Without the flags of a make that runs the suite: given again, they
    // would configure the tree under test afresh while other tests run it.
    const std::string make = "env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u CMAKE_FLAGS make -s -C '" + source.string() +
                             "' BUILD='" + build.string() + "' DESTDIR='" + destdir.string() + "' PREFIX=/opt/rv ";

    const Output installed = run(make + "install");
    ASSERT_EQ(installed.status, 0) << installed.text;
    // Written without a leading slash, since joining an absolute path would discard destdir and
    // point at the real /opt.
    const fs::path bin = destdir / "opt/rv/bin/rovat";
    const fs::path renderer = destdir / "opt/rv/bin/rovat-render";
    const fs::path man1 = destdir / "opt/rv/share/man/man1";
    const fs::path page = man1 / "rovat.1", renderer_page = man1 / "rovat-render.1";
    for (const fs::path& p : {bin, renderer, page, renderer_page}) ASSERT_TRUE(fs::exists(p)) << p << installed.text;

    const Output version = run("'" + bin.string() + "' --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.text, "rovat 1.2\n");
    const Output help = run("'" + renderer.string() + "' --help");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.text.rfind("Usage: rovat-render", 0), 0u) << help.text;

    const struct {
        fs::path page;
        std::vector<const char*> holds;
    } pages[] = {
        {page,
         {"NAME", "KEYS", "FILES", "ENVIRONMENT", "EXIT STATUS", "ROVAT_PRINTER", "rovat.cfg", "rovat.nam", "rovat.prn",
          "Alt-1", "|lp -o raw", "lp:queue", "lp-raw:queue", "rovat-render(1)"}},
        {renderer_page,
         {"NAME", "SYNOPSIS", "ESC/P", "PCL", "Page geometry", "US Letter", "OUTPUT", "--format=pdf", "standard output",
          "EXIT STATUS", "rovat(1)"}},
    };
    for (const auto& p : pages) {
        // The fixed width keeps line breaks independent of the terminal, and the pipe keeps man
        // from starting a pager.
        const Output manual = run("MANWIDTH=80 man -l '" + p.page.string() + "' | cat");
        EXPECT_EQ(manual.status, 0) << manual.text;
        for (const char* section : p.holds)
            EXPECT_NE(manual.text.find(section), std::string::npos) << section << " missing from\n" << manual.text;
        EXPECT_EQ(run("man --warnings -l '" + p.page.string() + "' 2>&1 >/dev/null").text, "") << p.page;
        // The manual pages carry the version by hand: they must follow the program's.
        const std::string title = run("head -n 1 '" + p.page.string() + "'").text;
        // Drops the newline and adds quotes, so the title line must contain "rovat 1.2" with its
        // quotation marks. The renderer's page is held to the same string.
        EXPECT_NE(title.find('"' + version.text.substr(0, version.text.size() - 1) + '"'), std::string::npos) << title;
    }

    // Reuses the command prefix of the install, so it looks in the same places.
    const Output removed = run(make + "uninstall");
    EXPECT_EQ(removed.status, 0) << removed.text;
    for (const fs::path& p : {bin, renderer, page, renderer_page}) EXPECT_FALSE(fs::exists(p)) << p;
    // Clears the directories and anything else still under the temporary root, since only the four
    // files are checked above.
    fs::remove_all(destdir);
}

}  // namespace
