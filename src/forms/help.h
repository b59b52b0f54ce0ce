// Help texts keyed by a one-byte id, shown in a boxed popup.
#pragma once
#include <cstdint>

namespace rovat {

class Screen;

inline constexpr uint8_t help_menu = 1, help_rate = 88, help_printer_alignment = 98;

// Shows the popup and waits for one key (consumed); an unknown id shows
// nothing and waits for nothing. Slot A is left alone.
void show_help(Screen& screen, uint8_t id);

}  // namespace rovat
