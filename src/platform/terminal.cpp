#include "platform/terminal.h"

#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/cp437.h"
#include "platform/files.h"
#include "platform/printer_port.h"
#include "platform/signals.h"
#include "platform/terminal_mouse.h"
#include "platform/terminal_setup.h"

namespace rovat {
namespace {

constexpr int default_escape_delay_ms = 50;
// Bytes dropped this soon after others are part of the same paste.
constexpr int dropped_bell_interval_ms = 1000;
constexpr int needed_columns = 80;
constexpr int needed_lines = 24;
// How long the last bytes may wait for a terminal that does not read.
constexpr int last_bytes_limit_ms = 200;
// xterm's Alt keys as ESC and the key, whatever its eightBitInput setting
// (other terminals ignore the mode).
constexpr char alt_sends_escape[] = "\033[?1036h";
constexpr char alt_sends_escape_off[] = "\033[?1036l";

// Signal handlers can reach only process-wide state.
termios saved_modes;
bool modes_saved = false;
char reset_string[160];
size_t reset_length = 0;
int crash_fd = STDOUT_FILENO;  // the terminal, non-blocking when it can be

// After a crash nothing can be trusted: put the terminal back with what
// was prepared at start-up and let the signal take its course.
void crash(int signal_number) {
    if (reset_length > 0) (void)!write(crash_fd, reset_string, reset_length);
    if (modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    raise(signal_number);
}

void install_crash_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = crash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigaction(s, &action, nullptr);
}

void append_reset(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (reset_length + 1 < sizeof reset_string) reset_string[reset_length++] = bytes[i];
}

void append_reset(const term::Capability& capability) { append_reset(capability.text, capability.length); }

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The program's own modes: raw (Ctrl-C, Ctrl-S, Ctrl-Z, Ctrl-\ arrive as
// characters), no echo (the program echoes what it wants itself), and
// Enter as CR.
termios program_modes_of(const termios& shell) {
    termios modes = shell;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

int escape_delay() {
    const char* setting = std::getenv("ESCDELAY");
    if (setting == nullptr || *setting == '\0') return default_escape_delay_ms;
    char* end = nullptr;
    const long value = std::strtol(setting, &end, 10);
    if (*end != '\0' || value < 0 || value > 60000) return default_escape_delay_ms;
    return static_cast<int>(value);
}

// The modes switched on with the first screen and again after a stop.
term::Capability enter_screen, keypad_on, bell_string;

}  // namespace

std::unique_ptr<TerminalPlatform> TerminalPlatform::open(bool mouse) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("rovat: standard input and output must be a terminal\n", stderr);
        return nullptr;
    }
    // The character set is all the program takes from the locale.
    std::setlocale(LC_CTYPE, "");
    const char* type = std::getenv("TERM");
    if (type == nullptr) type = "";
    // The shell's modes, which every end puts back, taken before they change.
    modes_saved = tcgetattr(STDIN_FILENO, &saved_modes) == 0;
    if (!os::signals::install()) {
        std::fputs("rovat: cannot set up the terminal\n", stderr);
        return nullptr;
    }
    if (type[0] == '\0' || !term::set_up_terminal(type, STDOUT_FILENO)) {
        os::write_standard_error("rovat: unknown terminal type '");
        os::write_standard_error_shown(type);
        os::write_standard_error("'; try TERM=xterm-256color\n");
        return nullptr;
    }
    // Without cursor addressing the form would be one run-on line.
    term::Capability cup;
    term::load_capability(cup, "cup");
    if (!cup.present()) {
        term::release_terminal();
        os::write_standard_error("rovat: terminal type '");
        os::write_standard_error_shown(type);
        os::write_standard_error("' cannot move the cursor; try TERM=xterm-256color\n");
        return nullptr;
    }
    term::Capability setaf, setab;
    term::load_capability(setaf, "setaf");
    term::load_capability(setab, "setab");
    // NO_COLOR (no-color.org): no colour is sent at all; the attributes then
    // show as on a display without colours, the highlight in reverse video.
    const char* no_color = std::getenv("NO_COLOR");
    const bool colour_allowed = no_color == nullptr || no_color[0] == '\0';
    const int colours =
        colour_allowed && setaf.present() && setab.present() && tigetnum("colors") > 0 ? tigetnum("colors") : 0;
    term::load_capability(enter_screen, "smcup");
    term::load_capability(keypad_on, "smkx");
    term::load_capability(bell_string, "bel");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return std::unique_ptr<TerminalPlatform>(new TerminalPlatform(colours, utf8, escape_delay(), mouse));
}

