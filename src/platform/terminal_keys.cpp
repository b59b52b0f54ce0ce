#include "platform/terminal_keys.h"

#include <curses.h>

#include <cstdio>
#include <cstring>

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
    {KEY_ENTER, {13, scan::enter}},         {KEY_BTAB, extended(scan::tab)},      {KEY_BACKSPACE, {8, scan::backspace}},
    {KEY_UP, extended(scan::up)},           {KEY_DOWN, extended(scan::down)},     {KEY_LEFT, extended(scan::left)},
    {KEY_RIGHT, extended(scan::right)},     {KEY_HOME, extended(scan::home)},     {KEY_A1, extended(scan::home)},
    {KEY_FIND, extended(scan::home)},       {KEY_END, extended(scan::end)},       {KEY_C1, extended(scan::end)},
    {KEY_SELECT, extended(scan::end)},      {KEY_PPAGE, extended(scan::page_up)}, {KEY_A3, extended(scan::page_up)},
    {KEY_NPAGE, extended(scan::page_down)}, {KEY_C3, extended(scan::page_down)},  {KEY_IC, extended(scan::insert)},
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

// Other terminals' and the other cursor-key mode's strings, for a TERM set
// for another terminal or a terminal that ignores the keypad mode.
const ExtraSequence extra_sequences[] = {
    {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},  {"\033[Z", KEY_BTAB},
    {"\033OM", KEY_ENTER},  {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},
    {"\033OD", KEY_LEFT},   {"\033[H", KEY_HOME},    {"\033[F", KEY_END},    {"\033OH", KEY_HOME},
    {"\033OF", KEY_END},    {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},   {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},    {"\033[5~", KEY_PPAGE},
    {"\033[6~", KEY_NPAGE},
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

namespace {

// The terminal description's key strings and their curses codes.
struct KeyCapability {
    const char* name;
    int key_code;
};
constexpr KeyCapability key_capabilities[] = {
    {"kcuu1", KEY_UP},   {"kcud1", KEY_DOWN}, {"kcub1", KEY_LEFT},    {"kcuf1", KEY_RIGHT}, {"khome", KEY_HOME},
    {"kend", KEY_END},   {"kpp", KEY_PPAGE},  {"knp", KEY_NPAGE},     {"kich1", KEY_IC},    {"kdch1", KEY_DC},
    {"kent", KEY_ENTER}, {"kcbt", KEY_BTAB},  {"kbs", KEY_BACKSPACE}, {"ka1", KEY_A1},      {"ka3", KEY_A3},
    {"kb2", KEY_B2},     {"kc1", KEY_C1},     {"kc3", KEY_C3},        {"kfnd", KEY_FIND},   {"kslt", KEY_SELECT},
    {"kbeg", KEY_BEG},
};

void add_capability(KeyDecoder& decoder, const char* name, int key_code) {
    const char* text = tigetstr(name);
    if (text != nullptr && text != reinterpret_cast<const char*>(-1)) decoder.add_sequence(text, key_code);
}

}  // namespace

void add_terminal_sequences(KeyDecoder& decoder) {
    for (const KeyCapability& k : key_capabilities) add_capability(decoder, k.name, k.key_code);
    for (int n = 1; n <= 63; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "kf%d", n);
        add_capability(decoder, name, KEY_F(n));
    }
    for (int i = 0; i < extra_sequence_count; ++i)
        decoder.add_sequence(extra_sequences[i].bytes, extra_sequences[i].key_code);
}

KeyDecoder::KeyDecoder(int escape_delay_ms, const char32_t* byte_characters)
    : delay_(escape_delay_ms), byte_characters_(byte_characters) {}

