#include "support/terminal_description.h"

#include <curses.h>
#include <term.h>  // its capability macros stay in this file

namespace rovat::test {

bool load_terminal_description(const char* type) {
    TERMINAL* previous = cur_term;
    int error = 0;
    const bool loaded = setupterm(type, -1, &error) == OK;
    if (previous != nullptr && previous != cur_term) del_curterm(previous);
    return loaded;
}

}  // namespace rovat::test
