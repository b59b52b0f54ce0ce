/*
 * Runs a program in a tmux server of its own and reads back what it draws. start opens the pane
 * and must come before sending, resizing or waiting; it also sets the size by which captures are
 * read. Each tmux command goes through run_captured, which forks, collects the output and gives
 * the exit status. parse_capture turns a capture with its escape sequences into a TermScreen, and
 * the waiting functions poll such screens until a condition or picture holds. The destructor stops
 * the server and then removes the state directory.
 */
#include "support/tmux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace rovat::test {
namespace {

// TermScreen::cell returns a reference to this for a position outside the screen, so it has to
// live as long as the program.
const TermCell blank_cell{};

// Between single quotes the shell changes nothing, but a quote ends them. Each quote in the word
// therefore closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
// An empty word becomes '' and so remains an argument.
std::string shell_quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The steady clock is used so that a change of the system time neither stretches nor cuts a wait.
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One SGR sequence's parameters applied to the current pen.
void apply_sgr(const std::vector<int>& params, TermCell& pen) {
    for (size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        // A reset drops colours and flags but leaves the pen's text alone.
        if (p == 0) {
            const std::string text = pen.text;
            pen = TermCell{};
            pen.text = text;
        } else if (p == 1) {
            pen.bold = true;
        } else if (p == 22) {
            pen.bold = false;
        } else if (p == 4) {
            pen.underline = true;
        } else if (p == 24) {
            pen.underline = false;
        } else if (p == 7) {
            pen.inverse = true;
        } else if (p == 27) {
            pen.inverse = false;
        } else if (p >= 30 && p <= 37) {
            // Colours count from 0 to 15: codes 30 to 37 give 0 to 7 and the bright codes 90 to 97
            // give 8 to 15, so 94 becomes 12. The default colour is -1.
            pen.foreground = p - 30;
        } else if (p >= 90 && p <= 97) {
            pen.foreground = p - 90 + 8;
        } else if (p == 39) {
            pen.foreground = -1;
        } else if (p >= 40 && p <= 47) {
            pen.background = p - 40;
        } else if (p >= 100 && p <= 107) {
            pen.background = p - 100 + 8;
        } else if (p == 49) {
            pen.background = -1;
        } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
            // An indexed colour takes two more parameters and a direct one four. They must be
            // skipped here, or the loop would read them as codes of their own: the 1 in 38;5;1
            // would switch on bold.
            int colour = -1;
            if (params[i + 1] == 5 && i + 2 < params.size()) {
                colour = params[i + 2];
                i += 2;
            } else if (params[i + 1] == 2 && i + 4 < params.size()) {
                colour = 256;  // a direct colour is none of the sixteen
                i += 4;
            }
            (p == 38 ? pen.foreground : pen.background) = colour;
        }
    }
}

// What a terminal draws for a character of the VT100 line-drawing set.
const char* line_drawing_glyph(unsigned char c) {
    switch (c) {
        case 'j': return "┘";
        case 'k': return "┐";
        case 'l': return "┌";
        case 'm': return "└";
        case 'n': return "┼";
        case 'q': return "─";
        case 't': return "├";
        case 'u': return "┤";
        case 'v': return "┴";
        case 'w': return "┬";
        case 'x': return "│";
        case 'a': return "▒";
        case 'h': return "░";
        case '0': return "█";
        case '`': return "◆";
        case 'f': return "°";
        case 'g': return "±";
        case '~': return "·";
        case 'y': return "≤";
        case 'z': return "≥";
        case '{': return "π";
        case '|': return "≠";
        case '}': return "£";
        case ',': return "←";
        case '+': return "→";
        case '.': return "↓";
        case '-': return "↑";
        // parse_capture then draws the character as itself, even while the line-drawing set is on.
        default: return nullptr;
    }
}

}  // namespace

