// Temporary definitions until the form pages land; remove when replaced.
#include "app/program.h"
#include "forms/field_editor.h"
#include "forms/help.h"
#include "forms/pages.h"
#include "menus/menu.h"
#include "report/totals.h"
#include "screen/prompts.h"

namespace rovat {
void show_page_data(Program& p, int page) {
    p.state.current_page = static_cast<uint8_t>(page);
    recalculate_totals(p);
}
void show_help(Program& p, uint8_t) { wait_key(p.screen); }
// Handles one key per call and reports through page_command: 9 for F9, 10 for F10, 11 when the
// menu has requested quitting.
static void edit_page(Program& p, int page) {
    p.state.current_page = static_cast<uint8_t>(page);
    // Cleared before the wait, so that a command from an earlier page is not taken for this one's.
    p.state.page_command = 0;
    Key k = wait_key(p.screen);
    // Function keys carry character 0, so both parts of the key are tested.
    if (k.character == 0 && k.scan == scan::f9) p.state.page_command = 9;
    if (k.character == 0 && k.scan == scan::f10) p.state.page_command = 10;
    if (k.character == 27) {
        run_menu(p);
        if (p.state.quit_requested) p.state.page_command = 11;
    }
}
void edit_page1(Program& p) { edit_page(p, 1); }
void edit_page2(Program& p) { edit_page(p, 2); }
void edit_page3(Program& p) { edit_page(p, 3); }
}  // namespace rovat
