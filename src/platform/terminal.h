// The terminal platform: standard input and output on a terminal whose
// description terminfo gives, the VideoBuffer drawn in the middle of it,
// keys read as the PC BIOS gives them. One per process (the terminal's modes
// and the signal handlers are process-wide).
#pragma once
#include <termios.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "core/video_buffer.h"
#include "platform/platform.h"
#include "platform/printer_port.h"
#include "platform/state_files.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_output.h"
#include "platform/terminal_screen.h"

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
    bool read_input_within(int timeout_ms, Input& input) override;
    void bell() override;
    bool monochrome() const override { return colours_ < 8; }
    PrintOutcome print(int directory, PrintSource& stream, const char* job_title) override;
    const char* recovery_directory() override {
        return os::state_directory_path(state_path_, sizeof state_path_) ? state_path_ : "";
    }
    void finish(const VideoBuffer& video, int cursor_row, int cursor_col) override;

private:
    TerminalPlatform(int colours, bool utf8, int escape_delay, bool mouse);
    bool too_small() const;
    void read_size();
    void draw_notice();
    bool input_waiting() const;
    void show();
    void send();
    void check_signals();
    void check_resize();
    [[noreturn]] void end_program(int status, EndCause cause);
    bool read_until(int64_t deadline, Input& input);
    void wait_for_input();
    void wait_while_small();
    void take_terminal();
    void give_back_terminal();
    void suspend();
    void resume();
    void restore();

    int colours_;
    bool utf8_;
    bool restored_ = false;
    bool modes_sent_ = false;  // the alternate screen, keypad, Alt-key and mouse modes are on
    bool mouse_;
    term::Output out_;
    term::ScreenWriter writer_;
    term::Placement place_{};
    termios program_modes_{};
    char32_t byte_characters_[256] = {};  // a single-byte locale's characters
    term::KeyDecoder decoder_;
    // Bytes read from the terminal and not yet decoded.
    uint8_t input_[4096];  // only [input_next_, input_end_) is read
    int input_next_ = 0;
    int input_end_ = 0;
    int batch_elapsed_ms_ = 0;  // from the last byte before this batch to its read
    bool batch_stamp_ = true;  // the time the last batch ran out is still to be taken
    VideoBuffer shown_{};
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    bool deferred_ = false;  // shown_ holds a screen not yet drawn and sent
    bool bell_deferred_ = false;
    int64_t last_input_ms_ = 0;
    int64_t deadline_ms_ = -1;
    char state_path_[PATH_MAX] = {};  // of the read in progress, -1 for none
    int64_t last_dropped_ms_ = -1000000;  // when bytes were last dropped
};

}  // namespace rovat
