/*
 * Stands in for screen, keyboard and printer: reads take the script's entries in order through
 * next_key, while presented screens and printed bytes are kept for the test to inspect.
 */
#include "support/headless_platform.h"

#include "platform/printer_port.h"

namespace rovat {

void HeadlessPlatform::present(const VideoBuffer& video, int cursor_row, int cursor_col) {
    ++presents;
    last_presented = video;
    last_cursor_row = cursor_row;
    last_cursor_col = cursor_col;
}

Input HeadlessPlatform::read_input() {
    // The hook runs before the end check, so it sees the final screen too, and entries it adds to
    // the script are still read.
    if (before_key) before_key(next_key);
    if (next_key >= script.size()) throw ProgramEnd{script_end_status, script_end_cause};
    return script[next_key++];
}

bool HeadlessPlatform::read_input_within(int timeout_ms, Input& input) {
    ++timed_reads;
    const auto idle = idle_before.find(next_key);
    // Each timeout uses up part of the idle time: with 500 ms idle and a 200 ms timeout, two reads
    // give up, leaving 100, and the third returns the input.
    if (idle != idle_before.end() && idle->second >= timeout_ms) {
        idle->second -= timeout_ms;
        ++timeouts;
        return false;
    }
    input = read_input();
    return true;
}

PrintOutcome HeadlessPlatform::print(int directory, PrintSource& stream, const char* job_title) {
    ++print_jobs;
    printed.clear();
    const uint8_t* piece = nullptr;
    // Captured before the outcome is chosen, so printed holds the job even when the printer fails.
    for (size_t count = stream.next(piece); count != 0; count = stream.next(piece))
        printed.insert(printed.end(), piece, piece + count);
    printed_title = job_title != nullptr ? job_title : "";
    PrintOutcome outcome;
    if (printer_fails) return outcome;
    if (printer_setting == nullptr) {
        outcome.printed = true;
        return outcome;
    }
    // The source is used up by now, so the port gets the captured bytes.
    WholeStream whole(printed.data(), printed.size());
    return os::send_to_printer_port(directory, printer_setting, whole, job_title);
}

void HeadlessPlatform::finish(const VideoBuffer& video, int cursor_row, int cursor_col) {
    finished = true;
    final_screen = video;
    final_cursor_row = cursor_row;
    final_cursor_col = cursor_col;
}

HeadlessPlatform& HeadlessPlatform::key(uint8_t character, uint8_t scan_code) {
    script.push_back(Key{character, scan_code});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::mouse(MouseAction action, int row, int column) {
    script.push_back(MouseEvent{action, static_cast<uint8_t>(row), static_cast<uint8_t>(column), clock_ms});
    return *this;
}

HeadlessPlatform& HeadlessPlatform::text(const std::string& characters) {
    for (unsigned char c : characters) script.push_back(Key{c, 0});
    return *this;
}

}  // namespace rovat
