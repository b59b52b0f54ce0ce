/*
 * Provides what a whole-program run needs around it: a temporary directory, a scoped current
 * directory and HOME, file access and code page conversion. HeadlessProgram::run enters its
 * directory, runs the program and returns to the previous directory when it leaves.
 */
#include "support/headless_program.h"

#include "core/cp437.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace rovat::test {

TempDir::TempDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/rovat-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

ScopedChdir::ScopedChdir(const std::string& path) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) != nullptr) previous_ = buffer;
    if (::chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed: " + path);
}

ScopedChdir::~ScopedChdir() {
    // A destructor can't report failure by throwing, and going on would leave later code in the
    // wrong directory.
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::abort();
}

ScopedHome::ScopedHome(const std::string& home) {
    // had_ tells an unset HOME from an empty one, so the destructor restores either.
    if (const char* old = std::getenv("HOME")) old_ = old, had_ = true;
    ::setenv("HOME", home.c_str(), 1);
}

ScopedHome::~ScopedHome() { had_ ? ::setenv("HOME", old_.c_str(), 1) : ::unsetenv("HOME"); }

// A file that can't be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

std::string cp437(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length; each following byte adds six bits. E2 95 90
        // becomes 0x2000 + 0x540 + 0x10 = 0x2550.
        const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        const int code = cp437_from_unicode(c);
        if (code < 0) throw std::runtime_error("cp437: no code for a character in " + utf8);
        out += static_cast<char>(code);
        i += static_cast<size_t>(length);
    }
    return out;
}

int HeadlessProgram::run() {
    ScopedChdir in_dir(dir.path());
    status = run_program(program);
    return status;
}

std::string HeadlessProgram::row(int r) const { return text(r, 0, screen_columns); }

}  // namespace rovat::test
