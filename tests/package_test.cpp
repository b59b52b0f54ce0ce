// make deb: the Debian package, built from the tracked files only, is the
// same byte for byte wherever and whenever it is built, is lintian-clean,
// holds the two programs, their manual pages, the users' documentation and
// the shell completions and nothing of the tests, depends on the libraries
// the programs link, and its programs and its autopkgtest run from an
// unpacked root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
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

// A copy of the source's tracked files in a git checkout of its own, with
// an untracked rovat.cfg and notes beside them as make run and a developer
// leave them; false when the source is not a git checkout.
bool copy_tracked_files(const fs::path& source, const std::string& copy) {
    const std::string quoted_source = "'" + source.string() + "'", quoted_copy = "'" + copy + "'";
    const ProgramResult copied = run_program(
        {"sh", "-c",
         "set -e; git -C " + quoted_source + " rev-parse --is-inside-work-tree >/dev/null 2>&1; mkdir -p " +
             quoted_copy + "; git -C " + quoted_source + " ls-files -z | tar -C " + quoted_source +
             " --null --ignore-failed-read -T - -cf - | tar -C " + quoted_copy + " -xf -; cd " + quoted_copy +
             "; git init -q; git add -A; git -c user.name=t -c user.email=t@example.org commit -qm copy;"
             " printf 'N' > rovat.cfg; printf 'untracked' > notes.txt"});
    return copied.status == 0;
}

