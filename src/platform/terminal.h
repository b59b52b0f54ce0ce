// The terminal platform: ncursesw on standard input and output, the
// VideoBuffer drawn at the top left, keys read as the PC BIOS gives them.
// One per process (curses and the signal handlers are process-wide).
#pragma once
#include <cstdint>
#include <memory>

#include "core/video_buffer.h"
#include "platform/platform.h"
#include "platform/printer_port.h"
#include "platform/terminal_keys.h"

struct screen;  // curses' SCREEN

namespace rovat {

// Its printer port is ROVAT_PRINTER's: the screen is repainted when the
// terminal is resized during a print, and a signal that ends the program
// during one ends it as soon as the port has given the job up.
class TerminalPlatform final : public Platform, public PrinterPort {
public:
    // Takes over the terminal; on failure writes a one-line error to
    // standard error, leaves the terminal as it was and returns nullptr
    // (exit status 2). With mouse, the terminal reports the mouse until the
    // program ends.
    static std::unique_ptr<TerminalPlatform> open(bool mouse = true);
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    void present(const VideoBuffer& video, int cursor_row, int cursor_col) override;
    Input read_input() override;
    void bell() override;
    bool monochrome() const override { return colours_ < 8; }
    PrintOutcome print(PrintSource& stream, const char* job_title) override;
    void finish(const VideoBuffer& video, int cursor_row, int cursor_col) override;

private:
    struct Look {
        bool ready;
        bool blank;
        short pair;
        unsigned attributes;  // curses attr_t bits
    };

    TerminalPlatform(struct screen* terminal, int colours, bool utf8, int escape_delay, bool mouse);
    bool too_small() const;
    void redraw();
    void draw_buffer();
    void draw_notice();
    const Look& look(uint8_t attribute);
    short colour_pair(int foreground, int background);
    void rebase_pair_zero();
    bool input_waiting() const;
    void show();
    void check_signals();
    void check_resize();
    [[noreturn]] void end_program(int status, EndCause cause);
    void wait_for_input();
    void restore();

    struct screen* terminal_;
    int colours_;
    bool utf8_;
    bool restored_ = false;
    bool keys_set_up_ = false;  // keypad mode on, xterm asked for Escape-prefixed Alt keys
    bool mouse_;
    char32_t byte_characters_[256] = {};  // a single-byte locale's characters
    term::KeyDecoder decoder_;
    // Bytes read from the terminal and not yet decoded.
    uint8_t input_[4096] = {};
    int input_next_ = 0;
    int input_end_ = 0;
    int batch_elapsed_ms_ = 0;  // from the last byte before this batch to its read
    bool batch_stamp_ = true;  // the time the last batch ran out is still to be taken
    VideoBuffer shown_{};
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    Look looks_[256] = {};
    short pairs_[16][8] = {};
    short next_pair_ = 1;
    int base_foreground_ = 7;  // pair 0's colours (curses numbers)
    int base_background_ = 0;
    bool deferred_ = false;  // shown_ holds a screen not yet drawn and sent
    bool bell_deferred_ = false;
    int64_t last_input_ms_ = 0;
    int64_t last_dropped_ms_ = -1000000;  // when bytes were last dropped
};

}  // namespace rovat
