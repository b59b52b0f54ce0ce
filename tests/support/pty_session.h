// The real program in a pseudo-terminal of its own (80 x 25): keys in, the
// raw output collected, its exit status and CPU time read when it ends.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace rovat::test {

class PtySession {
public:
    struct Options {
        std::string directory;  // the start-up directory
        // NAME=value, besides TERM, LC_ALL, ESCDELAY, HOME and XDG_STATE_HOME
        // (a directory of the session's own unless given here)
        std::vector<std::string> environment;
        std::function<void()> in_child;  // runs in the child just before exec
        std::vector<std::string> arguments;
    };
    explicit PtySession(const Options& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void send(const std::string& bytes);
    // Reads until text has appeared in the output since the last mark
    // (true), or the timeout passed or the program ended (false).
    bool wait_for(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Sends keys and waits for text in what the program writes after them:
    // a step whose result is known, such as "MON/00" for New (the day
    // headers appear) or "Files" for a lone Escape (the title highlighted).
    bool press(const std::string& keys, const std::string& text,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        mark();
        send(keys);
        return wait_for(text, timeout);
    }
    // Reads until the output has been quiet for quiet: only for measuring
    // everything a key makes the program write, where an absence is the
    // point; to wait for a screen, wait_for or press what it shows.
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(150));
    // Forgets what was read so far for wait_for.
    void mark() { mark_ = output_.size(); }
    // Closes the terminal's master side, as a closed terminal window does.
    void hang_up();
    // Waits for the end and reads what the program wrote last: exit status
    // (128 + signal for a signal), or -1 on timeout. CPU seconds used by the program are stored in cpu_seconds.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The terminal's modes as the program sees them (even after it ended).
    bool terminal_modes(termios& modes) const;
    const std::string& output() const { return output_; }
    std::string since_mark() const { return output_.substr(mark_); }
    double cpu_seconds = 0;

private:
    bool read_some(int timeout_ms);
    bool reap();
    void drain();
    std::string state_home_;  // made and removed by the session, when it made one
    pid_t pid_ = -1;
    int status_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    std::string output_;
    size_t mark_ = 0;
};

}  // namespace rovat::test
