// A real print system for the print-queue tests: a private CUPS scheduler
// (its own configuration, spool and socket in a scratch directory; nothing
// of a system scheduler is touched) and network printers on loopback ports
// that keep what each connection sends, as an AppSocket printer would.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_program.h"

namespace rovat::test {

// A program's exit status (-1 when it could not run) and what it wrote to
// standard output and error.
struct ProgramResult {
    int status = -1;
    std::string output;
};
ProgramResult run_program(const std::vector<std::string>& argv);

// A printer on 127.0.0.1 at a free port: every connection is one job, read
// to its end.
class SocketPrinter {
public:
    SocketPrinter();
    ~SocketPrinter();
    SocketPrinter(const SocketPrinter&) = delete;
    SocketPrinter& operator=(const SocketPrinter&) = delete;
    bool listening() const { return listener_ >= 0; }
    std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
    // The bytes of job number index (from 0) once its connection has ended;
    // false when it has not within the timeout.
    bool wait_for_job(size_t index, std::string& bytes, std::chrono::seconds timeout = std::chrono::seconds(60));

private:
    void serve();
    int listener_ = -1;
    int port_ = 0;
    int stop_pipe_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> jobs_;
    std::thread thread_;
};

// A CUPS scheduler of the test's own, reached through CUPS_SERVER (set for
// this process and what it starts while the server runs).
class PrintServer {
public:
    PrintServer();
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;
    // Empty when running; otherwise why the server could not start.
    const std::string& failure() const { return failure_; }
    // lpadmin: an enabled queue on the URI, with a model (ppd-name) or raw.
    ProgramResult add_queue(const std::string& name, const std::string& uri, const std::string& model = "");
    // The lines the scheduler logs per finished job (queue, user, job, ..., title).
    std::string page_log() const;
    // The log, for messages when something fails.
    std::string error_log() const;
    // Stops the scheduler (a print server that does not answer) or lets it go on.
    bool stop(bool stopped) const;

private:
    TempDir dir_;
    std::string socket_;
    std::string failure_;
    int pid_ = -1;
};

// Sets an environment variable (unsets it for null) for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

// Polls until the condition holds, at most the timeout; true when it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Standard output and error of this process go to a file while it lives:
// what a child would have shown on the screen.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    // Ends the capture and returns what was written.
    std::string release();

private:
    TempDir dir_;
    int saved_[2] = {-1, -1};
};

}  // namespace rovat::test
