// The one field editor every form field is typed into.
#pragma once
#include <cstdint>

namespace rovat {

struct Program;

// Links are positions in the same page's field table.
struct FieldDescriptor {
    uint16_t record_offset;
    uint8_t length;
    uint8_t decimals;
    uint8_t column;
    uint8_t row;
    uint8_t next_field;
    uint8_t previous_field;
    uint8_t help_id;
    char kind;  // 'a' text, 'n' numeric
    uint8_t up_field;
    uint8_t down_field;
    uint8_t shift_left_field;
    uint8_t shift_right_field;
    uint8_t own_field;
};

// What ends a page's editing besides its last field: F9 or F10, or what
// the menu opened from a field leaves to do.
enum class PageCommand : uint8_t { none, previous, next, quit, new_report, opened_report };

struct FieldResult {
    bool go_to;            // false: continue
    uint8_t position;      // the link, when go_to
    bool entered = false;  // ended as Enter ends it before the go-to (a click on another field)
    PageCommand command = PageCommand::none;  // after continue: none goes on to the next position
};

FieldResult edit_field(Program& program, const FieldDescriptor& field);

}  // namespace rovat