// Trailing blanks are cut, so a result does not depend on the screen's width. The text is UTF-8,
// so a byte offset in it need not be a column. A row outside the screen gives an empty string.
std::string TermScreen::line(int row) const {
    std::string text;
    if (row < 0 || row >= static_cast<int>(rows.size())) return text;
    for (const TermCell& c : rows[row]) text += c.text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

const TermCell& TermScreen::cell(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return blank_cell;
    if (column < 0 || column >= static_cast<int>(rows[row].size())) return blank_cell;
    return rows[row][column];
}

// Rows are searched one by one with their trailing blanks cut: a text that wraps onto the next row
// is not found, nor one whose last blanks fall at the end of a row.
bool TermScreen::contains(const std::string& text) const {
    for (size_t r = 0; r < rows.size(); ++r) {
        if (line(static_cast<int>(r)).find(text) != std::string::npos) return true;
    }
    return false;
}

std::string TermScreen::dump() const {
    std::ostringstream out;
    for (size_t r = 0; r < rows.size(); ++r) {
        out << (r < 10 ? " " : "") << r << "|" << line(static_cast<int>(r)) << "\n";
    }
    return out.str();
}

// Every position starts as a default cell, so rows that the capture leaves short, or leaves out,
// stay blank. The size must be that of the pane when it was captured; what lies beyond it is
// dropped.
TermScreen parse_capture(const std::string& capture, int columns, int lines) {
    TermScreen screen;
    screen.rows.assign(static_cast<size_t>(lines), std::vector<TermCell>(static_cast<size_t>(columns)));
    // tmux carries the pen, and the line-drawing set that SO and SI switch,
    // from one line to the next.
    TermCell pen;
    bool line_drawing = false;
    int row = 0, column = 0;
    for (size_t i = 0; i < capture.size() && row < lines;) {
        const unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            ++row;
            column = 0;
            ++i;
        } else if (c < 0x20 && c != 0x1B) {
            // SO (0x0E) switches the line-drawing set on and SI (0x0F) switches it off. Other
            // control characters are passed over without taking a cell.
            if (c == 0x0E) line_drawing = true;
            if (c == 0x0F) line_drawing = false;
            // This branch comes before the one for plain characters, so that a q becomes ─ while
            // the set is on. ESC has no glyph in the set and goes on to the sequence branch.
            ++i;
        } else if (line_drawing && line_drawing_glyph(c) != nullptr) {
            TermCell cell = pen;
            cell.text = line_drawing_glyph(c);
            if (column < columns) screen.rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = cell;
            ++column;
            ++i;
        } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
            size_t j = i + 2;
            std::vector<int> params;
            int value = 0;
            bool any = false;
            while (j < capture.size() &&
                   (std::isdigit(static_cast<unsigned char>(capture[j])) || capture[j] == ';' || capture[j] == ':')) {
                // A colon separates parameters just as a semicolon does, and an empty one counts
                // as 0. 1;31 gives 1 and 31, and a sequence with no digits at all gives a single
                // 0, which is a reset.
                if (capture[j] == ';' || capture[j] == ':') {
                    params.push_back(any ? value : 0);
                    value = 0;
                    any = false;
                } else {
                    value = value * 10 + (capture[j] - '0');
                    any = true;
                }
                ++j;
            }
            params.push_back(any ? value : 0);
            // Sequences that end in another letter are skipped whole, without touching the pen.
            if (j < capture.size() && capture[j] == 'm') apply_sgr(params, pen);
            i = j + 1;
        } else {
            // The lead byte tells how many bytes the UTF-8 character has: 0xE2 lies below 0xF0, so
            // "─" is taken as 3 bytes and fills one cell.
            size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            TermCell cell = pen;
            cell.text = capture.substr(i, length);
            // A character past the right edge is not stored, but column still counts on until the
            // next newline.
            if (column < columns) screen.rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = cell;
            ++column;
            i += length;
        }
    }
    return screen;
}

