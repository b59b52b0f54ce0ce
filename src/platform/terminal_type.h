// Whether a terminal type can show the form, asked of its description
// before curses changes anything on the terminal.
#pragma once

namespace rovat::term {

// False after writing the one-line reason to standard error: the type is
// unknown, or it cannot move the cursor (dumb, a printing terminal).
bool usable_terminal_type(const char* type);

// Makes type's description the one tigetstr answers from, without a
// screen; false when there is none.
bool load_terminal_description(const char* type);

}  // namespace rovat::term
