/*
 * Looks terminal types up in the terminfo database, either to test one and free its description
 * again, or to load one and keep it current.
 */
#include "platform/terminal_type.h"

#include <curses.h>
#include <term.h>  // its capability macros stay in this file
#include <unistd.h>

#include <cstdio>

namespace rovat::term {

bool usable_terminal_type(const char* type) {
    int error = 0;
    if (type[0] == '\0' || setupterm(type, STDOUT_FILENO, &error) != OK) {
        std::fprintf(stderr, "rovat: unknown terminal type '%s'; try TERM=xterm-256color\n", type);
        return false;
    }
    const char* move = tigetstr("cup");
    const bool addressable = move != nullptr && move != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    if (!addressable) {
        std::fprintf(stderr, "rovat: terminal type '%s' cannot move the cursor; try TERM=xterm-256color\n", type);
        return false;
    }
    return true;
}

bool load_terminal_description(const char* type) {
    TERMINAL* previous = cur_term;
    int error = 0;
    const bool loaded = setupterm(type, -1, &error) == OK;
    // setupterm may hand back the description already in use, or leave it in place on failure.
    // Deleting it then would leave cur_term pointing at freed memory.
    if (previous != nullptr && previous != cur_term) del_curterm(previous);
    return loaded;
}

}  // namespace rovat::term
