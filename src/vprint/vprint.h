// The virtual printer: renders a printer byte stream (the dot-matrix
// printer's ESC/P or the laser printer's PCL, as the program sends them) to
// a PDF (a US Letter page per printed sheet, ruling as vector lines, the
// text selectable) or to PNG images at 150 dpi (the first sheet in the named
// file, any further sheet N beside it as NAME-N.png).
#pragma once
#include <cstddef>
#include <cstdint>

namespace rovat {

enum class RenderFormat { none, pdf, png };

// By the path's ending, ".pdf" or ".png" in any letter case. Inline: the
// printer port decides by it without linking the renderer.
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

// False, with a one-line reason in error (when given), when the output
// cannot be written or its name has neither ending.
bool render_print_stream(const uint8_t* bytes, size_t count, const char* output_path, char* error,
                         size_t error_size);

}  // namespace rovat
