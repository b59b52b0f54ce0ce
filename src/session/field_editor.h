// The one field editor every form field is typed into, and the page editor
// that walks a page's field table with it.
#pragma once
#include <cstdint>

#include "forms/page_table.h"
#include "menus/menu.h"

namespace rovat {

struct Program;

// What ends a page's editing besides its last field: F9 or F10, or what
// the menu opened from a field leaves to do.
enum class PageCommand : uint8_t { none, previous, next, quit, new_report, opened_report };

struct FieldResult {
    bool go_to;  // false: continue
    uint8_t position;  // the link, when go_to
    bool entered = false;  // ended as Enter ends it before the go-to (a click on another field)
    PageCommand command = PageCommand::none;  // after continue: none goes on to the next position
};

FieldResult edit_field(Program& program, const FieldDescriptor& field);

// The page editor every page table runs under: returns the page command
// that ended it, or none after the last field.
PageCommand edit_page(Program& program, const PageTable& table);
// What the page cycle does after the menu: none when it was only closed.
PageCommand page_command_of(MenuOutcome outcome);

}  // namespace rovat