// Both pipes are drained together, because a child that fills one while the parent waits on the
// other would block for good. If a pipe cannot be made, the result comes back as it was
// constructed.
RunResult run_captured(const std::vector<std::string>& argv, const std::string& stdin_path, bool capture) {
    RunResult result;
    int out[2], err[2];
    if (pipe(out) != 0) return result;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = ::open(stdin_path.c_str(), O_RDONLY);
        if (in >= 0) dup2(in, STDIN_FILENO);
        // Without capture both streams go to /dev/null, so the parent has nothing to drain and
        // goes straight to waitpid.
        const int sink = capture ? -1 : ::open("/dev/null", O_WRONLY);
        dup2(capture ? out[1] : sink, STDOUT_FILENO);
        dup2(capture ? err[1] : sink, STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        unsetenv("TMUX");  // a private server is not a nested session
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer. The strings belong to argv,
        // which stays in place until the call.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached when execvp fails. _exit keeps the child from running the parent's exit handlers
        // and flushing its copied buffers; 127 is what shells give for a command not found.
        _exit(127);
    }
    // The parent gives up its own write ends, or read would never report the end of the output.
    close(out[1]);
    close(err[1]);
    if (!capture) {
        close(out[0]);
        close(err[0]);
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = capture ? 2 : 0;
    while (pid > 0 && open_count > 0) {
        // The limit is ten seconds of silence on both streams, not ten seconds in all. After it
        // the reading stops, but waitpid below still waits for the child to end.
        if (poll(fds, 2, 10000) <= 0) break;
        for (int k = 0; k < 2; ++k) {
            // A hang-up also sets revents; read then returns 0 and the pipe is closed below.
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[k].fd);
                // poll ignores an entry whose descriptor is negative, so the other stream can go
                // on alone.
                fds[k].fd = -1;
                --open_count;
            }
        }
    }
    for (pollfd& f : fds) {
        if (capture && f.fd >= 0) close(f.fd);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        // A death by signal is reported the way shells do it: SIGTERM, 15, gives 143.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

bool Tmux::available() {
    // Being static, the result is worked out on the first call and kept for the rest of the
    // process.
    static const bool found = run_captured({"tmux", "-V"}).status == 0;
    return found;
}

Tmux::Tmux() {
    static int counter = 0;
    // The process id keeps test processes running side by side apart, and the counter does so for
    // objects within one process: the second in process 1234 gets rovat-test-1234-2.
    socket_ = "rovat-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    // mkdtemp writes the final name into this array, so it cannot be a string constant. If it
    // fails, state_home_ stays empty and start sets no XDG_STATE_HOME.
    char pattern[] = "/tmp/rovat-state-XXXXXX";
    if (mkdtemp(pattern) != nullptr) state_home_ = pattern;
}

Tmux::~Tmux() {
    kill_server();
    if (!state_home_.empty()) {
        // With an error_code remove_all reports a failure there instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(state_home_, ignored);
    }
}

std::string Tmux::run(const std::vector<std::string>& arguments) {
    // -L selects this object's own server, and -f /dev/null keeps the user's tmux configuration
    // out. Just the standard output is returned; a failed command is not reported apart from what
    // it printed there.
    std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_captured(argv).out;
}

bool Tmux::start(const std::vector<std::string>& argv, const std::string& directory, const Options& options) {
    columns_ = options.columns;
    lines_ = options.lines;
    // tmux hands this string to a shell, so each word from outside is quoted. exec puts env in the
    // shell's place, which leaves no shell between the pane and the pane runner.
    std::string command = "exec env TERM=" + shell_quote(options.term) +
                          " LC_ALL=C.UTF-8 ESCDELAY=" + std::to_string(options.escape_delay_ms);
    if (!state_home_.empty()) command += " XDG_STATE_HOME=" + shell_quote(state_home_);
    // These follow the settings above, and env lets the later of two assignments win, so a test
    // can override TERM or the others.
    for (const std::string& e : options.environment) command += " " + shell_quote(e);
    command += " " + shell_quote(ROVAT_PANE_RUNNER);
    for (const std::string& a : argv) command += " " + shell_quote(a);
    // Left unquoted so that the shell acts on it, as it would on a redirection.
    if (!options.shell_suffix.empty()) command += " " + options.shell_suffix;
    // Options first, so the pane is born at its full size and survives its program.
    std::vector<std::string> args = {"start-server",
                                     ";",
                                     "set-option",
                                     "-g",
                                     "status",
                                     "off",
                                     ";",
                                     "set-option",
                                     "-g",
                                     "remain-on-exit",
                                     "on",
                                     ";",
                                     "set-option",
                                     "-g",
                                     "remain-on-exit-format",
                                     "",
                                     ";",
                                     "new-session",
                                     "-d",
                                     "-s",
                                     "rovat",
                                     "-x",
                                     std::to_string(columns_),
                                     "-y",
                                     std::to_string(lines_),
                                     "-c",
                                     directory,
                                     command};
    std::vector<std::string> argv_full = {"tmux", "-L", socket_, "-f", "/dev/null"};
    argv_full.insert(argv_full.end(), args.begin(), args.end());
    // Set before the command runs, so that kill_server also cleans up when the server came up but
    // the session did not.
    started_ = true;
    // This is the status of the tmux command alone. A program that fails at once still gives true
    // here; its end shows in state and wait_for_exit.
    return run_captured(argv_full, "/dev/null", false).status == 0;
}

// tmux reads each word as a key name where it is one, such as Enter, and otherwise types its
// characters.
void Tmux::send(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "rovat"};
    args.insert(args.end(), keys.begin(), keys.end());
    run(args);
}

