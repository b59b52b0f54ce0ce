// rovat-render [--format=pdf|png] [--paper=a4|letter] STREAM OUTPUT: prints a saved printer byte
// stream (such as rovat.prn, or standard input for '-') on the virtual
// printer, to a PDF or PNG file or to standard output ('-'). rovat runs it
// for a printer setting naming such a file.
#include <unistd.h>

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
    "Usage: rovat-render [--format=pdf|png] [--paper=a4|letter] STREAM OUTPUT\n"
    "Prints a saved printer byte stream (such as rovat.prn; - for standard input)\n"
    "on a virtual printer.\n"
    "The stream's language, ESC/P (Epson-compatible dot matrix) or PCL (HP LaserJet),\n"
    "is told from its escape sequences.\n"
    "  OUTPUT ending in .pdf: a PDF, one page per printed sheet.\n"
    "  OUTPUT ending in .png: a 150 dpi image of the first sheet; any further\n"
    "                         sheet N goes to OUTPUT-N.png beside it.\n"
    "  --format=pdf|png       the format whatever OUTPUT ends with; needed for\n"
    "                         OUTPUT - (standard output, one PNG sheet at most).\n"
    "  --paper=a4|letter      the paper, A4 or US Letter; without it the system's\n"
    "                         (PAPERSIZE, PAPERCONF, /etc/papersize): A4 for a4,\n"
    "                         Letter for any other. The sheet is scaled to fit.\n"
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

void fail(const char* first, const char* second = "", const char* third = "") {
    std::cerr << "rovat-render: " << first << second << third << "\n";
}

// The stream to read, where the picture goes and in which format.
struct Request {
    rovat::RenderFormat format = rovat::RenderFormat::none;
    rovat::Paper paper = rovat::Paper::sheet;  // the system's, unless given
    const char* stream = nullptr;
    const char* output = nullptr;
};

// --format and the two operands; false once a bad argument has been named.
bool parse_arguments(int argc, char** argv, Request& request) {
    const char* operands[2];
    int operand_count = 0;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && std::strncmp(arg, "--format=", 9) == 0) {
            const bool pdf = std::strcmp(arg + 9, "pdf") == 0, png = std::strcmp(arg + 9, "png") == 0;
            if (!pdf && !png) {
                fail(arg, ": the format is pdf or png");
                return false;
            }
            request.format = pdf ? rovat::RenderFormat::pdf : rovat::RenderFormat::png;
        } else if (options && std::strncmp(arg, "--paper=", 8) == 0) {
            const bool a4 = std::strcmp(arg + 8, "a4") == 0, letter = std::strcmp(arg + 8, "letter") == 0;
            if (!a4 && !letter) {
                fail(arg, ": the paper is a4 or letter");
                return false;
            }
            request.paper = a4 ? rovat::Paper::a4 : rovat::Paper::letter;
        } else if (options && arg[0] == '-' && arg[1] != '\0') {
            fail("unknown option ", arg, " (see rovat-render --help)");
            return false;
        } else if (operand_count < 2) {
            operands[operand_count++] = arg;
        } else {
            operand_count = 3;
        }
    }
    if (operand_count != 2) {
        fail("expected STREAM and OUTPUT (see rovat-render --help)");
        return false;
    }
    request.stream = operands[0];
    request.output = operands[1];
    return true;
}

bool to_standard_output(const Request& request) { return std::strcmp(request.output, "-") == 0; }

// Without --format the output's name tells the format; false, once named,
// when nothing does or the picture would land on a terminal.
bool settle_format(Request& request) {
    const bool standard_output = to_standard_output(request);
    if (request.format == rovat::RenderFormat::none && !standard_output)
        request.format = rovat::render_format(request.output);
    if (request.format == rovat::RenderFormat::none) {
        fail(request.output, standard_output ? ": standard output needs --format=pdf or --format=png"
                                             : ": the output name must end in .pdf or .png, or give --format");
        return false;
    }
    // A PDF or PNG shown on a terminal is noise, and may be taken for commands.
    if (standard_output && ::isatty(1)) {
        fail("standard output is a terminal; redirect it to a file or a pipe");
        return false;
    }
    return true;
}

int render(const Request& request) {
    std::vector<uint8_t> bytes;
    if (!read_stream(request.stream, bytes)) {
        fail("cannot read ", request.stream);
        return status_failed;
    }
    char error[512];
    const rovat::Paper paper = request.paper != rovat::Paper::sheet ? request.paper : rovat::system_paper();
    const bool rendered =
        to_standard_output(request)
            ? rovat::render_print_stream_to(bytes.data(), bytes.size(), request.format, 1, error, sizeof error, paper)
            : rovat::render_print_stream(bytes.data(), bytes.size(), request.output, error, sizeof error,
                                         request.format, paper);
    if (!rendered) {
        fail(error);
        return status_failed;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << usage;
        return 0;
    }
    Request request;
    if (!parse_arguments(argc, argv, request) || !settle_format(request)) return status_usage;
    return render(request);
}
