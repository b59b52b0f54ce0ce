#include "support/key_trace.h"

namespace rovat::test {

KeyTrace::KeyTrace(HeadlessProgram& h) {
    h.platform.before_key = [this, &h](size_t key) {
        screens_.push_back(h.program.screen.video());
        bells_.push_back(h.platform.bells);
        auto action = actions_.find(key);
        if (action != actions_.end()) action->second();
    };
}

std::string KeyTrace::text(size_t key, int r, int c, int count) const {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += static_cast<char>(screens_.at(key).cells[r * screen_columns + c + i].character);
    return out;
}

uint8_t KeyTrace::attribute(size_t key, int r, int c) const {
    return screens_.at(key).cells[r * screen_columns + c].attribute;
}

bool KeyTrace::attributes_are(size_t key, int r, int c, int count, uint8_t attribute) const {
    for (int i = 0; i < count; ++i)
        if (screens_.at(key).cells[r * screen_columns + c + i].attribute != attribute) return false;
    return true;
}

}  // namespace rovat::test
