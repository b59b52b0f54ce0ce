// Signals as something to wait on: the handlers only note the signal and
// write a byte to a pipe, so the key read and the printer port's wait see a
// signal in the same poll as their own input and never need a timeout to
// look at a flag. Process-wide, like the signals themselves.
#pragma once
#include <sys/types.h>

namespace rovat::os::signals {

// Installs the handlers (once): SIGTERM, SIGHUP, SIGINT and SIGQUIT end the
// program, SIGWINCH and SIGCHLD wake the waits. False when the pipe cannot
// be made.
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
// A child this program no longer waits for: reaped by the SIGCHLD handler
// when it ends, so it never lingers as a zombie. False when too many are
// still running (the caller then waits).
bool abandon(pid_t child);

}  // namespace rovat::os::signals
