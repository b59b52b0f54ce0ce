/*
 * Recognises screens by a few telltale cells and texts, and leaves a page by sending each key only
 * after the screen it needs has appeared.
 */
#include "support/page_screens.h"

namespace rovat::test {

bool menu_open(const TermScreen& s) { return s.cell(1, 15).reverse(); }
bool save_current(const TermScreen& s) { return s.cell(5, 16).reverse() && !s.contains("Enter Filename"); }
bool editing_page(const TermScreen& s) {
    return !menu_open(s) && s.cell(2, 15).text != "╤" && s.line(24).find("ESC-Menu") != std::string::npos;
}

int quit_from_page(Tmux& tmux) {
    tmux.send({"Escape"});
    // -1 means an expected screen never came.
    if (!tmux.wait_for(menu_open)) return -1;
    tmux.send({"q"});
    if (!tmux.wait_for_text("Quit       ")) return -1;
    tmux.send({"Enter"});
    return tmux.wait_for_exit();
}

}  // namespace rovat::test
