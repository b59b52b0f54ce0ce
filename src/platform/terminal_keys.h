// Terminal input to PC BIOS keys: the bytes the terminal sends, decoded
// here rather than by curses so that bytes that are no character are
// dropped without losing the keys after them. Characters are UTF-8 (or a
// single-byte locale's), key sequences are the terminal description's key
// strings plus known variants, and an ESC is decided by what follows it and
// when (a lone Escape, Alt-digit, ESC Tab, a mouse report). The decoder is pure: bytes and
// elapsed times in, keys out, so it is tested without a terminal and
// without sleeping.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal_mouse.h"

namespace rovat::term {

// One decoded unit: a character or a key code (curses' KEY_ numbers).
struct TermInput {
    bool function_key;
    uint32_t code;
};

// The BIOS key of one input; false for terminal events that are not keys
// (resize, mouse).
bool to_bios_key(TermInput input, Key& key);

// A sequence the decoder knows besides the terminal description's, for a
// TERM set for another terminal; key_code is a curses code.
struct ExtraSequence {
    const char* bytes;
    int key_code;
};
extern const ExtraSequence extra_sequences[];
extern const int extra_sequence_count;

// What the decoder decides: a key, or a mouse report.
struct Decoded {
    bool is_mouse;
    Key key;
    MouseReport mouse;
};

class KeyDecoder {
public:
    static constexpr int max_sequence = 32;  // longer escape sequences are swallowed whole as one unused key
    // How long the rest of a mouse report, or of a sequence being
    // swallowed, is waited for: their start is no Escape typed by hand.
    static constexpr int rest_wait_ms = 1000;
    static constexpr int max_sequences = 160;

    // byte_characters: in a single-byte locale, the character each byte
    // stands for (U+FFFD for none); nullptr for UTF-8.
    explicit KeyDecoder(int escape_delay_ms, const char32_t* byte_characters = nullptr);

    // A key sequence that starts with ESC; others, and any beyond
    // max_sequences, are refused (false). The first of two equal ones holds.
    bool add_sequence(const char* bytes, int key_code);

    // One byte that arrived elapsed_ms after the byte before it.
    void feed(uint8_t byte, int elapsed_ms);
    // Nothing more has arrived elapsed_ms after the last byte.
    void idle(int elapsed_ms);
    // An ESC waits for what follows it: idle must be called after wait_limit.
    bool escape_pending() const { return pending_length_ > 0; }
    // How long after the last byte the pending bytes are decided without
    // more: the delay, longer once a mouse report or a long sequence has begun.
    int wait_limit() const;
    // The next decided key or mouse report, oldest first; false when there is none.
    bool next(Decoded& decoded);
    // The same for keys alone: mouse reports are passed over.
    bool next(Key& key);
    // Whether bytes that are not valid UTF-8 were dropped since the last call.
    bool take_dropped();
    int delay() const { return delay_; }

private:
    struct Sequence {
        uint8_t bytes[max_sequence];
        int length;
        int key_code;
    };

    void take(uint8_t byte);
    void take_character(uint8_t byte);
    void decide();
    void swallow(uint8_t byte);
    void time_out();
    void fall_apart();
    void drop_partial_character();
    void push_input(TermInput input);
    void push(Key key);
    void push(const Decoded& decoded);
    bool decide_mouse_report();
    int match(bool& longer);
    // The sequences that begin with the first length pending bytes.
    struct Range {
        int first, last;  // [first, last) of sequences_
        uint8_t byte;  // the pending byte it was narrowed by
    };
    Range range_of(int length);
    int lower_bound(const uint8_t* bytes, int length) const;
    bool begins_with(int index, const uint8_t* bytes, int length) const;

    int delay_;
    const char32_t* byte_characters_;
    Sequence sequences_[max_sequences] = {};
    int sequence_count_ = 0;
    int longest_ = 0;
    // ranges_[n] for the first n pending bytes, n up to ranges_known_: each
    // byte narrows the range of the bytes before it, once, as it arrives.
    Range ranges_[max_sequence + 1] = {};
    int ranges_known_ = 0;
    uint8_t pending_[max_sequence] = {};
    int pending_length_ = 0;
    bool swallowing_ = false;  // a control sequence too long to hold, until its final byte
    // The SGR mouse report pending, read up to its last byte, and what that
    // gave (as parse_mouse_report): each byte is read once, not the whole
    // report again at every byte.
    SgrReader sgr_{};
    int sgr_result_ = 0;
    // A UTF-8 character begun: its value so far, the bytes still to come and
    // the least value its length may encode.
    uint32_t partial_ = 0;
    int partial_needed_ = 0;
    uint32_t partial_minimum_ = 0;
    bool dropped_ = false;
    // One byte can decide at most a whole pending sequence's bytes as keys.
    static constexpr int queue_size = 2 * max_sequence;
    Decoded queue_[queue_size] = {};
    int head_ = 0;
    int count_ = 0;
};

// Registers the current terminal description's key strings (the one
// setupterm loaded last) and then the extra sequences.
void add_terminal_sequences(KeyDecoder& decoder);

}  // namespace rovat::term
