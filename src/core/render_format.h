// Which printer settings name a rendered file: the printer port hands those
// to the virtual printer, which writes them.
#pragma once
#include <cstddef>

#include "core/ascii.h"

namespace rovat {

enum class RenderFormat { none, pdf, png };

// By the path's ending, ".pdf" or ".png" in any letter case.
inline RenderFormat render_format(const char* path) {
    if (path == nullptr) return RenderFormat::none;
    size_t length = 0;
    while (path[length] != '\0') ++length;
    if (length <= 4 || path[length - 4] != '.') return RenderFormat::none;
    char ending[3];
    for (int i = 0; i < 3; ++i) ending[i] = upper(path[length - 3 + i]);
    if (ending[0] == 'P' && ending[1] == 'D' && ending[2] == 'F') return RenderFormat::pdf;
    if (ending[0] == 'P' && ending[1] == 'N' && ending[2] == 'G') return RenderFormat::png;
    return RenderFormat::none;
}

}  // namespace rovat
