// Walks a page's field table: one edit_field per visit, go-to links at once,
// follow-ups and the page command after continue.
#include "app/program.h"
#include "forms/page_table.h"
#include "forms/pages.h"
#include "session/field_editor.h"

namespace rovat {

PageCommand edit_page(Program& program, const PageTable& table) {
    AppState& state = program.state;
    state.current_page = table.page;
    program.screen.set_attributes(status_row, 0, screen_columns, program.config.menu_attribute);
    // A recovered entry begins at its field.
    const RecoveryEntry& resumed = program.resumed_entry;
    int position =
        resumed.page == static_cast<uint8_t>(table.page) && resumed.position < table.count ? resumed.position : 0;
    for (;;) {
        const FieldDescriptor field = describe_field(table, position, state.day_window);
        const FieldResult result = edit_field(program, field);
        if (result.entered && table.fields[position].follow_up) show_field_value(program, field);
        if (result.go_to) {
            position = result.position;
            continue;
        }
        if (table.fields[position].follow_up) show_field_value(program, field);
        if (result.command != PageCommand::none || position == table.count - 1) return result.command;
        ++position;
    }
}

}  // namespace rovat