TerminalPlatform::TerminalPlatform(int colours, bool utf8, int escape_delay, bool mouse)
    : colours_(colours), utf8_(utf8), mouse_(mouse), decoder_(escape_delay, utf8 ? nullptr : byte_characters_) {
    // In a single-byte locale every byte is a whole character; one the
    // locale cannot name is a character of no use.
    for (int b = 0; b < 256; ++b) {
        const wint_t wide = btowc(b);
        byte_characters_[b] = wide == WEOF ? U'\uFFFD' : static_cast<char32_t>(wide);
    }
    term::add_terminal_sequences(decoder_);
    writer_.set_up(colours, utf8);
    out_.open(STDOUT_FILENO);
    crash_fd = out_.fd();
    program_modes_ = program_modes_of(saved_modes);
    // What every end sends: the normal attribute and character set, the
    // cursor shown, the modes of the first screen off, the normal screen.
    reset_length = 0;
    term::Capability normal_cursor, keypad_off, leave_screen, sgr0, rmacs;
    term::load_capability(rmacs, "rmacs");
    term::load_capability(sgr0, "sgr0");
    term::load_capability(normal_cursor, "cnorm");
    term::load_capability(keypad_off, "rmkx");
    term::load_capability(leave_screen, "rmcup");
    if (!utf8) append_reset(rmacs);
    append_reset(sgr0);
    append_reset(normal_cursor);
    append_reset(keypad_off);
    append_reset(alt_sends_escape_off, sizeof alt_sends_escape_off - 1);
    if (mouse) append_reset(term::mouse_off, sizeof term::mouse_off - 1);
    append_reset(leave_screen);
    take_terminal();
    install_crash_handlers();
    read_size();
    last_input_ms_ = now_ms();
}

TerminalPlatform::~TerminalPlatform() {
    restore();
    out_.close();
    term::release_terminal();
}

void TerminalPlatform::take_terminal() {
    if (modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &program_modes_);
    modes_sent_ = false;  // sent with the next screen, in the same write
    writer_.invalidate();
}

