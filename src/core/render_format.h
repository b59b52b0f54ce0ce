// Which printer settings name a rendered file: the printer port hands those
// to the virtual printer, which writes them.
#pragma once
#include <cstddef>

namespace rovat {

enum class RenderFormat { none, pdf, png };

// By the path's ending, ".pdf" or ".png" in any letter case.
inline RenderFormat render_format(const char* path) {
    if (path == nullptr) return RenderFormat::none;
    size_t length = 0;
    while (path[length] != '\0') ++length;
    if (length <= 4 || path[length - 4] != '.') return RenderFormat::none;
    char ending[3];
    for (int i = 0; i < 3; ++i) {
        const char c = path[length - 3 + i];
        ending[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    if (ending[0] == 'p' && ending[1] == 'd' && ending[2] == 'f') return RenderFormat::pdf;
    if (ending[0] == 'p' && ending[1] == 'n' && ending[2] == 'g') return RenderFormat::png;
    return RenderFormat::none;
}

}  // namespace rovat
