/*
 * Before each scripted read, appends the screen and bell count, then runs that key's action; the
 * trace must outlive the run.
 */
#include "support/key_trace.h"

namespace rovat::test {

KeyTrace::KeyTrace(HeadlessProgram& h) {
    h.platform.before_key = [this, &h](size_t key) {
        screens_.push_back(frame_of(h.program.screen));
        bells_.push_back(h.platform.bells);
        auto action = actions_.find(key);
        if (action != actions_.end()) action->second();
    };
}

}  // namespace rovat::test
