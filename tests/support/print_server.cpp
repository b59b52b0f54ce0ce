/*
 * Runs outside programs, a private CUPS scheduler and loopback printers for the print tests.
 * Children are started by spawn, which sends their output to a file, and collected by wait_status,
 * which reduces their end to one number. PrintServer writes its configuration into a scratch
 * directory, starts cupsd there and points CUPS_SERVER at its socket only once that socket takes
 * connections. SocketPrinter gathers jobs on its own thread and hands them over under a mutex.
 * ScopedEnv and CapturedOutput change state of the whole process, the environment and descriptors
 * 1 and 2, and put it back at the end.
 */
#include "support/print_server.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace rovat::test {

namespace {

// Gives the child's process id, or -1 when it could not be started. The program is looked up in
// PATH, and the caller has to collect the child with wait_status or waitpid.
int spawn(const std::vector<std::string>& argv, const std::string& output) {
    std::vector<char*> args;
    // The pointers refer to argv's own strings, which outlive the call; one more slot holds the
    // null that ends the list.
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so descriptor 1 is already the file here.
    // Sharing one open file keeps both streams in sequence instead of overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int result = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// Blocks until the child ends. Exit code 3 gives 3, death by SIGKILL (9) gives 137, and -1 means
// there was no such child to wait for.
int wait_status(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// With 5000 characters and the default count, the result is the last 3000, from offset 2000 on.
std::string tail(const std::string& text, size_t count = 3000) {
    return text.size() > count ? text.substr(text.size() - count) : text;
}

bool can_connect(const std::string& path) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // A socket file on disk is not enough: connect succeeds only when a process is listening on
    // it.
    const bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return connected;
}

const char* cupsd_program() {
    for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
        if (::access(path, X_OK) == 0) return path;
    return nullptr;
}

// Why the scheduler cannot be run here; empty when it and the clients are
// installed.
std::string missing_programs(const char* cupsd) {
    if (cupsd == nullptr) return "cupsd is not installed (scripts/deps.sh test installs cups)";
    // command -v is built into the shell, hence sh. The && makes the status nonzero when either
    // client is absent, and -1 from a shell that did not start counts as absent too.
    if (run_program({"sh", "-c", "command -v lp && command -v lpadmin"}).status != 0)
        return "lp or lpadmin is not installed (scripts/deps.sh test installs cups-client)";
    return {};
}

// Who the scheduler runs its helpers as: lp as root, otherwise this user.
struct SchedulerUsers {
    std::string user = "lp", user_group = "lp", system_group = "root";
};

bool scheduler_users(SchedulerUsers& users) {
    if (::geteuid() == 0) return true;
    const passwd* me = ::getpwuid(::geteuid());
    const struct group* mine = ::getgrgid(::getegid());
    // The configuration takes names, not numbers, so a user or group id without an entry in the
    // system's databases cannot be used.
    if (me == nullptr || mine == nullptr) return false;
    users.user = me->pw_name;
    users.user_group = users.system_group = mine->gr_name;
    return true;
}

// Anyone may do anything: the scheduler is reached only through its socket
// in the test's own directory.
constexpr const char* cupsd_policies = R"(Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

std::string cupsd_conf(const std::string& socket) { return "LogLevel debug\nListen " + socket + "\n" + cupsd_policies; }

// Every file of the scheduler's under root.
std::string cups_files_conf(const std::string& root, const SchedulerUsers& users) {
    const std::pair<const char*, std::string> directives[] = {
        {"User", users.user},
        {"Group", users.user_group},
        {"SystemGroup", users.system_group},
        {"ServerRoot", root},
        {"RequestRoot", root + "/spool"},
        {"TempDir", root + "/spool/tmp"},
        {"CacheDir", root + "/cache"},
        {"StateDir", root + "/state"},
        {"Printcap", root + "/printcap"},
        {"ErrorLog", root + "/log/error_log"},
        {"AccessLog", root + "/log/access_log"},
        {"PageLog", root + "/log/page_log"},
    };
    std::string conf;
    for (const auto& [directive, value] : directives) conf += std::string(directive) + " " + value + "\n";
    return conf;
}

// Until the scheduler takes connections on its socket, for at most 30 s;
// exited tells whether it ended instead.
bool wait_until_listening(int pid, const std::string& socket, bool& exited) {
    // The condition also ends the wait when the scheduler exits, so a bad configuration is
    // reported at once and not after the full 30 s.
    const bool up = eventually(
        [&] {
            int status = 0;
            // WNOHANG only looks. If the child has ended, this call also reaps it, so the caller
            // must not wait for or signal that id again.
            exited = ::waitpid(pid, &status, WNOHANG) == pid;
            return exited || can_connect(socket);
        },
        std::chrono::seconds(30));
    return up && !exited;
}

}  // namespace

ProgramResult run_program(const std::vector<std::string>& argv) {
    TempDir dir;
    const std::string output = dir.file("output");
    ProgramResult result;
    const int pid = spawn(argv, output);
    if (pid < 0) return result;
    // The output is read only after the child has ended, when it has written everything.
    result.status = wait_status(pid);
    result.output = read_file(output);
    return result;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The old value is copied before setenv can invalidate getenv's pointer. had_ keeps an unset
    // variable apart from one set to an empty string.
    if (had_) old_ = old;
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() { had_ ? ::setenv(name_.c_str(), old_.c_str(), 1) : ::unsetenv(name_.c_str()); }

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so the condition runs at least once even with a timeout of
        // zero.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        ::poll(nullptr, 0, 20);
    }
}

