// The terminal description the terminal platform draws by, loaded without
// a curses screen: tigetstr and tiparm answer from it.
#pragma once

namespace rovat::term {

// The description of type for the terminal on fd: false when there is none
// (nothing is written to the terminal either way).
bool set_up_terminal(const char* type, int fd);
// Frees it again.
void release_terminal();

}  // namespace rovat::term