// -l turns the key names off: Enter is typed as five letters.
void Tmux::send_text(const std::string& text) { run({"send-keys", "-t", "rovat", "-l", text}); }

// -H takes each byte as a hex number, so an arrow key's sequence goes out as 1b 5b 41. The loop
// variable is unsigned because a negative char would print as ffffffe2 instead of e2.
void Tmux::send_bytes(const std::string& bytes) {
    std::vector<std::string> args = {"send-keys", "-t", "rovat", "-H"};
    for (unsigned char b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        args.emplace_back(hex);
    }
    run(args);
}

void Tmux::resize(int columns, int lines) {
    // parse_capture lays later captures out by these, so they have to change together with the
    // window.
    columns_ = columns;
    lines_ = lines;
    run({"resize-window", "-t", "rovat", "-x", std::to_string(columns), "-y", std::to_string(lines)});
}

// atoi gives 0 when tmux prints nothing, and program_pid takes that as no pane.
pid_t Tmux::pane_pid() { return std::atoi(run({"display-message", "-p", "-t", "rovat", "#{pane_pid}"}).c_str()); }

// The pane runs the program as the pane runner's only child.
pid_t Tmux::program_pid() {
    const pid_t pane = pane_pid();
    if (pane <= 0) return -1;
    // Linux lists the children of a thread in this file, separated by blanks. The first one is
    // read; an empty or absent file leads to -1.
    std::ifstream children("/proc/" + std::to_string(pane) + "/task/" + std::to_string(pane) + "/children");
    pid_t child = -1;
    return children >> child ? child : -1;
}

void Tmux::signal(int signal_number) {
    const pid_t pid = program_pid();
    // The test matters: kill with -1 would signal every process the user may reach, and with 0 the
    // tests' own process group.
    if (pid > 0) kill(pid, signal_number);
}

void Tmux::kill_server() {
    if (started_) run({"kill-server"});
    // A later call, such as the destructor's after an explicit one, then does nothing.
    started_ = false;
}

// -p prints the pane to the standard output, and -e keeps the escape sequences from which
// parse_capture takes colours and flags.
std::string Tmux::capture() { return run({"capture-pane", "-p", "-e", "-t", "rovat"}); }

TermScreen Tmux::screen() { return parse_capture(capture(), columns_, lines_); }

PaneState Tmux::state() {
    // Nine fields separated by commas; the three mouse flags stand together as one field, so any 1
    // in it means that mouse reporting is on.
    static constexpr const char* format =
        "#{cursor_x},#{cursor_y},#{pane_dead},#{pane_dead_status},#{alternate_on},#{pane_dead_signal},"
        "#{mouse_standard_flag}#{mouse_button_flag}#{mouse_any_flag},#{mouse_sgr_flag},#{keypad_cursor_flag}";
    const std::string text = run({"display-message", "-p", "-t", "rovat", format});
    PaneState s;
    std::istringstream in(text);
    std::string field[9];
    // A field that tmux did not print stays empty. If the command fails, the cursor is therefore
    // at 0,0, the pane is not dead and the status is -1.
    for (std::string& f : field) std::getline(in, f, ',');
    s.cursor_x = std::atoi(field[0].c_str());
    s.cursor_y = std::atoi(field[1].c_str());
    s.dead = field[2] == "1";
    // The pane is dead when its terminal closes; the status follows once the
    // program has been reaped.
    s.status = field[3].empty() ? -1 : std::atoi(field[3].c_str());
    // A signal takes precedence over the exit status and is coded as in run_captured: signal 15
    // gives 143.
    if (!field[5].empty() && std::atoi(field[5].c_str()) > 0) s.status = 128 + std::atoi(field[5].c_str());
    s.alternate_screen = std::atoi(field[4].c_str()) == 1;
    s.mouse_reporting = field[6].find('1') != std::string::npos;
    s.mouse_sgr = std::atoi(field[7].c_str()) == 1;
    s.keypad_cursor = std::atoi(field[8].c_str()) == 1;
    return s;
}

