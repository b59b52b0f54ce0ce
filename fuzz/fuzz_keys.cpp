// The key decoder under any inputs and timings, against a model of the ESC
// decision written here: ESC followed within the delay by a digit is
// Alt-digit (F1..F10), by Tab is Shift-Tab; anything else leaves ESC alone
// and the other input counts on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/terminal_keys.h"

namespace {

using rovat::Key;
using rovat::term::TermInput;

struct Model {
    int delay = 0;
    bool pending = false;
    Key expected[8] = {};
    int count = 0;
    void push(Key k) { expected[count++] = k; }

    void feed(TermInput in, int elapsed) {
        if (pending) {
            pending = false;
            const bool within = elapsed < delay && !in.function_key;
            if (within && in.code >= '0' && in.code <= '9') {
                push(Key{0, static_cast<uint8_t>(in.code == '0' ? rovat::scan::f10 : rovat::scan::f1 + in.code - '1')});
                return;
            }
            if (within && in.code == 9) {
                push(Key{0, rovat::scan::tab});
                return;
            }
            push(Key{27, rovat::scan::escape});
        }
        if (!in.function_key && in.code == 27) {
            pending = true;
            return;
        }
        Key own{};
        if (rovat::term::to_bios_key(in, own)) push(own);
    }
    void idle(int elapsed) {
        if (pending && elapsed >= delay) {
            pending = false;
            push(Key{27, rovat::scan::escape});
        }
    }
};

TermInput input_for(uint8_t kind, uint8_t value, uint8_t high) {
    if (kind & 1) return TermInput{true, 0x101u + (static_cast<uint32_t>(high) << 8 | value) % 0x200u};
    static constexpr uint32_t interesting[] = {27, 9, 13, 10, 8, 127, 0, 3, 0xA0, 0x2500, 0x1F600, 0x110000};
    switch ((kind >> 1) & 3) {
        case 0: return TermInput{false, static_cast<uint32_t>('0' + value % 10)};
        case 1: return TermInput{false, interesting[value % (sizeof interesting / sizeof interesting[0])]};
        case 2: return TermInput{false, value};
        default: return TermInput{false, static_cast<uint32_t>(high) << 8 | value};
    }
}

[[noreturn]] void mismatch(int step, const char* what) {
    std::fprintf(stderr, "key decoder differs from the model at input %d: %s\n", step, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int delay = 1 + data[0] % 200;
    rovat::term::KeyDecoder decoder(delay);
    Model model;
    model.delay = delay;
    int step = 0;
    for (size_t i = 1; i + 4 <= size; i += 4, ++step) {
        const uint8_t kind = data[i], value = data[i + 1], high = data[i + 2];
        const int elapsed = data[i + 3] < 128 ? data[i + 3] % (2 * delay + 1) : data[i + 3];
        if ((kind & 0xC0) == 0xC0) {
            decoder.idle(elapsed);
            model.idle(elapsed);
        } else {
            const TermInput in = input_for(kind, value, high);
            decoder.feed(in, elapsed);
            model.feed(in, elapsed);
        }
        if (decoder.escape_pending() != model.pending) mismatch(step, "escape pending");
        for (int k = 0; k < model.count; ++k) {
            Key got{};
            if (!decoder.next(got)) mismatch(step, "a key missing");
            if (got.character != model.expected[k].character || got.scan != model.expected[k].scan)
                mismatch(step, "another key");
        }
        Key extra{};
        if (decoder.next(extra)) mismatch(step, "a key too many");
        model.count = 0;
    }
    return 0;
}
