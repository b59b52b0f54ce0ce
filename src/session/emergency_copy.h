// The copy of an unsaved report made when the program is ended from outside
// (hang-up, termination, a terminal gone), so that nothing typed is lost.
#pragma once

namespace rovat {

struct Program;

// When the record differs from what New, Open or Save last kept, writes it as
// a new report file named after Save's default, DEFAULT.save ("rovat.save"
// without one), or DEFAULT.save.1 ... .99 when those exist: in the working
// directory, else in $HOME. No file is ever replaced. One line on standard
// error says where the copy went. Called from the main flow, never from a
// signal handler. True when a copy was written.
bool write_emergency_copy(Program& program);

}  // namespace rovat
