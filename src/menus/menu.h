// The menu bar and its pull-downs: a keyboard-only state machine drawn
// from slot A.
#pragma once

namespace rovat {

struct Program;

// Returns when closed (the caller then looks at quit_requested); New and a
// successful Open throw PageCycleEntry instead.
void run_menu(Program& program);

}  // namespace rovat