namespace {
// memcmp's order for the few bytes of a key sequence, inline: a library
// call at each step of the search cost more than the search.
int compare_bytes(const uint8_t* a, const uint8_t* b, int count) {
    for (int i = 0; i < count; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}
}  // namespace

// The sequences are kept in byte order, a prefix before what extends it,
// so that those a run of bytes begins are found together by halving.
int KeyDecoder::lower_bound(const uint8_t* bytes, int length) const {
    int low = 0, high = sequence_count_;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const Sequence& s = sequences_[middle];
        const int common = s.length < length ? s.length : length;
        const int order = compare_bytes(s.bytes, bytes, common);
        if (order < 0 || (order == 0 && s.length < length)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

bool KeyDecoder::begins_with(int index, const uint8_t* bytes, int length) const {
    if (index >= sequence_count_) return false;
    const Sequence& s = sequences_[index];
    return s.length >= length && compare_bytes(s.bytes, bytes, length) == 0;
}

bool KeyDecoder::add_sequence(const char* bytes, int key_code) {
    const size_t length = std::strlen(bytes);
    if (length < 2 || length >= max_sequence || bytes[0] != '\033' || sequence_count_ == max_sequences) return false;
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes);
    const int at = lower_bound(raw, static_cast<int>(length));
    if (begins_with(at, raw, static_cast<int>(length)) && sequences_[at].length == static_cast<int>(length))
        return false;
    for (int i = sequence_count_; i > at; --i) sequences_[i] = sequences_[i - 1];
    ++sequence_count_;
    Sequence& s = sequences_[at];
    std::memcpy(s.bytes, bytes, length);
    s.length = static_cast<int>(length);
    s.key_code = key_code;
    if (s.length > longest_) longest_ = s.length;
    ranges_known_ = 0;
    return true;
}

void KeyDecoder::feed(uint8_t byte, int elapsed_ms) {
    if (pending_length_ > 0 && elapsed_ms >= wait_limit()) time_out();
    take(byte);
}

void KeyDecoder::idle(int elapsed_ms) {
    if (pending_length_ > 0 && elapsed_ms >= wait_limit()) time_out();
}

int KeyDecoder::wait_limit() const {
    const bool mouse_report = pending_length_ >= 3 && pending_[1] == '[' && (pending_[2] == '<' || pending_[2] == 'M');
    if (swallowing_ || mouse_report) return delay_ > rest_wait_ms ? delay_ : rest_wait_ms;
    return delay_;
}

// A range of the first n pending bytes stays known while those bytes are
// the ones it was narrowed by (each level checks its own byte, from the
// first up); the rest is worked out from the last one that still holds.
KeyDecoder::Range KeyDecoder::range_of(int length) {
    int known = 0;
    while (known < length && known < ranges_known_ && ranges_[known + 1].byte == pending_[known]) ++known;
    Range range = known == 0 ? Range{0, sequence_count_, 0} : ranges_[known];
    if (known == length) return range;
    for (int position = known; position < length; ++position) {
        // Within the range all share the bytes before position: one that
        // ends there sorts first, the others in the order of their byte at
        // position.
        const uint8_t byte = pending_[position];
        int low = range.first;
        if (low < range.last && sequences_[low].length == position) ++low;
        int high = range.last;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (sequences_[middle].bytes[position] < byte)
                low = middle + 1;
            else
                high = middle;
        }
        const int first = low;
        high = range.last;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (sequences_[middle].bytes[position] <= byte)
                low = middle + 1;
            else
                high = middle;
        }
        range = Range{first, low, byte};
        ranges_[position + 1] = range;
    }
    ranges_known_ = length;
    return range;
}

// The key code of the sequence the pending bytes spell (-1 for none);
// longer tells whether a longer sequence begins with them.
int KeyDecoder::match(bool& longer) {
    longer = false;
    // Past the longest sequence, as in a long report, nothing can match.
    if (pending_length_ > longest_) return -1;
    const Range range = range_of(pending_length_);
    if (range.first == range.last) return -1;
    const Sequence& s = sequences_[range.first];
    if (s.length > pending_length_) {
        longer = true;
        return -1;
    }
    longer = range.last - range.first > 1;
    return s.key_code;
}

void KeyDecoder::take(uint8_t byte) {
    if (swallowing_) {
        swallow(byte);
        return;
    }
    if (pending_length_ > 0) {
        pending_[pending_length_++] = byte;
        decide();
        return;
    }
    if (byte == 27) {
        drop_partial_character();
        pending_[0] = byte;
        pending_length_ = 1;
        return;
    }
    take_character(byte);
}

// A mouse report (ESC [ < or ESC [ M and what follows) is taken whole
// before the sequences are looked at; true when the pending bytes are, or
// may still become, one.
bool KeyDecoder::decide_mouse_report() {
    if (pending_length_ < 3 || pending_[1] != '[' || (pending_[2] != '<' && pending_[2] != 'M')) return false;
    MouseReport report{};
    int taken = 0;
    if (pending_[2] == 'M') {
        taken = parse_mouse_report(pending_, static_cast<size_t>(pending_length_), report);
    } else if (pending_length_ == 3) {
        sgr_ = SgrReader{};
        sgr_result_ = 0;
    } else if (sgr_result_ == 0) {
        // The pending bytes only grow while they may still be a report, and
        // once they are none no later byte makes them one.
        const int last = pending_length_ - 1;
        sgr_result_ = sgr_.take(pending_[last], static_cast<size_t>(last), report);
        taken = sgr_result_;
    } else {
        taken = -1;
    }
    if (taken < 0) return false;  // no report after all: an undescribed sequence
    if (taken > 0) {
        pending_length_ = 0;
        push(Decoded{true, {}, report});
    }
    return true;
}

