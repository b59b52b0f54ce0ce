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
#include "platform/printer_port.h"
#include "platform/signals.h"
#include "platform/terminal_attributes.h"
#include "platform/terminal_mouse.h"

namespace rovat {
namespace {

constexpr int default_escape_delay_ms = 50;
// Bytes dropped this soon after others are part of the same paste.
constexpr int dropped_bell_interval_ms = 1000;
constexpr int needed_columns = 80;
constexpr int needed_lines = 24;
// xterm's Alt keys as ESC and the key, whatever its eightBitInput setting
// (other terminals ignore the mode).
constexpr char alt_sends_escape[] = "\033[?1036h";
constexpr char alt_sends_escape_off[] = "\033[?1036l";

// Signal handlers can reach only process-wide state.
termios saved_modes;
bool modes_saved = false;
char reset_string[128];
size_t reset_length = 0;

// After a crash nothing of curses can be trusted: put the terminal back with
// what was prepared at start-up and let the signal take its course.
void crash(int signal_number) {
    if (reset_length > 0) (void)!write(STDOUT_FILENO, reset_string, reset_length);
    if (modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    raise(signal_number);
}

void install_crash_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // Beyond a file size limit a write then fails with EFBIG and Save says
    // so, instead of the signal ending the program with the terminal raw.
    action.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &action, nullptr);
    action.sa_handler = crash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) sigaction(s, &action, nullptr);
}

// Appends a terminfo string without its padding ($<...>), which only a
// real-time tputs could honour.
bool capability_present(const char* text) { return text != nullptr && text != reinterpret_cast<const char*>(-1); }

void append_reset_bytes(const char* bytes) {
    for (const char* p = bytes; *p != '\0'; ++p)
        if (reset_length + 1 < sizeof reset_string) reset_string[reset_length++] = *p;
}

void append_reset(const char* capability) {
    const char* text = tigetstr(capability);
    if (!capability_present(text)) return;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        if (reset_length + 1 < sizeof reset_string) reset_string[reset_length++] = *p;
    }
}

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Output written after endwin goes straight to the terminal in one write.
struct OutputBuffer {
    char bytes[16384];
    size_t length = 0;
    void add(const char* text, size_t count) {
        if (length + count > sizeof bytes) count = sizeof bytes - length;
        std::memcpy(bytes + length, text, count);
        length += count;
    }
    void add(const char* text) {
        if (text != nullptr && text != reinterpret_cast<const char*>(-1)) add(text, std::strlen(text));
    }
    void add_utf8(char32_t c) {
        char out[3];
        add(out, static_cast<size_t>(encode_utf8(c, out)));
    }
    void flush() {
        size_t done = 0;
        while (done < length) {
            ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        length = 0;
    }
};

// A line-drawing letter as plain ASCII, for text written outside curses.
char ascii_line(char letter) {
    switch (letter) {
        case 'q': return '-';
        case 'x': return '|';
        case 'a':
        case '0': return '#';
        default: return '+';
    }
}

// Row 0 is never written by the program, so a 24-line terminal shows rows 1 to 24.
int first_shown_row() { return LINES >= screen_rows ? 0 : 1; }

}  // namespace

