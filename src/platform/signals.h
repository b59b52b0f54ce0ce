// Signals as something to wait on: the handlers only note the signal and
// write a byte to a pipe, so the key read, the terminal's output and the
// printer port's wait see a signal in the same poll as their own input and
// never need a timeout to look at a flag. Process-wide, like the signals
// themselves.
#pragma once
#include <sys/types.h>

namespace rovat::os::signals {

// Installs the handlers (once): every catchable signal whose default ends
// the process, except the crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP, SIGSYS), which the terminal handles itself, ends the program;
// SIGTSTP asks it to stop, SIGCONT says it was continued; SIGWINCH and
// SIGCHLD wake the waits. SIGPIPE is ignored (a write to a reader that has
// gone fails with EPIPE), and so is SIGXFSZ (a write beyond the file size
// limit fails with EFBIG). False when the pipe cannot be made.
bool install();
// Readable when a signal has arrived since the last drain; -1 before install.
int wake_fd();
// Empties the pipe; the flags below keep what arrived.
void drain();
// The first signal that ends the program, 0 while none has arrived. It stays
// set: whichever wait sees it first, the program ends.
int ending();
// Whether the terminal was resized since the last call.
bool take_resize();
// Whether SIGTSTP asked the program to stop (not taken yet).
bool stop_pending();
// Takes the request to stop.
bool take_stop();
// Whether the program was continued after a stop since the last call.
bool take_continued();
// Stops the process as SIGTSTP's default would; returns once it is continued.
void stop_now();
// A child this program no longer waits for: reaped by the SIGCHLD handler
// when it ends, so it never lingers as a zombie. False when too many are
// still running (the caller then waits).
bool abandon(pid_t child);

}  // namespace rovat::os::signals
