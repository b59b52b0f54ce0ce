// The Options menu: Color and print Name.
#pragma once

namespace rovat {

struct Program;

void toggle_colors(Program& program);
void edit_report_title_name(Program& program);

}  // namespace rovat