std::unique_ptr<TerminalPlatform> TerminalPlatform::open(bool mouse) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("rovat: standard input and output must be a terminal\n", stderr);
        return nullptr;
    }
    std::setlocale(LC_ALL, "");
    const char* type = std::getenv("TERM");
    if (type == nullptr) type = "";
    // The shell's modes, which a crash puts back, taken before curses changes them.
    modes_saved = tcgetattr(STDIN_FILENO, &saved_modes) == 0;
    // Ours before newterm, so that curses leaves resizes and signals to them.
    if (!os::signals::install()) {
        std::fputs("rovat: cannot set up the terminal\n", stderr);
        return nullptr;
    }
    // newterm, unlike initscr, returns to us on an unknown type instead of exiting.
    SCREEN* terminal = type[0] == '\0' ? nullptr : newterm(type, stdout, stdin);
    if (terminal == nullptr) {
        std::fprintf(stderr, "rovat: unknown terminal type '%s'; try TERM=xterm-256color\n", type);
        return nullptr;
    }
    // Without cursor addressing the form would be one run-on line. Nothing
    // has been written yet; only the modes newterm set are to be put back.
    if (!capability_present(tigetstr("cup"))) {
        delscreen(terminal);
        if (modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
        std::fprintf(stderr, "rovat: terminal type '%s' cannot move the cursor; try TERM=xterm-256color\n", type);
        return nullptr;
    }
    raw();  // Ctrl-C, Ctrl-S, Ctrl-Z, Ctrl-\ arrive as characters
    noecho();  // the program echoes what it wants itself
    nonl();  // Enter arrives as CR, and CR is not sent as CR LF
    // Keys are read and decoded here, not by curses: meta mode stays off,
    // so xterm's Alt keys arrive as ESC and the key.
    // curses' own look at the keys waiting would flush and poll many times
    // per refresh; the deferred present already leaves out screens that
    // keys typed ahead replace.
    typeahead(-1);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(default_escape_delay_ms);
    int colours = 0;
    if (has_colors() && start_color() == OK) {
        colours = COLORS;
        // Pair 0 starts as light grey on black; present() moves it to the
        // screen's most common colours (see rebase_pair_zero).
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
    reset_length = 0;
    append_reset("rmcup");
    append_reset("sgr0");
    append_reset("cnorm");
    append_reset("rmkx");
    append_reset_bytes(alt_sends_escape_off);
    if (mouse) append_reset_bytes(term::mouse_off);
    install_crash_handlers();
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return std::unique_ptr<TerminalPlatform>(new TerminalPlatform(terminal, colours, utf8, get_escdelay(), mouse));
}

TerminalPlatform::TerminalPlatform(struct screen* terminal, int colours, bool utf8, int escape_delay, bool mouse)
    : terminal_(terminal),
      colours_(colours),
      utf8_(utf8),
      mouse_(mouse),
      decoder_(escape_delay, utf8 ? nullptr : byte_characters_) {
    // In a single-byte locale every byte is a whole character; one the
    // locale cannot name is a character of no use.
    for (int b = 0; b < 256; ++b) {
        const wint_t wide = btowc(b);
        byte_characters_[b] = wide == WEOF ? U'\uFFFD' : static_cast<char32_t>(wide);
    }
    term::add_terminal_sequences(decoder_);
    last_input_ms_ = now_ms();
}

TerminalPlatform::~TerminalPlatform() {
    restore();
    delscreen(terminal_);
}

// A terminal that has gone away fails the writes at once: nothing waits.
void TerminalPlatform::restore() {
    if (restored_) return;
    restored_ = true;
    endwin();
    (void)!write(STDOUT_FILENO, alt_sends_escape_off, sizeof alt_sends_escape_off - 1);
    if (mouse_) (void)!write(STDOUT_FILENO, term::mouse_off, sizeof term::mouse_off - 1);
}

bool TerminalPlatform::too_small() const { return COLS < needed_columns || LINES < needed_lines; }

short TerminalPlatform::colour_pair(int foreground, int background) {
    if (foreground == base_foreground_ && background == base_background_) return 0;
    short& pair = pairs_[foreground][background];
    if (pair != 0) return pair;
    if (next_pair_ < COLOR_PAIRS &&
        init_pair(next_pair_, static_cast<short>(foreground), static_cast<short>(background)) == OK) {
        pair = next_pair_++;
        return pair;
    }
    // Out of pairs: the same colours without the bright foreground, if any.
    return pairs_[foreground & 7][background];
}

// curses puts the terminal back to pair 0 after every update, so a cell in
// pair 0's colours costs no colour change before it and no reset after it.
// Pair 0 follows the colours most cells have: the form's background, which
// is also what the field editor writes typed characters in, in whichever
// colour scheme is configured. It moves only when another attribute
// overtakes it (a scheme change), which repaints those cells once.
void TerminalPlatform::rebase_pair_zero() {
    if (colours_ < 8) return;
    int counts[256] = {};
    for (int i = first_shown_row() * screen_columns; i < screen_cells; ++i) ++counts[shown_.cells[i].attribute];
    int most = 0;
    for (int a = 1; a < 256; ++a)
        if (counts[a] > counts[most]) most = a;
    const term::CellStyle style = term::map_attribute(static_cast<uint8_t>(most), colours_);
    if (style.foreground == base_foreground_ && style.background == base_background_) return;
    if (assume_default_colors(style.foreground, style.background) != OK) return;
    base_foreground_ = style.foreground;
    base_background_ = style.background;
    for (Look& l : looks_) l.ready = false;
}

bool TerminalPlatform::input_waiting() const {
    if (input_next_ < input_end_) return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

// Draws and sends the screen last presented, and the bell that goes with it.
void TerminalPlatform::show() {
    deferred_ = false;
    // With the first screen, in the same burst: the keypad mode, which makes
    // the terminal send the key strings its description names, and xterm's
    // Alt keys as ESC and the key; and mouse reports (decoded with the keys)
    // in the SGR format, whatever the terminal description says.
    if (!keys_set_up_) {
        keypad(stdscr, TRUE);
        (void)!write(STDOUT_FILENO, alt_sends_escape, sizeof alt_sends_escape - 1);
        if (mouse_) (void)!write(STDOUT_FILENO, term::mouse_on, sizeof term::mouse_on - 1);
        keys_set_up_ = true;
    }
    if (too_small()) {
        draw_notice();
    } else {
        rebase_pair_zero();
        draw_buffer();
        // curses compares with what the terminal shows and sends only the changes.
        wrefresh(stdscr);
    }
    if (bell_deferred_) {
        bell_deferred_ = false;
        beep();
    }
}

const TerminalPlatform::Look& TerminalPlatform::look(uint8_t attribute) {
    Look& l = looks_[attribute];
    if (l.ready) return l;
    const term::CellStyle style = term::map_attribute(attribute, colours_);
    attr_t bits = A_NORMAL;
    if (style.bold) bits |= A_BOLD;
    if (style.underline) bits |= A_UNDERLINE;
    if (style.reverse) bits |= A_REVERSE;
    l.pair = style.foreground < 0 ? short{0} : colour_pair(style.foreground, style.background);
    l.attributes = static_cast<unsigned>(bits);
    l.blank = style.blank;
    l.ready = true;
    return l;
}

void TerminalPlatform::draw_buffer() {
    const int first = first_shown_row();
    cchar_t line[screen_columns];
    for (int row = first; row < screen_rows; ++row) {
        for (int col = 0; col < screen_columns; ++col) {
            const Cell& cell = shown_.cells[row * screen_columns + col];
            const Look& l = look(cell.attribute);
            const Glyph& glyph = cp437_glyph(cell.character);
            wchar_t text[2] = {L' ', L'\0'};
            attr_t bits = l.attributes;
            if (l.blank) {
            } else if (utf8_) {
                // Unicode glyphs even for the box characters: the alternate
                // character set would cost a charset switch per run.
                text[0] = static_cast<wchar_t>(glyph.unicode);
            } else if (glyph.line_drawing) {
                const chtype acs = NCURSES_ACS(glyph.fallback);
                text[0] = static_cast<wchar_t>(acs & A_CHARTEXT);
                bits |= acs & A_ALTCHARSET;
            } else {
                text[0] = static_cast<wchar_t>(glyph.fallback);
            }
            setcchar(&line[col], text, bits, l.pair, nullptr);
        }
        // A row at a time, which neither wraps nor scrolls at the bottom-right cell.
        mvwadd_wchnstr(stdscr, row - first, 0, line, screen_columns);
    }
    wmove(stdscr, cursor_row_ - first < 0 ? 0 : cursor_row_ - first, cursor_col_);
}

void TerminalPlatform::draw_notice() {
    char needed[64];
    char actual[64];
    std::snprintf(needed, sizeof needed, "rovat needs a terminal of %d x %d or more;", needed_columns, needed_lines);
    std::snprintf(actual, sizeof actual, "this one is %d x %d", COLS, LINES);
    werase(stdscr);
    const int length = static_cast<int>(std::strlen(needed) + 1 + std::strlen(actual));
    if (length <= COLS) {
        mvwprintw(stdscr, 0, 0, "%s %s", needed, actual);
    } else {
        // A terminal too narrow for one line would cut off its own size.
        mvwaddnstr(stdscr, 0, 0, needed, COLS);
        if (LINES > 1) mvwaddnstr(stdscr, 1, 0, actual, COLS);
    }
    wrefresh(stdscr);
}

void TerminalPlatform::redraw() {
    if (!too_small()) wclear(stdscr);  // the next refresh repaints every cell
    show();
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
    for (;;) {
        term::Decoded decoded{};
        while (decoder_.next(decoded)) {
            // Keys pressed while the terminal is too small are not acted on,
            // nor reports that come without having been asked for.
            if (too_small()) continue;
            if (!decoded.is_mouse) return decoded.key;
            MouseEvent event{};
            if (mouse_ && term::to_mouse_event(decoded.mouse, first_shown_row(), now_ms(), event)) return event;
        }
        check_signals();
        if (input_next_ < input_end_) {
            decoder_.feed(input_[input_next_], input_next_ == 0 ? batch_elapsed_ms_ : 0);
            ++input_next_;
            continue;
        }
        wait_for_input();
    }
}

void TerminalPlatform::check_signals() {
    const int ending = os::signals::ending();
    if (ending != 0) {
        EndCause cause = EndCause::interrupt;
        if (ending == SIGHUP) cause = EndCause::hangup;
        if (ending == SIGTERM) cause = EndCause::terminate;
        end_program(128 + ending, cause);
    }
    check_resize();
}

void TerminalPlatform::check_resize() {
    if (os::signals::take_resize()) {
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            resizeterm(size.ws_row, size.ws_col);
        redraw();
    }
}

// Waits, without a timeout unless an ESC waits for the rest of a sequence,
// for bytes or a signal.
void TerminalPlatform::wait_for_input() {
    const int64_t now = now_ms();
    if (batch_stamp_) {
        last_input_ms_ = now;  // what arrives next follows the batch's last byte
        batch_stamp_ = false;
    }
    int timeout = -1;
    if (decoder_.escape_pending()) {
        const int elapsed = static_cast<int>(now - last_input_ms_);
        if (elapsed >= decoder_.delay()) {
            decoder_.idle(elapsed);
            return;
        }
        timeout = decoder_.delay() - elapsed;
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
    // While keys wait, one bell goes with the screen they lead to.
    if (input_waiting()) {
        bell_deferred_ = true;
        return;
    }
    if (deferred_) show();  // the bell goes with the screen it is about
    beep();
}

PrintOutcome TerminalPlatform::print(PrintSource& stream, const char* job_title) {
    os::PortWait wait;
    wait.woken = [](void* self) { static_cast<TerminalPlatform*>(self)->check_resize(); };
    wait.context = this;
    const PrintOutcome outcome = os::send_to_printer_port(std::getenv("ROVAT_PRINTER"), stream, job_title, wait);
    check_signals();  // one that arrived while the print waited ends the program now
    return outcome;
}

void TerminalPlatform::finish(const VideoBuffer& video, int cursor_row, int cursor_col) {
    restore();
    // Written after endwin, on the normal screen, so it stays when the shell
    // prompt continues at the cursor.
    OutputBuffer out;
    out.add(tigetstr("clear"));
    const int first = first_shown_row();
    for (int row = first; row < screen_rows; ++row) {
        const Cell* cells = &video.cells[row * screen_columns];
        int begin = 0, end = screen_columns;
        while (begin < end && cp437_glyph(cells[begin].character).unicode == U' ') ++begin;
        while (end > begin && cp437_glyph(cells[end - 1].character).unicode == U' ') --end;
        if (begin == end) continue;
        out.add(tiparm(tigetstr("cup"), row - first, begin));
        for (int col = begin; col < end; ++col) {
            const Glyph& glyph = cp437_glyph(cells[col].character);
            if (utf8_) {
                out.add_utf8(glyph.unicode);
            } else {
                const char plain = glyph.line_drawing ? ascii_line(glyph.fallback) : glyph.fallback;
                out.add(&plain, 1);
            }
        }
    }
    const int line = cursor_row - first < 0 ? 0 : cursor_row - first;
    out.add(tiparm(tigetstr("cup"), line, cursor_col));
    out.flush();
}

}  // namespace rovat
