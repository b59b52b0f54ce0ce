// make install puts a working program and its manual page under DESTDIR and
// PREFIX; make uninstall takes them away again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Output {
    int status;
    std::string text;
};

Output run(const std::string& command) {
    Output out{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

TEST(Install, DestdirAndPrefixHoldProgramAndManualPage) {
    if (run("command -v man").status != 0) GTEST_SKIP() << "man is not installed (scripts/deps.sh test)";
    const fs::path source = fs::path(ROVAT_TEST_DATA).parent_path().parent_path();
    const fs::path build = fs::path(ROVAT_BINARY).parent_path();
    char pattern[] = "/tmp/rovat-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path destdir = pattern;
    const std::string make = "make -s -C '" + source.string() + "' BUILD='" + build.string() + "' DESTDIR='" +
                             destdir.string() + "' PREFIX=/opt/rv ";

    const Output installed = run(make + "install");
    ASSERT_EQ(installed.status, 0) << installed.text;
    const fs::path bin = destdir / "opt/rv/bin/rovat";
    const fs::path page = destdir / "opt/rv/share/man/man1/rovat.1";
    ASSERT_TRUE(fs::exists(bin)) << installed.text;
    ASSERT_TRUE(fs::exists(page)) << installed.text;

    const Output version = run("'" + bin.string() + "' --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.text, "rovat 1.2\n");

    const Output manual = run("MANWIDTH=80 man -l '" + page.string() + "' | cat");
    EXPECT_EQ(manual.status, 0) << manual.text;
    for (const char* section : {"NAME", "KEYS", "FILES", "ENVIRONMENT", "EXIT STATUS", "ROVAT_PRINTER", "rovat.cfg",
                                "rovat.nam", "rovat.prn", "Alt-1", "|lp -o raw"})
        EXPECT_NE(manual.text.find(section), std::string::npos) << section << " missing from\n" << manual.text;
    EXPECT_EQ(run("man --warnings -l '" + page.string() + "' 2>&1 >/dev/null").text, "");

    const Output removed = run(make + "uninstall");
    EXPECT_EQ(removed.status, 0) << removed.text;
    EXPECT_FALSE(fs::exists(bin));
    EXPECT_FALSE(fs::exists(page));
    fs::remove_all(destdir);
}

}  // namespace
