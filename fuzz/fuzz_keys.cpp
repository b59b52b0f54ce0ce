// The key decoder under byte streams built from pieces whose keys are known:
// characters (ASCII and UTF-8), registered sequences split anywhere within
// the delay, Alt-digit and ESC Tab, a lone Escape that the delay decides,
// control sequences nobody registered (of any length), and bytes that are no UTF-8 between
// them. Each piece must give exactly its keys, leave nothing undecided, and
// only the bad bytes may count as dropped. Mouse reports, in both formats,
// must give exactly their report and no key, also when their rest comes
// later than the delay.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_bytes.h"
#include "platform/terminal_keys.h"

namespace {

using rovat::Key;
using rovat::term::KeyDecoder;
using rovat::term::TermInput;

constexpr int max_delay = 200;

using Input = rovat::fuzz::FuzzBytes;

struct Check {
    KeyDecoder& decoder;
    int delay;
    int piece = 0;
    Key expected[8] = {};
    int count = 0;
    // A mouse report expected at a cell, and what arrived.
    int report_line = -1, report_column = -1;
    int reports = 0;
    bool report_matches = false;

    [[noreturn]] void mismatch(const char* what) const {
        std::fprintf(stderr, "key decoder differs at piece %d: %s\n", piece, what);
        std::abort();
    }
    void expect(Key k) { expected[count++] = k; }
    void expect_input(TermInput in) {
        Key k{};
        if (rovat::term::to_bios_key(in, k)) expect(k);
    }
    // Feeds bytes, the first elapsed after the last, the rest split into
    // reads that arrive within the delay.
    void feed(Input& in, const uint8_t* bytes, size_t length, int elapsed) {
        for (size_t i = 0; i < length; ++i) {
            const int gap = i == 0 ? elapsed : (in.next() & 1 ? in.next() % delay : 0);
            decoder.feed(bytes[i], gap);
            drain();
        }
    }
    Key got[64] = {};
    int got_count = 0;
    void drain() {
        rovat::term::Decoded d{};
        while (decoder.next(d)) {
            if (d.is_mouse) {
                ++reports;
                report_matches = d.mouse.line == report_line && d.mouse.column == report_column;
                continue;
            }
            if (got_count == 64) mismatch("too many keys");
            got[got_count++] = d.key;
        }
    }
    void finish(bool dropped, bool pending) {
        drain();
        if (decoder.escape_pending() != pending) mismatch("escape pending");
        if (decoder.take_dropped() != dropped) mismatch("dropped");
        if (got_count != count) mismatch("another number of keys");
        if (reports != (report_line >= 0 ? 1 : 0)) mismatch("another number of mouse reports");
        if (reports == 1 && !report_matches) mismatch("a report at another cell");
        reports = 0;
        report_line = report_column = -1;
        for (int k = 0; k < count; ++k) {
            if (got[k].character != expected[k].character || got[k].scan != expected[k].scan) mismatch("another key");
        }
        count = got_count = 0;
        ++piece;
    }
};

size_t encode(uint32_t c, uint8_t* out) {
    if (c < 0x80) {
        out[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | c >> 6);
        out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | c >> 12);
        out[1] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | c >> 18);
    out[1] = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

// A decoder as built for a terminal, one per delay, copied for each input:
// registering the sequences anew would cost more than most inputs.
KeyDecoder fresh_decoder(int delay) {
    static std::unique_ptr<KeyDecoder> built[max_delay + 1];
    auto& decoder = built[delay];
    if (!decoder) {
        decoder = std::make_unique<KeyDecoder>(delay);
        for (int i = 0; i < rovat::term::extra_sequence_count; ++i)
            decoder->add_sequence(rovat::term::extra_sequences[i].bytes, rovat::term::extra_sequences[i].key_code);
    }
    return *decoder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int delay = 1 + data[0] % max_delay;
    KeyDecoder decoder = fresh_decoder(delay);
    Check check{decoder, delay};
    Input in{data + 1, size - 1};
    while (in.more()) {
        const uint8_t kind = in.next() % 9, a = in.next(), b = in.next();
        // Between pieces any time may pass.
        const int elapsed = in.next() % (3 * delay);
        uint8_t bytes[300];
        size_t length = 0;
        bool dropped = false;
        switch (kind) {
            case 0: {  // an ASCII character, ESC aside
                const uint8_t c = a % 0x80 == 27 ? 'e' : a % 0x80;
                bytes[length++] = c;
                check.expect_input(TermInput{false, c});
                break;
            }
            case 1: {  // a valid character beyond ASCII, no surrogate
                uint32_t c = 0x80 + ((static_cast<uint32_t>(a) << 8 | b) * 17u) % (0x110000 - 0x80);
                if (c >= 0xD800 && c <= 0xDFFF) c += 0x800;
                length = encode(c, bytes);
                check.expect_input(TermInput{false, c});
                break;
            }
            case 2: {  // a registered sequence
                const auto& s = rovat::term::extra_sequences[a % rovat::term::extra_sequence_count];
                length = std::strlen(s.bytes);
                std::memcpy(bytes, s.bytes, length);
                check.expect_input(TermInput{true, static_cast<uint32_t>(s.key_code)});
                break;
            }
            case 3:  // Alt-digit or ESC Tab
                bytes[length++] = 27;
                if (a % 11 == 10) {
                    bytes[length++] = 9;
                    check.expect(Key{0, rovat::scan::tab});
                } else {
                    const int digit = a % 10;
                    bytes[length++] = static_cast<uint8_t>('0' + digit);
                    check.expect(
                        Key{0, static_cast<uint8_t>(digit == 0 ? rovat::scan::f10 : rovat::scan::f1 + digit - 1)});
                }
                break;
            case 4: {  // a lone Escape: undecided until the delay has passed
                bytes[0] = 27;
                check.feed(in, bytes, 1, elapsed);
                check.finish(false, true);
                decoder.idle(delay - 1 - b % delay);
                check.finish(false, true);
                decoder.idle(delay + b);
                check.expect(Key{27, rovat::scan::escape});
                check.finish(false, false);
                continue;
            }
            case 5: {  // a control sequence nobody registered: parameters (any number), final byte q
                bytes[length++] = 27;
                bytes[length++] = '[';
                // Perhaps begun as an SGR mouse report is: one that turns out
                // to be none is a sequence like any other.
                if (b & 0x20) bytes[length++] = '<';
                const int parameters = b & 0x40 ? 30 + a : a % 12;
                for (int i = 0; i < parameters; ++i)
                    bytes[length++] = static_cast<uint8_t>(i % 3 == 2 ? ';' : '0' + b % 10);
                bytes[length++] = 'q';
                check.expect(Key{0, rovat::scan::unused});
                break;
            }
            case 8: {  // a mouse report: SGR with any button, or X10 within its 223 cells
                check.report_line = b % 100;
                check.report_column = a;
                if (b & 0x80) {
                    length = static_cast<size_t>(std::snprintf(reinterpret_cast<char*>(bytes), sizeof bytes,
                                                               "\033[<%d;%d;%d%c", a % 130, a + 1, b % 100 + 1,
                                                               a & 1 ? 'M' : 'm'));
                } else {
                    check.report_column = a % 223;
                    const uint8_t x10[6] = {27,
                                            '[',
                                            'M',
                                            static_cast<uint8_t>(32 + b % 4),
                                            static_cast<uint8_t>(33 + a % 223),
                                            static_cast<uint8_t>(33 + b % 100)};
                    length = sizeof x10;
                    std::memcpy(bytes, x10, length);
                }
                // Over a slow link the rest may come later than the delay.
                if (a & 0x40) {
                    check.feed(in, bytes, 3, elapsed);
                    for (size_t i = 3; i < length; ++i) {
                        decoder.feed(bytes[i], in.next() * 4 % KeyDecoder::rest_wait_ms);
                        check.drain();
                    }
                    check.finish(false, false);
                    continue;
                }
                break;
            }
            default: {  // bytes that are no UTF-8: one to three of them
                // Bytes that never begin a character, then perhaps a lead byte
                // left open (it cannot take a continuation byte from here).
                static constexpr uint8_t bad[] = {0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xFF};
                static constexpr uint8_t leads[] = {0xC3, 0xE2, 0xF0};
                for (int i = 0; i < a % 3; ++i) bytes[length++] = bad[(b + i * 7) % sizeof bad];
                bytes[length++] = b & 0x80 ? leads[b % 3] : bad[b % sizeof bad];
                // Overlong, surrogate and too large forms, whole.
                if (a % 5 == 4) {
                    static constexpr uint8_t forms[][4] = {
                        {0xE0, 0x80, 0xAF, 0}, {0xED, 0xA0, 0x80, 0}, {0xF4, 0x90, 0x80, 0x80}};
                    const auto& f = forms[b % 3];
                    length = f[3] == 0 ? 3 : 4;
                    std::memcpy(bytes, f, length);
                }
                // A lead byte left open is cut short by the next piece, or stays open.
                dropped = true;
                check.feed(in, bytes, length, elapsed);
                // Close an open lead with ASCII so that it counts here.
                const uint8_t close = 'z';
                check.feed(in, &close, 1, 0);
                check.expect_input(TermInput{false, close});
                check.finish(dropped, false);
                continue;
            }
        }
        check.feed(in, bytes, length, elapsed);
        check.finish(dropped, false);
    }
    return 0;
}
