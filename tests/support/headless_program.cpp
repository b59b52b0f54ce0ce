#include "support/headless_program.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <filesystem>
#include <unistd.h>

namespace rovat::test {

TempDir::TempDir() {
    char pattern[] = "/tmp/rovat-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedChdir::ScopedChdir(const std::string& path) {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) != nullptr) previous_ = buffer;
    if (::chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed: " + path);
}

ScopedChdir::~ScopedChdir() {
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::abort();
}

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
    // The box and line characters the screens and printout use.
    static const struct {
        const char* glyph;
        char code;
    } table[] = {
        {"═", '\xCD'}, {"║", '\xBA'}, {"╔", '\xC9'}, {"╗", '\xBB'}, {"╚", '\xC8'}, {"╝", '\xBC'},
        {"─", '\xC4'}, {"│", '\xB3'}, {"┌", '\xDA'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"┘", '\xD9'},
        {"├", '\xC3'}, {"┤", '\xB4'}, {"┬", '\xC2'}, {"┴", '\xC1'}, {"┼", '\xC5'}, {"╟", '\xC7'},
        {"╢", '\xB6'}, {"╤", '\xD1'}, {"╧", '\xCF'}, {"╠", '\xCC'}, {"╡", '\xB5'}, {"╞", '\xC6'},
        {"╪", '\xD8'}, {"╦", '\xCB'}, {"╨", '\xD0'}, {"╫", '\xD7'}, {"╬", '\xCE'}, {"╣", '\xB9'},
        {"╩", '\xCA'}, {"╥", '\xD2'}, {"╙", '\xD3'}, {"╘", '\xD4'}, {"╒", '\xD5'}, {"╓", '\xD6'},
        {"╕", '\xB8'}, {"╖", '\xB7'}, {"╛", '\xBE'}, {"╜", '\xBD'},
    };
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        bool found = false;
        for (const auto& entry : table) {
            std::string g = entry.glyph;
            if (utf8.compare(i, g.size(), g) == 0) {
                out += entry.code;
                i += g.size();
                found = true;
                break;
            }
        }
        if (!found) throw std::runtime_error("cp437: no code for a character in " + utf8);
    }
    return out;
}

int HeadlessProgram::run() {
    ScopedChdir in_dir(dir.path());
    status = run_program(program);
    return status;
}

std::string HeadlessProgram::text(int r, int c, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i) {
        int index = r * screen_columns + c + i;
        out += static_cast<char>(program.screen.video.cells[index].character);
    }
    return out;
}

std::string HeadlessProgram::row(int r) const { return text(r, 0, screen_columns); }

bool HeadlessProgram::attributes_are(int r, int c, int count, uint8_t attribute) const {
    for (int i = 0; i < count; ++i)
        if (program.screen.video.cells[r * screen_columns + c + i].attribute != attribute) return false;
    return true;
}

}  // namespace rovat::test