TEST(Package, BuildsCleanAndRunsFromAnUnpackedRoot) {
    for (const char* tool : {"dpkg-buildpackage", "dh", "dpkg-deb", "git", "dh_bash-completion"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed (scripts/deps.sh deb installs debhelper)";
    const fs::path source = fs::path(ROVAT_TEST_DATA).parent_path().parent_path();
    rovat::test::TempDir scratch;
    rovat::test::ScopedEnv home("HOME", scratch.path().c_str());
    const std::string state = scratch.file("state");
    rovat::test::ScopedEnv state_home("XDG_STATE_HOME", state.c_str());

    // Two builds of the same files in two places, the second one's files
    // dated otherwise, started later, in another time zone and umask. Not
    // a part of the outer make's job (its jobserver is not ours), and on a
    // few cores each, beside the other tests running at the same time.
    const std::string first = scratch.file("rovat"), second = scratch.file("elsewhere/deeper/rovat-copy");
    if (!copy_tracked_files(source, first) || !copy_tracked_files(source, second))
        GTEST_SKIP() << "the source is not a git checkout: no tracked files to package";
    ASSERT_EQ(run_program({"sh", "-c", "find \"$1\" -exec touch -h -d @1000000000 {} +", "sh", second}).status, 0);
    const std::string build = first + "-build", out = scratch.file("debs"), second_out = second + "-out";
    fs::create_directories(out);
    fs::create_directories(second_out);
    const std::string make = "env -u MAKEFLAGS -u MAKELEVEL make -s deb JOBS=4";
    const ProgramResult made =
        run_program({"sh", "-c",
                     "cd \"$1\" && " + make +
                         " DEB_BUILD=\"$1-build\" DEB_OUT=\"$2\" >\"$2/log\" 2>&1 & first=$!; sleep 2;"
                         " cd \"$3\" && umask 0002 && TZ=Pacific/Kiritimati " +
                         make +
                         " DEB_BUILD=\"$3-build\" DEB_OUT=\"$4\" >\"$4/log\" 2>&1 & second=$!;"
                         " wait $first && wait $second",
                     "sh", first, out, second, second_out});
    ASSERT_EQ(made.status, 0) << rovat::test::read_file(out + "/log") << rovat::test::read_file(second_out + "/log");

    // Named by the program's own version: debian/changelog must follow the project's.
    const std::string version = run_program({ROVAT_BINARY, "--version"}).output;
    ASSERT_EQ(version.rfind("rovat ", 0), 0u) << version;
    const std::string number = version.substr(6, version.find('\n') - 6);
    const std::string arch = run_program({"dpkg", "--print-architecture"}).output;
    const std::string deb_name = "rovat_" + number + "_" + arch.substr(0, arch.find('\n')) + ".deb";
    const std::string deb = out + "/" + deb_name;
    ASSERT_TRUE(fs::exists(deb)) << "no " << deb << " after\n" << rovat::test::read_file(out + "/log");
    EXPECT_TRUE(rovat::test::read_file(deb) == rovat::test::read_file(second_out + "/" + deb_name))
        << "two builds of the same files differ: compare them with diffoscope";

    // The source package holds the tracked files and nothing else.
    const ProgramResult tracked = run_program({"git", "-C", first, "ls-files"});
    const ProgramResult packed =
        run_program({"sh", "-c", "tar -tJf \"$1\" | sed -n 's|^[^/]*/||p' | grep -v '/$' | grep . | sort", "sh",
                     build + "/rovat_" + number + ".tar.xz"});
    ASSERT_EQ(packed.status, 0) << packed.output;
    // dpkg-source leaves out git's own files.
    std::vector<std::string> tracked_files;
    for (const std::string& file : lines(tracked.output))
        if (fs::path(file).filename().string().rfind(".git", 0) != 0) tracked_files.push_back(file);
    std::sort(tracked_files.begin(), tracked_files.end());
    EXPECT_EQ(lines(packed.output), tracked_files);
    EXPECT_EQ(packed.output.find("rovat.cfg"), std::string::npos);
    EXPECT_EQ(packed.output.find("notes.txt"), std::string::npos);

    // What the package holds: the programs, the manual pages, the documents.
    const std::string root = scratch.file("root");
    ASSERT_EQ(run_program({"dpkg-deb", "-x", deb, root}).status, 0);
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{
                         "usr/bin/rovat",
                         "usr/bin/rovat-render",
                         "usr/share/bash-completion/completions/rovat",
                         "usr/share/doc/rovat/README",
                         "usr/share/doc/rovat/changelog.gz",
                         "usr/share/doc/rovat/copyright",
                         "usr/share/doc/rovat/print-epson.png",
                         "usr/share/doc/rovat/print-laserjet.png",
                         "usr/share/man/man1/rovat-render.1.gz",
                         "usr/share/man/man1/rovat.1.gz",
                         "usr/share/zsh/vendor-completions/_rovat",
                     }));
    EXPECT_EQ(rovat::test::read_file(root + "/usr/share/doc/rovat/print-epson.png"),
              rovat::test::read_file(source.string() + "/docs/print-epson.png"));
    EXPECT_EQ(rovat::test::read_file(root + "/usr/share/bash-completion/completions/rovat"),
              rovat::test::read_file(source.string() + "/completion/rovat.bash"));
    EXPECT_EQ(rovat::test::read_file(root + "/usr/share/zsh/vendor-completions/_rovat"),
              rovat::test::read_file(source.string() + "/completion/_rovat"));

    // The users' README: the program, its keys, files, printing and command
    // line, and the print samples where it says they are.
    const std::string readme = rovat::test::read_file(root + "/usr/share/doc/rovat/README");
    for (const char* topic : {"Keys", "Files", "Printing", "Command line", "open-Old", "--export=csv", "ROVAT_PRINTER",
                              "rovat.cfg", "1681 bytes"})
        EXPECT_NE(readme.find(topic), std::string::npos) << topic;
    for (const char* developers : {"fuzz", "Source layout", "make test"})
        EXPECT_EQ(readme.find(developers), std::string::npos) << developers;
    int samples = 0;
    for (size_t at = readme.find("/usr/share/doc/rovat/"); at != std::string::npos;
         at = readme.find("/usr/share/doc/rovat/", at + 1), ++samples) {
        const std::string named = readme.substr(at, readme.find_first_of(" \n", at) - at);
        EXPECT_TRUE(fs::is_regular_file(root + named)) << named << " is named in the README but not installed";
    }
    EXPECT_EQ(samples, 2);

    // Licensed: the Expat licence, word for word as in LICENSE.
    const std::string copyright = rovat::test::read_file(root + "/usr/share/doc/rovat/copyright");
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("Copyright: 2026 The rovat developers"), std::string::npos) << copyright;
    const std::string licence = rovat::test::read_file(source.string() + "/LICENSE");
    const std::string licence_words = licence.substr(licence.find("Permission"));
    std::string copyright_words = copyright.substr(copyright.find(" Permission") + 1);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\n .\n", "\n\n"}, {"\n ", "\n"}})
        for (size_t at; (at = copyright_words.find(from)) != std::string::npos;)
            copyright_words.replace(at, from.size(), to);
    auto words = [](const std::string& text) {
        std::istringstream in(text);
        std::vector<std::string> found;
        for (std::string word; in >> word;) found.push_back(word);
        return found;
    };
    EXPECT_EQ(words(copyright_words), words(licence_words));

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

    // The autopkgtest, run on the unpacked root's programs.
    EXPECT_NE(rovat::test::read_file(source.string() + "/debian/tests/control").find("Tests: installed\n"),
              std::string::npos);
    const std::string adt = scratch.file("autopkgtest");
    fs::create_directories(adt);
    const ProgramResult autopkgtest =
        run_program({"env", "PATH=" + root + "/usr/bin:" + std::getenv("PATH"), "AUTOPKGTEST_TMP=" + adt,
                     source.string() + "/debian/tests/installed"});
    EXPECT_EQ(autopkgtest.status, 0) << autopkgtest.output;
    EXPECT_NE(autopkgtest.output.find("export and print: ok"), std::string::npos) << autopkgtest.output;

    // Silent even on the informational and pedantic tags, for the binary and
    // the source package (the .changes names both); lintian's own warning
    // about running as root is no tag.
    if (!have("lintian")) GTEST_SKIP() << "lintian is not installed (scripts/deps.sh test installs it)";
    const ProgramResult lint =
        run_program({"lintian", "--pedantic", "-I",
                     build + "/rovat_" + number + "_" + arch.substr(0, arch.find('\n')) + ".changes"});
    EXPECT_EQ(lint.status, 0) << lint.output;
    for (const std::string& line : lines(lint.output))
        EXPECT_EQ(line, "running with root privileges is not recommended!") << lint.output;
}

}  // namespace
