// The virtual printer: renders a printer byte stream (the dot-matrix
// printer's ESC/P or the laser printer's PCL, as the program sends them) to
// a PDF (a US Letter page per printed sheet, ruling as vector lines, the
// text selectable) or to PNG images at 150 dpi (the first sheet in the named
// file, any further sheet N beside it as NAME-N.png).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/render_format.h"

namespace rovat {

// False, with a one-line reason in error (when given), when the output
// cannot be written or its name has neither ending.
bool render_print_stream(const uint8_t* bytes, size_t count, const char* output_path, char* error,
                         size_t error_size);

}  // namespace rovat
