// The terminal platform: ncursesw on standard input and output, the
// VideoBuffer drawn at the top left, keys read as the PC BIOS gives them.
// One per process (curses and the signal handlers are process-wide).
#pragma once
#include <cstdint>
#include <cwchar>
#include <memory>

#include "core/video_buffer.h"
#include "platform/platform.h"
#include "platform/terminal_keys.h"

struct screen;   // curses' SCREEN
struct _win_st;  // curses' WINDOW

namespace rovat {

class TerminalPlatform final : public Platform {
public:
    // Takes over the terminal; on failure writes a one-line error to
    // standard error, leaves the terminal as it was and returns nullptr
    // (exit status 2).
    static std::unique_ptr<TerminalPlatform> open();
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    void present(const VideoBuffer& video, int cursor_row, int cursor_col) override;
    Input read_input() override;
    void bell() override;
    bool monochrome() const override { return colours_ < 8; }
    bool print(const uint8_t* bytes, size_t count, const char* job_title) override;
    void finish(const VideoBuffer& video, int cursor_row, int cursor_col) override;

private:
    struct Look {
        bool ready;
        bool blank;
        short pair;
        unsigned attributes;  // curses attr_t bits
    };

    TerminalPlatform(struct screen* terminal, struct _win_st* keys, int colours, bool utf8, int escape_delay);
    bool too_small() const;
    void redraw();
    void draw_buffer();
    void draw_notice();
    const Look& look(uint8_t attribute);
    short colour_pair(int foreground, int background);
    void rebase_pair_zero();
    bool input_waiting() const;
    void show();
    [[noreturn]] void end_program(int signal_number);
    int read_input(wint_t& input);
    void wait_for_input();
    void restore();

    struct screen* terminal_;
    struct _win_st* keys_;  // the window keys are read through; never written
    int colours_;
    bool utf8_;
    bool restored_ = false;
    term::KeyDecoder decoder_;
    VideoBuffer shown_{};
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    Look looks_[256] = {};
    short pairs_[16][8] = {};
    short next_pair_ = 1;
    int base_foreground_ = 7;  // pair 0's colours (curses numbers)
    int base_background_ = 0;
    bool deferred_ = false;    // stdscr holds a screen not yet sent
    int64_t last_input_ms_ = 0;
    int empty_reads_ = 0;
};

}  // namespace rovat