SocketPrinter::SocketPrinter() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // a free port, chosen by the system
    socklen_t length = sizeof address;
    // getsockname comes after bind because only then is the port known. From listen on, the system
    // queues connections, so a client may connect before the thread reaches accept4.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
        if (listener_ >= 0) ::close(listener_);
        // Marks the printer as not listening, which also tells the destructor that there is no
        // thread to join.
        listener_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, since serve uses the listener and the stop pipe from its first step.
    thread_ = std::thread([this] { serve(); });
}

SocketPrinter::~SocketPrinter() {
    if (listener_ < 0) return;
    const char stop = 's';
    // serve never reads this byte, so it stays in the pipe and every later poll sees it. Without
    // it the join below would wait forever.
    if (::write(stop_pipe_[1], &stop, 1) != 1) std::abort();
    // The descriptors are closed only after the thread has ended, as it may still be polling them.
    thread_.join();
    ::close(listener_);
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
}

void SocketPrinter::serve() {
    // Waits for the descriptor to be readable; false when the printer stops.
    auto readable = [this](int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0)
            if (errno != EINTR) return false;
        // A stop request wins over data waiting on fd. A hang-up or error on fd counts as
        // readable, and the following read reports it.
        return (fds[1].revents & POLLIN) == 0;
    };
    while (readable(listener_)) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::string job;
        char buffer[65536];
        bool ended = false;
        while (!ended && readable(connection)) {
            const ssize_t n = ::read(connection, buffer, sizeof buffer);
            if (n > 0) job.append(buffer, static_cast<size_t>(n));
            // End of stream or a read error completes the job; an interrupted read is tried again.
            ended = n == 0 || (n < 0 && errno != EINTR);
        }
        ::close(connection);
        // Still not ended means the printer was stopped in mid-job, and the partial job is
        // dropped.
        if (!ended) return;
        // Connections are served one after another, so a job's index is its place in the order of
        // acceptance. The lock is held only to store it, not while reading.
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        arrived_.notify_all();
    }
}

bool SocketPrinter::wait_for_job(size_t index, std::string& bytes, std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is tested first, so a job that has already arrived returns at once. Index 2
    // needs three finished jobs.
    if (!arrived_.wait_for(lock, timeout, [&] { return jobs_.size() > index; })) return false;
    // A copy: the job stays in the list and can be fetched again.
    bytes = jobs_[index];
    return true;
}

