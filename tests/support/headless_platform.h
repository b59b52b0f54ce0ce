// The test platform: scripted keys and mouse events, a bell counter, the
// printer stream captured (it is also the printer port); the VideoBuffer is the program's own. When the
// script runs out, read_input ends the run (ProgramEnd with script_end_status
// and script_end_cause).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/printer_port.h"

namespace rovat {

class HeadlessPlatform : public Platform, public PrinterPort {
public:
    static constexpr int script_end_status = 250;

    void present(const VideoBuffer& video, int cursor_row, int cursor_col) override;
    Input read_input() override;
    // Gives up (false) when the script says the user is idle for at least
    // timeout_ms before the next input.
    bool read_input_within(int timeout_ms, Input& input) override;
    void bell() override { ++bells; }
    bool monochrome() const override { return mono; }
    PrintOutcome print(int directory, PrintSource& stream, const char* job_title) override;
    void finish(const VideoBuffer& video, int cursor_row, int cursor_col) override;
    const char* recovery_directory() override { return recovery_dir.empty() ? nullptr : recovery_dir.c_str(); }

    // Script helpers.
    HeadlessPlatform& key(uint8_t character, uint8_t scan_code = 0);
    HeadlessPlatform& extended(uint8_t scan_code) { return key(0, scan_code); }
    HeadlessPlatform& text(const std::string& characters);  // printable characters, one key each
    HeadlessPlatform& enter() { return key(key_char::enter, scan::enter); }
    HeadlessPlatform& escape() { return key(key_char::escape, scan::escape); }
    HeadlessPlatform& tab() { return key(key_char::tab, scan::tab); }
    // Mouse events at a cell, stamped with the script's clock, which moves
    // only by pause: a test says how far apart two clicks are.
    HeadlessPlatform& mouse(MouseAction action, int row, int column);
    HeadlessPlatform& click(int row, int column) {
        return mouse(MouseAction::press, row, column).mouse(MouseAction::release, row, column);
    }
    HeadlessPlatform& pause(int milliseconds) {
        clock_ms += milliseconds;
        return *this;
    }

    // No input for milliseconds before the next scripted one: a read with a
    // shorter timeout gives up (the clock moves on) instead of reading it.
    HeadlessPlatform& idle(int milliseconds) {
        idle_before[script.size()] += milliseconds;
        return pause(milliseconds);
    }

    std::vector<Input> script;
    std::map<size_t, int> idle_before;  // by the index of the input that follows
    int timed_reads = 0;  // reads that would give up after a while
    int timeouts = 0;  // of those, the ones that gave up
    int64_t clock_ms = 1000;
    size_t next_key = 0;
    // Runs before each key is handed out, with the number of keys read so far
    // (tests look at the screen between keys).
    std::function<void(size_t)> before_key;
    // How the run ends when the script runs out (a test stands in a hang-up or termination for it).
    EndCause script_end_cause = EndCause::script_ended;

    int bells = 0;
    int presents = 0;
    bool mono = false;
    // Printer: the stream is always captured; with a port setting it also
    // goes through the real printer port and its result is returned.
    std::vector<uint8_t> printed;
    std::string printed_title;  // the job title, empty for none
    int print_jobs = 0;
    const char* printer_setting = nullptr;
    bool printer_fails = false;

    // Where the run keeps its recovery file; empty: it keeps none.
    std::string recovery_dir;

    bool finished = false;
    VideoBuffer final_screen{};
    int final_cursor_row = -1, final_cursor_col = -1;
    VideoBuffer last_presented{};
    int last_cursor_row = -1, last_cursor_col = -1;
};

}  // namespace rovat
