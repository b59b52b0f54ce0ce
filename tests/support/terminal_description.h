// A terminal description loaded without a screen, so that tigetstr answers
// about a terminal type other than the one in use (the key decoder's tests).
#pragma once

namespace rovat::test {

// Makes type's description the one tigetstr answers from; false when there
// is none.
bool load_terminal_description(const char* type);

}  // namespace rovat::test