PrintServer::PrintServer() {
    const char* cupsd = cupsd_program();
    failure_ = missing_programs(cupsd);
    if (!failure_.empty()) return;
    // The scheduler runs its backends and filters as another user, which
    // must reach the spooled jobs here; it never runs them as root.
    const std::string root = dir_.path();
    ::chmod(root.c_str(), 0755);
    SchedulerUsers users;
    if (!scheduler_users(users)) {
        failure_ = "this user has no name";
        return;
    }
    // mkdir makes one level at a time, so spool has to come before spool/tmp.
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log"}) ::mkdir((root + "/" + sub).c_str(), 0755);
    socket_ = root + "/cups.sock";
    write_file(root + "/cupsd.conf", cupsd_conf(socket_));
    write_file(root + "/cups-files.conf", cups_files_conf(root, users));
    // With -f cupsd stays in the foreground, so pid_ is the scheduler itself and can be waited for
    // and signalled.
    pid_ = spawn({cupsd, "-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"}, root + "/cupsd.out");
    if (pid_ < 0) {
        failure_ = "cupsd could not be started";
        return;
    }
    bool exited = false;
    if (!wait_until_listening(pid_, socket_, exited)) {
        failure_ = std::string("cupsd did not start: ") + tail(read_file(root + "/cupsd.out")) + tail(error_log());
        // If it exited, it has already been reaped and its id may belong to another process; only
        // a live one is killed.
        if (!exited) {
            ::kill(pid_, SIGKILL);
            wait_status(pid_);
        }
        // Keeps the destructor and stop from signalling a process that is gone.
        pid_ = -1;
        return;
    }
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
}

PrintServer::~PrintServer() {
    if (pid_ < 0) return;
    ::unsetenv("CUPS_SERVER");
    ::kill(pid_, SIGTERM);
    // Waits so that the scheduler is gone before dir_, which holds its spool and logs, is
    // destroyed.
    wait_status(pid_);
}

ProgramResult PrintServer::add_queue(const std::string& name, const std::string& uri, const std::string& model) {
    // After -p, lpadmin takes -E as enabling the queue and accepting jobs; before it, -E would ask
    // for encryption.
    std::vector<std::string> argv = {"lpadmin", "-p", name, "-E", "-v", uri};
    if (!model.empty()) argv.insert(argv.end(), {"-m", model});
    return run_program(argv);
}

std::string PrintServer::page_log() const { return read_file(dir_.file("log/page_log")); }
std::string PrintServer::error_log() const { return read_file(dir_.file("log/error_log")); }

CapturedOutput::CapturedOutput() {
    // Text buffered before the capture must go to the old destination, not into the file.
    std::fflush(stdout);
    std::fflush(stderr);
    const int file = ::open(dir_.file("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    saved_[0] = ::dup(1);
    saved_[1] = ::dup(2);
    if (file < 0 || saved_[0] < 0 || saved_[1] < 0 || ::dup2(file, 1) < 0 || ::dup2(file, 2) < 0)
        throw std::runtime_error("cannot capture standard output");
    ::close(file);
}

CapturedOutput::~CapturedOutput() { release(); }

std::string CapturedOutput::release() {
    // A second call, such as the destructor's after an explicit release, finds nothing to restore
    // and returns an empty string.
    if (saved_[0] < 0) return {};
    // Flushed while descriptors 1 and 2 still lead to the file, so that buffered text is part of
    // the result.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_[0], 1);
    ::dup2(saved_[1], 2);
    ::close(saved_[0]);
    ::close(saved_[1]);
    saved_[0] = saved_[1] = -1;
    return read_file(dir_.file("output"));
}

// The check on pid_ matters: kill with -1 would signal every process this user may signal.
bool PrintServer::stop(bool stopped) const { return pid_ > 0 && ::kill(pid_, stopped ? SIGSTOP : SIGCONT) == 0; }

}  // namespace rovat::test
