// The virtual printer: renders a printer byte stream (the dot-matrix
// printer's ESC/P or the laser printer's PCL, as the program sends them) to
// a PDF (a page per printed sheet, ruling as vector lines, the text
// selectable) or to PNG images at 150 dpi (the first sheet in the named
// file, any further sheet N beside it as NAME-N.png), on the sheet's own
// paper or on A4 or US Letter.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/render_format.h"

namespace rovat {

// The paper a sheet is rendered on: the printer's own sheet (US Letter for
// both printers' streams), or A4 or US Letter, the sheet scaled to fit
// with its quarter-inch margins kept and centred.
enum class Paper : uint8_t { sheet, letter, a4 };

// The system's paper (libpaper: PAPERSIZE, else the file PAPERCONF names,
// else /etc/papersize): A4 when it says a4, US Letter for any other size.
Paper system_paper();

// False, with a one-line reason in error (when given), when the output
// cannot be written or its format is unknown. The format is told by the
// name's ending unless given; further PNG sheets go to NAME-N.png (NAME-N
// for a name without the ending).
bool render_print_stream(const uint8_t* bytes, size_t count, const char* output_path, char* error, size_t error_size,
                         RenderFormat format = RenderFormat::none, Paper paper = Paper::sheet);
// The same, in the given format, to an open descriptor such as standard
// output. A PNG stream holds one image, so a printout of several sheets is
// refused before anything is written.
bool render_print_stream_to(const uint8_t* bytes, size_t count, RenderFormat format, int descriptor, char* error,
                            size_t error_size, Paper paper = Paper::sheet);

}  // namespace rovat
