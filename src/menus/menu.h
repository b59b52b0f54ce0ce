// The menu bar and its pull-downs: a state machine drawn from slot A, moved
// by keys and by clicks on its titles and items.
#pragma once

namespace rovat {

struct Program;

// What the program does once the menu has closed: go back to where it was
// opened from, end, or start the page cycle again on a new or an opened report.
enum class MenuOutcome { closed, quit, new_report, opened_report };

// Opens on the bar at Files, or with open_title (from menu_title_at) on
// that title's pull-down.
MenuOutcome run_menu(Program& program, int open_title = -1);
// The menu title shown at a cell of row 1, or -1.
int menu_title_at(int row, int column);

}  // namespace rovat