// The pending bytes have just grown by one.
void KeyDecoder::decide() {
    if (decide_mouse_report()) return;
    bool longer = false;
    const int code = match(longer);
    if (longer) return;  // the rest may follow within the delay
    if (code >= 0) {
        pending_length_ = 0;
        push_input(TermInput{true, static_cast<uint32_t>(code)});
        return;
    }
    // What was pending before this byte may itself be a whole sequence that
    // a longer one begins with.
    const uint8_t byte = pending_[--pending_length_];
    const int shorter = match(longer);
    if (shorter >= 0) {
        pending_length_ = 0;
        push_input(TermInput{true, static_cast<uint32_t>(shorter)});
        take(byte);
        return;
    }
    pending_[pending_length_++] = byte;
    const uint8_t second = pending_[1];
    if (pending_length_ == 2) {
        if (byte >= '0' && byte <= '9') {
            // Alt-1 .. Alt-9, Alt-0: F1 .. F10
            const int digit = byte == '0' ? 10 : byte - '0';
            pending_length_ = 0;
            push(extended(static_cast<uint8_t>(scan::f1 + digit - 1)));
            return;
        }
        if (byte == 9) {
            pending_length_ = 0;
            push(extended(scan::tab));
            return;
        }
        if (byte == '[' || byte == 'O') return;
        fall_apart();
        return;
    }
    // A control sequence nobody described (a modified cursor key, a report):
    // parameters, then one final byte; the whole of it is one unused key, as
    // is one too long to hold.
    const bool final_byte = byte >= 0x40 && byte <= 0x7E;
    if (second == '[' && byte >= 0x20 && byte <= 0x3F) {
        // Too long to hold: the rest is passed over up to the final byte.
        if (pending_length_ == max_sequence) swallowing_ = true;
        return;
    }
    if ((second == '[' && (final_byte || byte >= 0x20) && byte <= 0x7E) ||
        (second == 'O' && pending_length_ == 3 && final_byte)) {
        pending_length_ = 0;
        push(extended(scan::unused));
        return;
    }
    fall_apart();
}

// A byte of a control sequence too long to hold: parameters are passed
// over, a final byte ends it as one unused key; anything else ends it too
// and counts on its own.
void KeyDecoder::swallow(uint8_t byte) {
    if (byte >= 0x20 && byte <= 0x3F) return;
    swallowing_ = false;
    pending_length_ = 0;
    push(extended(scan::unused));
    if (byte < 0x40 || byte > 0x7E) take(byte);
}

// Nothing followed the pending bytes within the wait.
void KeyDecoder::time_out() {
    if (swallowing_) {
        swallowing_ = false;
        pending_length_ = 0;
        push(extended(scan::unused));
        return;
    }
    while (pending_length_ > 0) {
        bool longer = false;
        const int code = match(longer);
        if (code >= 0) {
            pending_length_ = 0;
            push_input(TermInput{true, static_cast<uint32_t>(code)});
            return;
        }
        fall_apart();
    }
}

// The pending bytes are no sequence: ESC is Escape and the bytes after it
// count on their own.
void KeyDecoder::fall_apart() {
    uint8_t rest[max_sequence];
    const int count = pending_length_ - 1;
    std::memcpy(rest, pending_ + 1, static_cast<size_t>(count));
    pending_length_ = 0;
    push(Key{27, scan::escape});
    for (int i = 0; i < count; ++i) take(rest[i]);
}

void KeyDecoder::drop_partial_character() {
    if (partial_needed_ == 0) return;
    partial_needed_ = 0;
    dropped_ = true;
}

void KeyDecoder::take_character(uint8_t byte) {
    if (byte_characters_ != nullptr) {
        push_input(TermInput{false, byte_characters_[byte]});
        return;
    }
    if (partial_needed_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            partial_ = partial_ << 6 | (byte & 0x3Fu);
            if (--partial_needed_ > 0) return;
            const bool valid =
                partial_ >= partial_minimum_ && partial_ <= 0x10FFFF && (partial_ < 0xD800 || partial_ > 0xDFFF);
            if (valid) {
                push_input(TermInput{false, partial_});
            } else {
                dropped_ = true;
            }
            return;
        }
        drop_partial_character();  // and the byte that cut it short starts afresh
    }
    if (byte < 0x80) {
        push_input(TermInput{false, byte});
        return;
    }
    struct Lead {
        uint8_t first, last, mask;
        int needed;
        uint32_t minimum;
    };
    // C0, C1 and F5..FF never begin a character; continuation bytes cannot.
    static constexpr Lead leads[] = {
        {0xC2, 0xDF, 0x1F, 1, 0x80}, {0xE0, 0xEF, 0x0F, 2, 0x800}, {0xF0, 0xF4, 0x07, 3, 0x10000}};
    for (const Lead& lead : leads) {
        if (byte < lead.first || byte > lead.last) continue;
        partial_ = byte & lead.mask;
        partial_needed_ = lead.needed;
        partial_minimum_ = lead.minimum;
        return;
    }
    dropped_ = true;
}

bool KeyDecoder::take_dropped() {
    const bool was = dropped_;
    dropped_ = false;
    return was;
}

void KeyDecoder::push_input(TermInput input) {
    Key key{};
    if (to_bios_key(input, key)) push(key);
}

void KeyDecoder::push(Key key) { push(Decoded{false, key, {}}); }

void KeyDecoder::push(const Decoded& decoded) {
    if (count_ == queue_size) return;  // the reader drains after each byte
    queue_[(head_ + count_) % queue_size] = decoded;
    ++count_;
}

bool KeyDecoder::next(Decoded& decoded) {
    if (count_ == 0) return false;
    decoded = queue_[head_];
    head_ = (head_ + 1) % queue_size;
    --count_;
    return true;
}

bool KeyDecoder::next(Key& key) {
    Decoded decoded{};
    while (next(decoded)) {
        if (decoded.is_mouse) continue;
        key = decoded.key;
        return true;
    }
    return false;
}

}  // namespace rovat::term
