// rovat: the weekly travel-expense report, on this terminal.
#include <cstring>

#include "app/program.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace {

constexpr const char* usage_text =
    "Usage: rovat [--help | --version]\n"
    "\n"
    "rovat fills in, saves and prints a one-week travel-expense report on three\n"
    "80 x 25 form pages. It needs a terminal of at least 80 x 24.\n"
    "\n"
    "Files:\n"
    "  rovat.cfg    colour scheme and printer type, in the start-up directory\n"
    "  rovat.nam    the name printed at the top of the report, likewise\n"
    "  report files 1681 bytes each, under any name; Open lists them\n"
    "  NAME.save    an unsaved report, kept when rovat is ended by a hang-up,\n"
    "               SIGTERM or a lost terminal (see RECOVERY in rovat(1))\n"
    "\n"
    "Keys:\n"
    "  Tab, Enter, arrows   move between fields; Enter stores the typed value\n"
    "  Shift-Tab            previous field\n"
    "  F1 (Alt-1)           help for the field\n"
    "  F3, F4 (Alt-3, Alt-4) show earlier or later days of the week\n"
    "  F9, F10 (Alt-9, Alt-0) previous or next page\n"
    "  Escape               the menu bar (Files, Print, Setup, Quit, ...)\n"
    "  Alt-digit, typed as Escape and the digit together, stands for F1..F10\n"
    "  where the terminal keeps the function keys for itself.\n"
    "\n"
    "Environment:\n"
    "  ROVAT_PRINTER  where Print sends the printer's bytes: unset, the file\n"
    "                 rovat.prn; a path, that file or device; '|command', the\n"
    "                 command's standard input (e.g. '|lp -o raw'); a name\n"
    "                 ending in .pdf or .png, the page as the printer would\n"
    "                 print it (see rovat-render --help)\n"
    "  ROVAT_RENDER   the renderer for .pdf and .png (rovat-render beside rovat,\n"
    "                 else on PATH)\n"
    "  ESCDELAY       milliseconds to wait after Escape for a key sequence (50)\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        rovat::os::write_standard_output(usage_text);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        rovat::os::write_standard_output("rovat 1.2\n");
        return 0;
    }
    if (argc > 1) {
        rovat::os::write_standard_error("rovat: unknown argument '");
        rovat::os::write_standard_error(argv[1]);
        rovat::os::write_standard_error("'\nUsage: rovat [--help | --version]\n");
        return 2;
    }
    std::unique_ptr<rovat::TerminalPlatform> platform = rovat::TerminalPlatform::open();
    if (!platform) return 2;
    return rovat::run_application(*platform);
}
