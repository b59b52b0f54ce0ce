#include "platform/terminal_output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/signals.h"

namespace rovat::term {
namespace {

bool must_give_up() { return os::signals::ending() != 0 || os::signals::stop_pending(); }

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void Output::open(int fd) {
    close();
    // Non-blocking on a description of its own: the shell's, which it
    // shares with the standard output, stays as it was.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int own = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (own >= 0 && isatty(own)) {
        own_ = true;
        // The new description takes fd's place until close(), so the screen
        // still goes out on fd, where tools that trace a terminal look for it.
        const int shells = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (shells >= 0 && dup2(own, fd) == fd) {
            ::close(own);
            shells_ = shells;
            fd_ = fd;
            return;
        }
        if (shells >= 0) ::close(shells);
        fd_ = own;
        return;
    }
    if (own >= 0) ::close(own);
    fd_ = fd;
    own_ = false;
}

void Output::close() {
    if (own_ && shells_ >= 0) {
        (void)dup2(shells_, fd_);
        ::close(shells_);
        shells_ = -1;
    } else if (own_) {
        ::close(fd_);
    }
    own_ = false;
    fd_ = -1;
}

void Output::add(const char* bytes, size_t count) {
    while (count > 0) {
        if (length_ == sizeof bytes_ && flush() != Sent::all) return;
        size_t part = sizeof bytes_ - length_;
        if (part > count) part = count;
        std::memcpy(bytes_ + length_, bytes, part);
        length_ += part;
        bytes += part;
        count -= part;
    }
}

void Output::add(const char* text) {
    if (text != nullptr && text != reinterpret_cast<const char*>(-1)) add(text, std::strlen(text));
}

void Output::add_number(int value) {
    char digits[12];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    add(digits, static_cast<size_t>(n));
}

ssize_t Output::write_some(const char* bytes, size_t count) {
    // Blocking, only a signal ends the wait; checked first so that one
    // that came before the write began is not missed for long.
    if (!own_ && must_give_up()) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd_, bytes, count);
}

Output::Sent Output::flush() {
    size_t done = 0;
    Sent result = Sent::all;
    while (done < length_) {
        const ssize_t n = write_some(bytes_ + done, length_ - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd waits[2] = {{fd_, POLLOUT, 0}, {os::signals::wake_fd(), POLLIN, 0}};
            if (poll(waits, 2, -1) < 0 && errno != EINTR) {
                result = Sent::lost;
                break;
            }
            // The flags keep what arrived for the key read to act on.
            if (waits[1].revents != 0) os::signals::drain();
        } else if (n < 0 && errno != EINTR) {
            result = Sent::lost;  // EIO once the terminal has gone, EPIPE
            break;
        }
        if (must_give_up()) {
            result = Sent::cut;
            stalled_ = true;
            break;
        }
    }
    length_ = 0;
    return result;
}

void Output::send_last(const char* bytes, size_t count, int limit_ms) {
    length_ = 0;
    if (fd_ < 0) return;
    // What the terminal has not read of the screens is worth less than
    // giving it back its modes.
    if (stalled_) tcflush(fd_, TCOFLUSH);
    stalled_ = false;
    const int64_t end = now_ms() + limit_ms;
    size_t done = 0;
    while (done < count) {
        const ssize_t n = own_ ? ::write(fd_, bytes + done, count - done) : -1;
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (!own_) {
            // Blocking: only what fits at once, so that nothing waits.
            pollfd room{fd_, POLLOUT, 0};
            if (poll(&room, 1, 0) <= 0) return;
            const ssize_t part = ::write(fd_, bytes + done, count - done);
            if (part <= 0) return;
            done += static_cast<size_t>(part);
            continue;
        }
        if (errno != EAGAIN && errno != EINTR) return;
        const int64_t left = end - now_ms();
        if (left <= 0) return;
        pollfd room{fd_, POLLOUT, 0};
        poll(&room, 1, static_cast<int>(left));
    }
}

}  // namespace rovat::term
