// What goes to the terminal: bytes gathered in one buffer and sent with one
// write() per screen update. The terminal is written through a file
// description of this program's own, non-blocking, waited on in the same
// poll as the signal pipe, so a terminal that stops reading holds nothing
// up once a signal asks the program to end or to stop.
#pragma once
#include <sys/types.h>

#include <cstddef>

namespace rovat::term {

class Output {
public:
    enum class Sent : unsigned char { all, cut, lost };

    // Writes to the terminal that fd is open on. Without a description of
    // its own (no name for the terminal) fd itself is written, blocking,
    // and a signal cuts the write short.
    void open(int fd);
    void close();
    ~Output() { close(); }

    void add(const char* bytes, size_t count);
    void add(const char* text);  // null and curses' absent (-1) strings add nothing
    void add(char byte) { add(&byte, 1); }
    void add_number(int value);
    size_t pending() const { return length_; }

    // Sends what was gathered. cut: a signal to end or to stop arrived while
    // the terminal took no more (the rest is dropped); lost: the terminal
    // has gone away.
    Sent flush();
    // At the end, or before a stop: the terminal's unread output is thrown
    // away when it has stopped reading, then bytes are sent for at most
    // limit_ms.
    void send_last(const char* bytes, size_t count, int limit_ms);
    int fd() const { return fd_; }

private:
    ssize_t write_some(const char* bytes, size_t count);
    int fd_ = -1;
    int shells_ = -1;  // the description fd had before open(), given back by close()
    bool own_ = false;
    bool stalled_ = false;  // the last flush was cut short by a terminal that did not read
    size_t length_ = 0;
    char bytes_[32768];  // only [0, length_) is read: left untouched until used
};

}  // namespace rovat::term
