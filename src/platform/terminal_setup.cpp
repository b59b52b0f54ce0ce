#include "platform/terminal_setup.h"

#include <curses.h>
#include <term.h>  // its capability macros stay in this file

namespace rovat::term {

bool set_up_terminal(const char* type, int fd) {
    int error = 0;
    return setupterm(type, fd, &error) == OK;
}

void release_terminal() {
    if (cur_term != nullptr) del_curterm(cur_term);
    cur_term = nullptr;
}

}  // namespace rovat::term
