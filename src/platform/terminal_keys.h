// Terminal input to PC BIOS keys. Curses turns byte sequences into key
// codes; what is left is the ESC decision (a lone Escape, Alt-digit, ESC Tab)
// and the table from terminal keys to (character, scan code). Both are pure,
// so they are tested without a terminal and without sleeping.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace rovat::term {

// One unit of curses input: a character (get_wch's OK) or a key code
// (KEY_CODE_YES).
struct TermInput {
    bool function_key;
    uint32_t code;
};

// The BIOS key of one input; false for terminal events that are not keys
// (resize, mouse).
bool to_bios_key(TermInput input, Key& key);

// A sequence registered with define_key when the terminal description does
// not know it (TERM set for another terminal); key_code is a curses code.
struct ExtraSequence {
    const char* bytes;
    int key_code;
};
extern const ExtraSequence extra_sequences[];
extern const int extra_sequence_count;

// Decides what an ESC means from what follows it and when: a digit or Tab
// arriving within the delay makes Alt-digit (F1-F10, 0 being F10) or
// Shift-Tab; anything else, or nothing within the delay, leaves ESC alone
// and the other input is taken on its own.
class KeyDecoder {
public:
    explicit KeyDecoder(int escape_delay_ms) : delay_(escape_delay_ms) {}

    // One input that arrived elapsed_ms after the input before it.
    void feed(TermInput input, int elapsed_ms);
    // Nothing more has arrived elapsed_ms after the last input.
    void idle(int elapsed_ms);
    bool escape_pending() const { return escape_pending_; }
    // The next decided key, oldest first; false when there is none.
    bool next(Key& key);
    int delay() const { return delay_; }

private:
    void push(Key key);
    void take(TermInput input);

    int delay_;
    bool escape_pending_ = false;
    static constexpr int queue_size = 4;  // one input decides at most two keys
    Key queue_[queue_size] = {};
    int head_ = 0;
    int count_ = 0;
};

}  // namespace rovat::term
