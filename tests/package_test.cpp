// make deb: the Debian package, built from a clean copy of the source, is
// lintian-clean, holds the two programs, their manual pages and the
// documentation and nothing of the tests, depends on the libraries the
// programs link, and its programs run from an unpacked root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/headless_program.h"
#include "support/print_server.h"

namespace {

namespace fs = std::filesystem;
using rovat::test::ProgramResult;
using rovat::test::run_program;

bool have(const char* tool) { return run_program({"sh", "-c", std::string("command -v ") + tool}).status == 0; }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(Package, BuildsCleanAndRunsFromAnUnpackedRoot) {
    for (const char* tool : {"dpkg-buildpackage", "dh", "dpkg-deb"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/deps.sh deb installs debhelper)";
    const fs::path source = fs::path(ROVAT_TEST_DATA).parent_path().parent_path();
    rovat::test::TempDir scratch;
    const std::string build = scratch.file("build");
    // Not a part of the outer make's job (its jobserver is not ours), and on
    // a few cores, beside the other tests running at the same time.
    const ProgramResult made =
        run_program({"env", "-u", "MAKEFLAGS", "-u", "MAKELEVEL", "make", "-s", "-C", source.string(), "deb",
                     "DEB_BUILD=" + build, "DEB_OUT=" + scratch.path(), "JOBS=4"});
    ASSERT_EQ(made.status, 0) << made.output;

    // Named by the program's own version: debian/changelog must follow the project's.
    const std::string version = run_program({ROVAT_BINARY, "--version"}).output;
    ASSERT_EQ(version.rfind("rovat ", 0), 0u) << version;
    const std::string arch = run_program({"dpkg", "--print-architecture"}).output;
    const std::string deb = scratch.file("rovat_" + version.substr(6, version.find('\n') - 6) + "_" +
                                         arch.substr(0, arch.find('\n')) + ".deb");
    ASSERT_TRUE(fs::exists(deb)) << "no " << deb << " after\n" << made.output;

    // What the package holds: the programs, the manual pages, the documents.
    const std::string root = scratch.file("root");
    ASSERT_EQ(run_program({"dpkg-deb", "-x", deb, root}).status, 0);
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"usr/bin/rovat", "usr/bin/rovat-render", "usr/share/doc/rovat/README.md.gz",
                                        "usr/share/doc/rovat/changelog.gz", "usr/share/doc/rovat/copyright",
                                        "usr/share/doc/rovat/print-epson.png", "usr/share/doc/rovat/print-laserjet.png",
                                        "usr/share/man/man1/rovat-render.1.gz", "usr/share/man/man1/rovat.1.gz"}));
    EXPECT_EQ(rovat::test::read_file(root + "/usr/share/doc/rovat/print-epson.png"),
              rovat::test::read_file(source.string() + "/docs/print-epson.png"));

    // Neither the copy's nor the source's path is left in a program.
    for (const char* program : {"/usr/bin/rovat", "/usr/bin/rovat-render"}) {
        const std::string bytes = rovat::test::read_file(root + program);
        EXPECT_EQ(bytes.find(build), std::string::npos) << program;
        EXPECT_EQ(bytes.find(source.string()), std::string::npos) << program;
    }

    // The libraries the programs link, as dpkg-shlibdeps found them.
    const std::string depends = run_program({"dpkg-deb", "-f", deb, "Depends"}).output;
    for (const char* library : {"libc6", "libtinfo6", "libcairo2", "libfontconfig1"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from " << depends;

    // The programs and the manual pages work from the unpacked root.
    const ProgramResult installed_version = run_program({root + "/usr/bin/rovat", "--version"});
    EXPECT_EQ(installed_version.status, 0);
    EXPECT_EQ(installed_version.output, version);
    const ProgramResult help = run_program({root + "/usr/bin/rovat-render", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: rovat-render", 0), 0u) << help.output;
    const ProgramResult rendered =
        run_program({"sh", "-c", "printf '\\033@Packaged\\r\\n\\f' | \"$1\" --format=pdf - - | head -c 5", "sh",
                     root + "/usr/bin/rovat-render"});
    EXPECT_EQ(rendered.output, "%PDF-");
    if (have("man")) {
        for (const char* page : {"rovat.1.gz", "rovat-render.1.gz"}) {
            const ProgramResult manual = run_program({"man", "-l", root + "/usr/share/man/man1/" + page});
            EXPECT_EQ(manual.status, 0) << page << manual.output;
            EXPECT_NE(manual.output.find("EXIT STATUS"), std::string::npos) << page << manual.output;
        }
    }

    if (!have("lintian")) GTEST_SKIP() << "lintian is not installed (scripts/deps.sh test installs it)";
    const ProgramResult lint = run_program({"lintian", "--pedantic", deb});
    EXPECT_EQ(lint.status, 0) << lint.output;
    for (const std::string& line : lines(lint.output))
        EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0 && line.rfind("P: ", 0) != 0) << line;
}

}  // namespace
