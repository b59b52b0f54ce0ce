// What the screen showed each time the program read a key, so a test can
// look at a dialog that the following keys remove again.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/headless_program.h"
#include "support/screen_picture.h"

namespace rovat::test {

class KeyTrace {
public:
    // Records from now on; h must outlive the run.
    explicit KeyTrace(HeadlessProgram& h);
    // The index the next scripted key will have: the screen recorded there
    // is the one the user saw before pressing it.
    static size_t next(const HeadlessProgram& h) { return h.platform.script.size(); }

    // Runs action just before key is read (after its screen is recorded).
    void at(size_t key, std::function<void()> action) { actions_[key] = std::move(action); }

    bool has(size_t key) const { return key < screens_.size(); }
    // The screen and cursor before key: for screen_shows and message_shown.
    const Frame& frame(size_t key) const { return screens_.at(key); }
    std::string text(size_t key, int r, int c, int count) const { return cells_text(frame(key).video, r, c, count); }
    uint8_t attribute(size_t key, int r, int c) const {
        return frame(key).video.cells[r * screen_columns + c].attribute;
    }
    bool attributes_are(size_t key, int r, int c, int count, uint8_t attribute) const {
        return cells_have(frame(key).video, r, c, count, attribute);
    }
    int bells(size_t key) const { return bells_.at(key); }

private:
    std::vector<Frame> screens_;
    std::vector<int> bells_;
    std::map<size_t, std::function<void()>> actions_;
};

}  // namespace rovat::test
