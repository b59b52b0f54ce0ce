// The menu bar and its pull-downs: a state machine drawn from slot A, moved
// by keys and by clicks on its titles and items.
#pragma once

namespace rovat {

struct Program;

// Returns when closed (the caller then looks at quit_requested); New and a
// successful Open throw PageCycleEntry instead. It opens on the bar at
// Files, or with open_title (from menu_title_at) on that title's pull-down.
void run_menu(Program& program, int open_title = -1);
// The menu title shown at a cell of row 1, or -1.
int menu_title_at(int row, int column);

}  // namespace rovat
