// The recovery file: while the record differs from its saved state, the
// session keeps it in the state directory, so that a kill, a crash or a power
// cut loses nothing stored and at most two seconds of typing; the next start
// offers it back.
#pragma once
#include <cstdint>

#include "app/recovery_format.h"

namespace rovat {

struct Program;

// How long a half-typed entry waits, without a key, before it is kept.
inline constexpr int typing_pause_ms = 2000;

// At start-up: the state directory, when the platform keeps one.
void open_recovery(Program& program);
// Before the first menu: every file that an ended session of this host left
// is offered (newest first), removed when it equals its report on disk, or
// refused and set aside when damaged. True when one was recovered: the run
// then begins as after an Open of it.
bool offer_recovery(Program& program);

// Before each key of an entry: writes the file when the record or its saved
// state changed since the last write, removes it when the record equals its
// saved state again. typed is the entry as typed so far.
void keep_recovery(Program& program, const RecoveryEntry& typed);
// True when typed is not yet in the file: the key read then waits at most
// typing_pause_ms, after which keep_typed_entry writes it.
bool typed_entry_due(const Program& program, const RecoveryEntry& typed);
void keep_typed_entry(Program& program, const RecoveryEntry& typed);

// At an end the user chose (Quit), and after an emergency copy that holds the work.
void drop_recovery(Program& program);
// At the very end: one line on standard error when no recovery file could be kept.
void finish_recovery(Program& program);

}  // namespace rovat