// Bounded: a terminal that has stopped reading loses what it has not read.
void TerminalPlatform::give_back_terminal() {
    if (modes_sent_) out_.send_last(reset_string, reset_length, last_bytes_limit_ms);
    modes_sent_ = false;
    if (modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

void TerminalPlatform::restore() {
    if (restored_) return;
    restored_ = true;
    give_back_terminal();
}

void TerminalPlatform::read_size() {
    winsize size{};
    int lines = 0, columns = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        lines = size.ws_row;
        columns = size.ws_col;
    } else {
        lines = tigetnum("lines") > 0 ? tigetnum("lines") : needed_lines;
        columns = tigetnum("cols") > 0 ? tigetnum("cols") : needed_columns;
    }
    if (lines != place_.lines || columns != place_.columns) writer_.invalidate();
    place_ = term::place_screen(lines, columns);
    place_.lines = lines;
    place_.columns = columns;
}

bool TerminalPlatform::too_small() const { return place_.columns < needed_columns || place_.lines < needed_lines; }

bool TerminalPlatform::input_waiting() const {
    if (input_next_ < input_end_) return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void TerminalPlatform::send() {
    if (out_.flush() == term::Output::Sent::cut) {
        // The terminal shows part of a screen at most.
        writer_.invalidate();
        check_signals();
    }
}

// Draws and sends the screen last presented, and the bell that goes with
// it, in one write.
void TerminalPlatform::show() {
    deferred_ = false;
    // With the first screen, in the same burst: the alternate screen, the
    // keypad mode, which makes the terminal send the key strings its
    // description names, and xterm's Alt keys as ESC and the key; and mouse
    // reports (decoded with the keys) in the SGR format, whatever the
    // terminal description says.
    if (!modes_sent_) {
        out_.add(enter_screen.text, enter_screen.length);
        out_.add(keypad_on.text, keypad_on.length);
        out_.add(alt_sends_escape, sizeof alt_sends_escape - 1);
        if (mouse_) out_.add(term::mouse_on, sizeof term::mouse_on - 1);
        modes_sent_ = true;
        writer_.invalidate();
    }
    if (too_small()) {
        draw_notice();
    } else {
        writer_.update(shown_, cursor_row_, cursor_col_, place_, out_);
    }
    if (bell_deferred_) {
        bell_deferred_ = false;
        if (bell_string.present()) {
            out_.add(bell_string.text, bell_string.length);
        } else {
            out_.add('\a');
        }
    }
    send();
}

void TerminalPlatform::draw_notice() {
    char needed[64];
    char actual[64];
    std::snprintf(needed, sizeof needed, "rovat needs a terminal of %d x %d or more;", needed_columns, needed_lines);
    std::snprintf(actual, sizeof actual, "this one is %d x %d", place_.columns, place_.lines);
    term::Capability clear;
    term::load_capability(clear, "clear");
    writer_.normal(out_);
    out_.add(clear.text, clear.length);
    writer_.invalidate();  // the screen is drawn afresh once the terminal is large enough
    const size_t width = static_cast<size_t>(place_.columns);
    const size_t length = std::strlen(needed) + 1 + std::strlen(actual);
    if (length <= width) {
        out_.add(needed);
        out_.add(' ');
        out_.add(actual);
        return;
    }
    // A terminal too narrow for one line would cut off its own size.
    out_.add(needed, std::strlen(needed) < width ? std::strlen(needed) : width);
    if (place_.lines < 2) return;
    term::Capability cup;
    term::load_capability(cup, "cup");
    out_.add(tiparm(cup.text, 1, 0));
    out_.add(actual, std::strlen(actual) < width ? std::strlen(actual) : width);
}

void TerminalPlatform::present(const VideoBuffer& video, int cursor_row, int cursor_col) {
    shown_ = video;
    cursor_row_ = cursor_row;
    cursor_col_ = cursor_col;
    // With keys already typed ahead this screen would be replaced at once:
    // it is drawn by the next present, or by read_input before it waits.
    if (input_waiting()) {
        deferred_ = true;
        return;
    }
    show();
}

Input TerminalPlatform::read_input() {
    Input input;
    read_until(-1, input);
    return input;
}

bool TerminalPlatform::read_input_within(int timeout_ms, Input& input) {
    return read_until(now_ms() + timeout_ms, input);
}

// deadline: a monotonic time in milliseconds, or -1 for none.
bool TerminalPlatform::read_until(int64_t deadline, Input& input) {
    deadline_ms_ = deadline;
    for (;;) {
        // Keys typed while the terminal is too small wait, in order, until
        // it is large enough for the screen they act on.
        if (too_small()) {
            check_signals();
            if (too_small()) wait_while_small();
            continue;
        }
        term::Decoded decoded{};
        while (decoder_.next(decoded)) {
            // Reports that come without having been asked for are no input.
            if (!decoded.is_mouse) {
                input = decoded.key;
                return true;
            }
            MouseEvent event{};
            term::MouseReport report = decoded.mouse;
            report.line -= place_.top;
            report.column -= place_.left;
            if (mouse_ && term::to_mouse_event(report, place_.first_row, now_ms(), event)) {
                input = event;
                return true;
            }
        }
        check_signals();
        if (input_next_ < input_end_) {
            decoder_.feed(input_[input_next_], input_next_ == 0 ? batch_elapsed_ms_ : 0);
            ++input_next_;
            continue;
        }
        if (deadline >= 0 && now_ms() >= deadline && !decoder_.escape_pending()) return false;
        wait_for_input();
    }
}

// Stopped from outside: the terminal goes back to the shell as at the end,
// and is taken again once the program is continued.
void TerminalPlatform::suspend() {
    give_back_terminal();
    os::signals::stop_now();
    os::signals::take_continued();
    resume();
}

// Continued, after a stop of its own or a SIGSTOP it could not see: the
// shell may have changed the modes and drawn on the terminal.
void TerminalPlatform::resume() {
    take_terminal();
    read_size();
    show();
}

void TerminalPlatform::check_signals() {
    const int ending = os::signals::ending();
    if (ending != 0) {
        // Interrupt and quit are asked for at the keyboard; whatever else
        // ends the program would lose what was typed.
        EndCause cause = EndCause::terminate;
        if (ending == SIGINT || ending == SIGQUIT) cause = EndCause::interrupt;
        if (ending == SIGHUP) cause = EndCause::hangup;
        end_program(128 + ending, cause);
    }
    if (os::signals::take_stop()) suspend();
    if (os::signals::take_continued()) resume();
    check_resize();
}

void TerminalPlatform::check_resize() {
    if (os::signals::take_resize()) {
        read_size();
        writer_.invalidate();
        show();
    }
}

// Only a signal (a resize) or a terminal gone ends the wait; the keys stay
// with the terminal.
void TerminalPlatform::wait_while_small() {
    if (deferred_ || bell_deferred_) show();
    pollfd waits[2] = {{STDIN_FILENO, 0, 0}, {os::signals::wake_fd(), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        end_program(128 + SIGHUP, EndCause::input_lost);
    }
    if (waits[1].revents != 0) os::signals::drain();
    if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) end_program(128 + SIGHUP, EndCause::input_lost);
}

// Waits, without a timeout unless an ESC waits for the rest of a sequence
// or the read has a deadline, for bytes or a signal.
void TerminalPlatform::wait_for_input() {
    const int64_t now = now_ms();
    if (batch_stamp_) {
        last_input_ms_ = now;  // what arrives next follows the batch's last byte
        batch_stamp_ = false;
    }
    int timeout = -1;
    if (decoder_.escape_pending()) {
        const int elapsed = static_cast<int>(now - last_input_ms_);
        if (elapsed >= decoder_.wait_limit()) {
            decoder_.idle(elapsed);
            return;
        }
        timeout = decoder_.wait_limit() - elapsed;
    }
    if (deadline_ms_ >= 0 && !decoder_.escape_pending()) {
        const int left = deadline_ms_ > now ? static_cast<int>(deadline_ms_ - now) : 0;
        if (timeout < 0 || left < timeout) timeout = left;
    }
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {os::signals::wake_fd(), POLLIN, 0}};
    int ready = poll(waits, 2, 0);
    if (ready == 0) {
        // Nothing more is waiting: the final screen, and one bell for bytes
        // that were no character (one for a paste that came in pieces).
        if (decoder_.take_dropped()) {
            if (now - last_dropped_ms_ >= dropped_bell_interval_ms) bell_deferred_ = true;
            last_dropped_ms_ = now;
        }
        if (deferred_ || bell_deferred_) show();
        ready = poll(waits, 2, timeout);
    }
    if (ready < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        end_program(128 + SIGHUP, EndCause::input_lost);
    }
    if (waits[1].revents != 0) os::signals::drain();
    if (waits[0].revents == 0) return;
    const ssize_t n = read(STDIN_FILENO, input_, sizeof input_);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input, or a terminal that has gone away (EIO).
    if (n <= 0) end_program(128 + SIGHUP, EndCause::input_lost);
    const int64_t read_at = now_ms();
    batch_elapsed_ms_ = static_cast<int>(read_at - last_input_ms_);
    last_input_ms_ = read_at;
    batch_stamp_ = true;
    input_next_ = 0;
    input_end_ = static_cast<int>(n);
}

void TerminalPlatform::end_program(int status, EndCause cause) {
    restore();
    throw ProgramEnd{status, cause};
}

void TerminalPlatform::bell() {
    // While keys wait, one bell goes with the screen they lead to; otherwise
    // with the screen it is about, if that is still to be sent.
    bell_deferred_ = true;
    if (input_waiting()) return;
    show();
}

PrintOutcome TerminalPlatform::print(int directory, PrintSource& stream, const char* job_title) {
    os::PortWait wait;
    wait.woken = [](void* self) { static_cast<TerminalPlatform*>(self)->check_resize(); };
    wait.context = this;
    const PrintOutcome outcome =
        os::send_to_printer_port(directory, std::getenv("ROVAT_PRINTER"), stream, job_title, wait);
    check_signals();  // one that arrived while the print waited ends the program now
    return outcome;
}

void TerminalPlatform::finish(const VideoBuffer& video, int cursor_row, int cursor_col) {
    // Written after the end's reset, on the normal screen, so it stays when
    // the shell prompt continues at the cursor; the reset and the farewell
    // go in one write, and then the shell's modes.
    const bool restoring = !restored_;
    restored_ = true;
    if (restoring && modes_sent_) out_.add(reset_string, reset_length);
    modes_sent_ = false;
    term::Capability clear, cup;
    term::load_capability(clear, "clear");
    term::load_capability(cup, "cup");
    out_.add(clear.text, clear.length);
    const int first = place_.first_row;
    for (int row = first; row < screen_rows; ++row) {
        const Cell* cells = &video.cells[row * screen_columns];
        int begin = 0, end = screen_columns;
        while (begin < end && cp437_glyph(cells[begin].character).unicode == U' ') ++begin;
        while (end > begin && cp437_glyph(cells[end - 1].character).unicode == U' ') --end;
        if (begin == end) continue;
        out_.add(tiparm(cup.text, row - first, begin));
        for (int col = begin; col < end; ++col) {
            const Glyph& glyph = cp437_glyph(cells[col].character);
            if (utf8_) {
                char bytes[3];
                out_.add(bytes, static_cast<size_t>(encode_utf8(glyph.unicode, bytes)));
            } else {
                out_.add(glyph.line_drawing ? term::ascii_line(glyph.fallback) : glyph.fallback);
            }
        }
    }
    const int line = cursor_row - first < 0 ? 0 : cursor_row - first;
    out_.add(tiparm(cup.text, line, cursor_col));
    out_.flush();
    if (restoring && modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

}  // namespace rovat
