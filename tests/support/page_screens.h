// The real program's screens as a terminal test waits for them, and the way
// out from a page being edited.
#pragma once
#include "support/tmux.h"

namespace rovat::test {

// The menu on its Files title, with no pull-down.
bool menu_open(const TermScreen& s);
// The Files pull-down back on Save after a save.
bool save_current(const TermScreen& s);
// A page being edited: no title highlighted and no pull-down open.
bool editing_page(const TermScreen& s);
// From a page being edited: Escape, Quit, Enter; the exit status.
int quit_from_page(Tmux& tmux);

}  // namespace rovat::test
