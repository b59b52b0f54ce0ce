// Runs the whole program headless in a temporary start-up directory and
// reads what it shows: rows as code page 437 bytes, cells, attributes.
#pragma once
#include <string>

#include "app/program.h"
#include "session/session.h"
#include "support/headless_platform.h"
#include "support/screen_picture.h"

namespace rovat::test {

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Makes a directory current for its lifetime.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& path);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string previous_;
};

// Sets $HOME for its lifetime.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home);
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::string old_;
    bool had_ = false;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// Names parameterised cases by their name member.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};
inline constexpr CaseName case_name{};

// A day window by its letter, l, m or r; any other letter is a value no
// window has.
constexpr DayWindow day_window_of(char letter) {
    switch (letter) {
        case 'l': return DayWindow::left;
        case 'm': return DayWindow::middle;
        case 'r': return DayWindow::right;
        default: return static_cast<DayWindow>(0xFF);
    }
}

// UTF-8 text (box characters, ASCII) as code page 437 bytes, for comparing rows.
std::string cp437(const std::string& utf8);

struct HeadlessProgram {
    HeadlessPlatform platform;
    Program program{platform, platform};
    TempDir dir;
    int status = -1;

    // Runs from start-up until the script runs out (or the program ends),
    // with the temporary directory as the start-up directory.
    int run();

    // Characters of a row (80 bytes) or a run of cells, as code page 437.
    std::string row(int r) const;
    std::string text(int r, int c, int count) const { return cells_text(program.screen.video(), r, c, count); }
    uint8_t attribute(int r, int c) const { return program.screen.cell(r, c).attribute; }
    // True when every cell of the run has the attribute.
    bool attributes_are(int r, int c, int count, uint8_t attribute) const {
        return cells_have(program.screen.video(), r, c, count, attribute);
    }
    // The screen now, for screen_shows.
    Frame frame() const { return frame_of(program.screen); }
};

}  // namespace rovat::test
