#include "platform/terminal_keys.h"

#include <curses.h>

#include "core/cp437.h"

namespace rovat::term {
namespace {

constexpr Key extended(uint8_t scan_code) { return Key{0, scan_code}; }

struct KeyRow {
    int code;
    Key key;
};

// Keypad duplicates (A1 C1 A3 C3) and the vt220 Find/Select keys are the
// same keys on the PC keyboard.
constexpr KeyRow key_table[] = {
    {KEY_ENTER, {13, scan::enter}},
    {KEY_BTAB, extended(scan::tab)},
    {KEY_BACKSPACE, {8, scan::backspace}},
    {KEY_UP, extended(scan::up)},
    {KEY_DOWN, extended(scan::down)},
    {KEY_LEFT, extended(scan::left)},
    {KEY_RIGHT, extended(scan::right)},
    {KEY_HOME, extended(scan::home)},
    {KEY_A1, extended(scan::home)},
    {KEY_FIND, extended(scan::home)},
    {KEY_END, extended(scan::end)},
    {KEY_C1, extended(scan::end)},
    {KEY_SELECT, extended(scan::end)},
    {KEY_PPAGE, extended(scan::page_up)},
    {KEY_A3, extended(scan::page_up)},
    {KEY_NPAGE, extended(scan::page_down)},
    {KEY_C3, extended(scan::page_down)},
    {KEY_IC, extended(scan::insert)},
    {KEY_DC, extended(scan::del)},
};

Key character_key(uint32_t character) {
    switch (character) {
        case 13:
        case 10: return Key{13, scan::enter};  // nonl: Enter is CR; LF from Ctrl-J
        case 9: return Key{9, scan::tab};
        case 8:
        case 0x7F: return Key{8, scan::backspace};
        case 27: return Key{27, scan::escape};
        case 0: return extended(scan::unused);  // Ctrl-Space: nothing a field can take
        default: break;
    }
    // Ctrl-C, Ctrl-S, Ctrl-Z, Ctrl-\ and the other control characters are
    // typed characters (raw mode keeps them from the terminal driver).
    if (character < 0x20) return Key{static_cast<uint8_t>(character), 0};
    const int code = cp437_from_unicode(static_cast<char32_t>(character));
    if (code < 0) return extended(scan::unused);
    return Key{static_cast<uint8_t>(code), 0};
}

}  // namespace

const ExtraSequence extra_sequences[] = {
    {"\033OP", KEY_F(1)},     {"\033OQ", KEY_F(2)},     {"\033OR", KEY_F(3)},     {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},   {"\033[12~", KEY_F(2)},   {"\033[13~", KEY_F(3)},   {"\033[14~", KEY_F(4)},
    {"\033[15~", KEY_F(5)},   {"\033[[A", KEY_F(1)},    {"\033[[B", KEY_F(2)},    {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)},    {"\033[[E", KEY_F(5)},    {"\033[Z", KEY_BTAB},     {"\033OM", KEY_ENTER},
};
const int extra_sequence_count = sizeof extra_sequences / sizeof extra_sequences[0];

bool to_bios_key(TermInput input, Key& key) {
    if (!input.function_key) {
        key = character_key(input.code);
        return true;
    }
    const int code = static_cast<int>(input.code);
    if (code == KEY_RESIZE || code == KEY_MOUSE) return false;
    if (code >= KEY_F(1) && code <= KEY_F(10)) {
        key = extended(static_cast<uint8_t>(scan::f1 + (code - KEY_F(1))));
        return true;
    }
    for (const KeyRow& row : key_table) {
        if (row.code == code) {
            key = row.key;
            return true;
        }
    }
    key = extended(scan::unused);
    return true;
}

void KeyDecoder::feed(TermInput input, int elapsed_ms) {
    if (escape_pending_) {
        escape_pending_ = false;
        if (elapsed_ms < delay_ && !input.function_key) {
            if (input.code >= '0' && input.code <= '9') {
                // Alt-1 .. Alt-9, Alt-0: F1 .. F10
                const uint32_t digit = input.code == '0' ? 10 : input.code - '0';
                push(extended(static_cast<uint8_t>(scan::f1 + digit - 1)));
                return;
            }
            if (input.code == 9) {
                push(extended(scan::tab));
                return;
            }
        }
        push(Key{27, scan::escape});
    }
    take(input);
}

void KeyDecoder::idle(int elapsed_ms) {
    if (escape_pending_ && elapsed_ms >= delay_) {
        escape_pending_ = false;
        push(Key{27, scan::escape});
    }
}

void KeyDecoder::take(TermInput input) {
    if (!input.function_key && input.code == 27) {
        escape_pending_ = true;
        return;
    }
    Key key{};
    if (to_bios_key(input, key)) push(key);
}

void KeyDecoder::push(Key key) {
    if (count_ == queue_size) return;  // the reader drains after each input
    queue_[(head_ + count_) % queue_size] = key;
    ++count_;
}

bool KeyDecoder::next(Key& key) {
    if (count_ == 0) return false;
    key = queue_[head_];
    head_ = (head_ + 1) % queue_size;
    --count_;
    return true;
}

}  // namespace rovat::term