testing::AssertionResult Tmux::wait_for(const std::function<bool(const TermScreen&)>& condition, int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    std::string last;
    while (now_ms() < deadline) {
        last = capture();
        if (condition(parse_capture(last, columns_, lines_))) {
            // One match is not enough, since the program may still be drawing. The same capture
            // must come back 50 ms later; if it differs, the condition is tested afresh on a new
            // one.
            sleep_ms(50);
            const std::string again = capture();
            if (again == last) return testing::AssertionSuccess();
            continue;
        }
        sleep_ms(20);
    }
    return testing::AssertionFailure() << "not shown within " << timeout_ms << " ms; the screen:\n"
                                       << parse_capture(last, columns_, lines_).dump();
}

// The attributes are the bits that grid_of below sets: 1 for reverse, 2 for bold, and 3, the
// letter B, for both. The base of 0 means that cells outside a run must have neither.
const Legend term_legend{.base = 0, .letters = {{'r', 1}, {'b', 2}, {'B', 3}}};

// The grid refers to screen, which must outlive it, while the cursor is copied from state. The x
// of the cursor is its column and the y its row, hence the crossed order.
Grid grid_of(const TermScreen& screen, const PaneState& state) {
    const int rows = static_cast<int>(screen.rows.size());
    return Grid{
        rows, rows == 0 ? 0 : static_cast<int>(screen.rows[0].size()), state.cursor_y, state.cursor_x,
        [&screen](int r, int c) {
            const TermCell& cell = screen.cell(r, c);
            // character_of gives 0x7F for a glyph outside code page 437, so such a cell matches no
            // ordinary character of a picture.
            return Cell{character_of(cell.text), static_cast<uint8_t>((cell.reverse() ? 1 : 0) | (cell.bold ? 2 : 0))};
        }};
}

testing::AssertionResult Tmux::wait_for(int row, int column, const Legend& legend, std::string_view picture,
                                        int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    // Reported as it stands when the time is up before the first capture, as with a timeout of 0.
    testing::AssertionResult last = testing::AssertionFailure() << "never captured";
    while (now_ms() < deadline) {
        const std::string captured = capture();
        const TermScreen screen = parse_capture(captured, columns_, lines_);
        // A picture that cannot be parsed fails in each round as well, so its error appears after
        // the full timeout.
        last = grid_shows(grid_of(screen, state()), row, column, legend, picture);
        if (last) {
            sleep_ms(50);
            if (capture() == captured) return last;
            continue;
        }
        sleep_ms(20);
    }
    return testing::AssertionFailure() << "not shown within " << timeout_ms << " ms: " << last.message()
                                       << "the picture:\n"
                                       << picture;
}

testing::AssertionResult Tmux::wait_for_text(const std::string& text, int timeout_ms) {
    testing::AssertionResult result = wait_for([&](const TermScreen& s) { return s.contains(text); }, timeout_ms);
    if (!result) return testing::AssertionFailure() << "waiting for \"" << text << "\": " << result.message();
    return result;
}

int Tmux::wait_for_exit(int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    while (now_ms() < deadline) {
        const PaneState s = state();
        // Dead alone does not end the wait, because the status can still be -1 at that point.
        if (s.dead && s.status >= 0) return s.status;
        if (s.dead) {
            // tmux now and then misses the SIGCHLD of a program that has
            // ended (it stays a zombie); a second one makes it reap.
            const int server = std::atoi(run({"display-message", "-p", "#{pid}"}).c_str());
            // Without a server pid atoi gives 0, and kill would then signal the tests' own process
            // group.
            if (server > 0) kill(server, SIGCHLD);
        }
        sleep_ms(20);
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so the caller also gets -1, which
    // no ended program yields.
    ADD_FAILURE() << "the program did not end within " << timeout_ms << " ms; the screen:\n" << screen().dump();
    return -1;
}

}  // namespace rovat::test
