// The parts of files.h that need no file system: names as the screen and
// the file system spell them, the name list, and the standard streams. Kept
// apart from files.cpp so that another file layer (the session fuzzer's,
// held in memory) can stand in for that one alone.
#include "platform/files.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cp437.h"
#include "platform/descriptor_io.h"

namespace rovat::os {

void write_standard_output(const char* text) { (void)write_fully(STDOUT_FILENO, text, std::strlen(text)); }
void write_standard_error(const char* text) { (void)write_fully(STDERR_FILENO, text, std::strlen(text)); }

void write_standard_error_shown(const char* text) {
    char shown[256];
    size_t n = 0;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || n >= sizeof shown - 2) {
            (void)write_fully(STDERR_FILENO, shown, n);
            n = 0;
            if (*p == '\0') break;
        }
        const auto byte = static_cast<unsigned char>(*p);
        const auto following = static_cast<unsigned char>(p[1]);
        if (byte == 0xC2 && following >= 0x80 && following <= 0x9F) {
            shown[n++] = '?';
            ++p;
        } else {
            shown[n++] = byte < 0x20 || byte == 0x7F ? '?' : *p;
        }
    }
}
bool write_standard_output(const void* bytes, size_t count) { return write_fully(STDOUT_FILENO, bytes, count); }

const char* home_directory() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

bool expand_home(const char* path, char* out, size_t size) {
    const bool tilde = path[0] == '~' && (path[1] == '\0' || path[1] == '/');
    const char* home = home_directory();
    // With no home directory the "~" stays as typed and names nothing.
    int n = tilde && home[0] != '\0' ? std::snprintf(out, size, "%s%s", home, path + 1)
                                     : std::snprintf(out, size, "%s", path);
    return n >= 0 && static_cast<size_t>(n) < size;
}

bool native_from_cp437(const uint8_t* text, int count, char* out, size_t size) {
    size_t n = 0;
    for (int i = 0; i < count; ++i) {
        // Only printable characters can be typed; anything else becomes '?'.
        const uint8_t code = text[i];
        const char32_t c = code >= 0x20 && code != 0x7F ? cp437_glyph(code).unicode : U'?';
        char bytes[3];
        const size_t length = static_cast<size_t>(encode_utf8(c, bytes));
        if (n + length >= size) return false;
        std::memcpy(out + n, bytes, length);
        n += length;
    }
    out[n] = '\0';
    return true;
}

int cp437_from_native(const char* name, uint8_t* out, int width) {
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    int count = 0;
    while (*p != 0) {
        // One UTF-8 sequence; a byte that starts none stands for itself as '?'.
        int length = *p < 0x80 ? 1 : (*p & 0xE0) == 0xC0 ? 2 : (*p & 0xF0) == 0xE0 ? 3 : (*p & 0xF8) == 0xF0 ? 4 : 0;
        char32_t c = length == 1 ? *p : length == 2 ? (*p & 0x1Fu) : length == 3 ? (*p & 0x0Fu) : (*p & 0x07u);
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            c = (c << 6) | (p[i] & 0x3Fu);
        }
        int code = '?';
        if (length == 0) {
            length = 1;
        } else if (c >= 0x20 && c < 0x7F) {
            code = static_cast<int>(c);
        } else if (const int byte = cp437_from_unicode(c); byte >= 0x80) {
            code = byte;  // the control pictures below 0x20 are no file-name characters
        }
        if (count < width) out[count] = static_cast<uint8_t>(code);
        ++count;
        p += length;
    }
    return count;
}

uint64_t NameList::file_size(size_t i) const {
    uint64_t size = 0;
    std::memcpy(&size, arena_.data() + starts_[i], sizeof size);
    return size;
}

void NameList::clear() {
    arena_.clear();
    starts_.clear();
}

void NameList::add(const char* name, uint64_t size) {
    starts_.push_back(static_cast<uint32_t>(arena_.size()));
    const auto* bytes = reinterpret_cast<const char*>(&size);
    arena_.insert(arena_.end(), bytes, bytes + sizeof size);
    arena_.insert(arena_.end(), name, name + std::strlen(name) + 1);
}

namespace {
// A name's first eight bytes as a number, the first byte the most
// significant, and whether the name ends among them. Two different names
// compare as strcmp compares them even when bytes past the end of one are
// counted: its terminating 0 is below the other's byte there. available
// counts the bytes from name to the end of its arena.
struct NameKey {
    uint64_t value;
    bool ends;
};
NameKey name_key(const char* name, size_t available) {
    uint64_t word = 0;
    if (available >= sizeof word) {
        std::memcpy(&word, name, sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
        for (size_t i = 0; i < available; ++i) word |= uint64_t{static_cast<uint8_t>(name[i])} << (56 - 8 * i);
    }
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7F, top = 0x8080808080808080;
    const uint64_t zeros = ~(((word & low7) + low7) | word) & top;  // the top bit of each byte 0
    return {word, zeros != 0};
}
}  // namespace

void NameList::sort() {
    if (starts_.empty()) return;  // an empty arena has no data to point into
    // Most names differ in their first eight bytes, which compare as one
    // number; strcmp goes on only past them.
    const char* names = arena_.data() + sizeof(uint64_t);
    const size_t end = arena_.size() - sizeof(uint64_t);
    std::sort(starts_.begin(), starts_.end(), [names, end](uint32_t a, uint32_t b) {
        const NameKey first = name_key(names + a, end - a), second = name_key(names + b, end - b);
        if (first.value != second.value) return first.value < second.value;
        // The same eight bytes end both names (the same name) or neither.
        return !first.ends && std::strcmp(names + a + sizeof(uint64_t), names + b + sizeof(uint64_t)) < 0;
    });
}

}  // namespace rovat::os
