// End-to-end tests of the real binary in a terminal: a private tmux server
// (its own -L socket, no configuration) running one program in one pane.
//
//   rovat::test::Tmux tmux;                       // skip the test if !Tmux::available()
//   ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir)); // 80 x 25, TERM=xterm-256color
//   ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
//   tmux.send({"Right"});                         // tmux key names; send_text for literal text
//   ASSERT_TRUE(tmux.wait_for(1, 13, term_legend, R"(
//       |  {r:Files}  Options|
//   )"));                                         // a picture, as in screen_picture.h
//   ASSERT_TRUE(tmux.wait_for([](const TermScreen& s) { return s.cell(1, 22).foreground == 7; }));
//   EXPECT_EQ(tmux.wait_for_exit(), 0);
//
// Waits poll the pane until the condition holds and two captures 50 ms apart
// agree, within a timeout; a failed wait carries the screen in its message.
// ESC and the next key sent together arrive as Alt+key: send Escape alone
// and wait for its effect when a lone Escape is meant.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/screen_picture.h"

namespace rovat::test {

// One cell of a captured pane. Colours are 0-15 (bright ones 8-15, however
// the terminal spelled them) or -1 for the terminal's default.
struct TermCell {
    std::string text = " ";  // the glyph as UTF-8
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool underline = false;
    bool inverse = false;
    // Black on light grey, whether as colours or as inverse video.
    bool reverse() const { return inverse || (foreground == 0 && background == 7); }
};

struct TermScreen {
    std::vector<std::vector<TermCell>> rows;
    // A line's text as UTF-8, trailing blanks removed.
    std::string line(int row) const;
    const TermCell& cell(int row, int column) const;
    bool contains(const std::string& text) const;
    // Every line, numbered, for failure messages.
    std::string dump() const;
};

// Parses `capture-pane -p -e` output.
TermScreen parse_capture(const std::string& capture, int columns, int lines);

struct PaneState {
    int cursor_x = -1;
    int cursor_y = -1;
    bool dead = false;
    int status = -1;  // exit status (128 + signal when killed) once known
    bool alternate_screen = false;
    bool mouse_reporting = false;  // the pane reports mouse buttons (any mode)
    bool mouse_sgr = false;  // in the SGR format
    bool keypad_cursor = false;  // the cursor keys in application mode (the keypad mode's)
};

// A terminal's cells in the picture form of screen_picture.h: glyphs as
// shown (one outside code page 437 reads {#7F}) and, by term_legend, the
// look: plain, r reverse (TermCell::reverse()), b bold, B both. Colours by
// number and underline are not in a picture.
extern const Legend term_legend;
Grid grid_of(const TermScreen& screen, const PaneState& state);
inline Grid grid_of(const TermScreen& screen) { return grid_of(screen, PaneState{}); }

class Tmux {
public:
    struct Options {
        int columns = 80;
        int lines = 25;
        std::string term = "xterm-256color";
        int escape_delay_ms = 50;
        // extra NAME=value for the program; XDG_STATE_HOME is a directory
        // of the server's own unless given here
        std::vector<std::string> environment;
        std::string shell_suffix;  // appended to the command line, e.g. "< /dev/null"
    };

    static bool available();
    Tmux();
    ~Tmux();  // kills this server and only this one
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // Starts argv in directory with TERM, LC_ALL=C.UTF-8 and ESCDELAY set,
    // under rovat_pane_runner: the pane ends only once tmux has read all the
    // program wrote, so what the screen shows after the end is complete.
    bool start(const std::vector<std::string>& argv, const std::string& directory, const Options& options);
    bool start(const std::vector<std::string>& argv, const std::string& directory) {
        return start(argv, directory, Options{});
    }

    void send(const std::vector<std::string>& keys);  // tmux key names: "Right", "Escape", "F1", "q"
    void send_text(const std::string& text);  // literal characters
    void send_bytes(const std::string& bytes);  // raw bytes, as a terminal sends a mouse report
    void resize(int columns, int lines);
    // Signals the program (the child of the pane's process, which waits for it).
    void signal(int signal_number);
    // The program's pid, or -1 once it has ended.
    pid_t program_pid();
    // Ends the server, which closes the program's terminal under it: a hang-up.
    void kill_server();

    TermScreen screen();
    PaneState state();

    testing::AssertionResult wait_for(const std::function<bool(const TermScreen&)>& condition, int timeout_ms = 5000);
    // Until the block from (row, column) is the picture (its cursor the pane's).
    testing::AssertionResult wait_for(int row, int column, const Legend& legend, std::string_view picture,
                                      int timeout_ms = 5000);
    testing::AssertionResult wait_for(int row, int column, std::string_view picture, int timeout_ms = 5000) {
        return wait_for(row, column, Legend{}, picture, timeout_ms);
    }
    testing::AssertionResult wait_for_text(const std::string& text, int timeout_ms = 5000);
    // The exit status, or -1 after the timeout (with the screen printed).
    int wait_for_exit(int timeout_ms = 5000);

private:
    pid_t pane_pid();
    std::string run(const std::vector<std::string>& arguments);
    std::string capture();

    std::string socket_;
    std::string state_home_;  // made and removed with the server
    bool started_ = false;
    int columns_ = 80;
    int lines_ = 25;
};

// Runs a program to its end with standard input from stdin_path; its exit
// status (128 + signal when killed) and what it wrote.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
// With capture off, output goes to /dev/null and only the status is waited
// for (a daemon it starts may keep the pipes open forever).
RunResult run_captured(const std::vector<std::string>& argv, const std::string& stdin_path = "/dev/null",
                       bool capture = true);

}  // namespace rovat::test
