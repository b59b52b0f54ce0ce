// rovat-render STREAM OUTPUT: prints a saved printer byte stream (such as
// rovat.prn, or standard input for '-') on the virtual printer, to a PDF or
// PNG file. rovat runs it for a printer setting naming such a file.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "vprint/vprint.h"

namespace {

constexpr int status_failed = 1, status_usage = 2;
// A printed report is a few kilobytes; this only keeps a device such as
// /dev/zero from filling memory.
constexpr size_t max_stream = 64u << 20;

constexpr const char* usage =
    "Usage: rovat-render STREAM OUTPUT\n"
    "Prints a saved printer byte stream (such as rovat.prn; - for standard input)\n"
    "on a virtual printer.\n"
    "The stream's language, ESC/P (Epson-compatible dot matrix) or PCL (HP LaserJet),\n"
    "is told from its escape sequences.\n"
    "  OUTPUT ending in .pdf: a PDF, one US Letter page per printed sheet.\n"
    "  OUTPUT ending in .png: a 150 dpi image of the first sheet; any further\n"
    "                         sheet N goes to OUTPUT-N.png beside it.\n"
    "Exit status: 0 done, 1 the stream cannot be read or the output written, 2 usage.\n";

bool read_stream(const char* path, std::vector<uint8_t>& bytes) {
    rovat::os::File file;
    if (!(std::strcmp(path, "-") == 0 ? file.open_standard_input() : file.open_read(path))) return false;
    uint8_t buffer[65536];
    for (;;) {
        const long n = file.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        if (bytes.size() + static_cast<size_t>(n) > max_stream) return false;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << usage;
        return 0;
    }
    if (argc != 3) {
        std::cerr << "rovat-render: expected STREAM and OUTPUT (see rovat-render --help)\n";
        return status_usage;
    }
    if (rovat::render_format(argv[2]) == rovat::RenderFormat::none) {
        std::cerr << "rovat-render: " << argv[2] << ": the output name must end in .pdf or .png\n";
        return status_usage;
    }
    std::vector<uint8_t> bytes;
    if (!read_stream(argv[1], bytes)) {
        std::cerr << "rovat-render: cannot read " << argv[1] << "\n";
        return status_failed;
    }
    char error[512];
    if (!rovat::render_print_stream(bytes.data(), bytes.size(), argv[2], error, sizeof error)) {
        std::cerr << "rovat-render: " << error << "\n";
        return status_failed;
    }
    return 0;
}
