// The help texts: lines of exactly 35 characters, keyed by a one-byte id.
#pragma once
#include <cstdint>

namespace rovat {

inline constexpr int help_line_length = 35;
inline constexpr uint8_t help_end = 99;

struct HelpText {
    uint8_t line_count;
    const char* lines;  // line_count * 35 characters, no terminators between them
};

struct HelpEntry {
    uint8_t id;
    const HelpText* text;  // none for the end marker
};

// Searched from the first entry; ends with the entry of id 99.
extern const HelpEntry help_table[];
// The text of an id, or none.
const HelpText* find_help(uint8_t id);

}  // namespace rovat
