// rovat: the weekly travel-expense report, on this terminal.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>

#include "app/program.h"
#include "cli/batch_print.h"
#include "cli/export.h"
#include "cli/import.h"
#include "cli/report_files.h"
#include "cli/summary.h"
#include "core/version.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "session/session.h"

namespace {

// Kept apart from usage_text so that usage_error can print the short forms alone, while --help
// prints both. Options added to take_option need a line here as well.
constexpr const char* usage_lines =
    "Usage: rovat [--no-mouse] [FILE]\n"
    "       rovat --print [--printer=epson|laserjet] FILE...\n"
    "       rovat --export=csv|json [FILE...]\n"
    "       rovat --export=csv-lines [FILE...]\n"
    "       rovat --import [--force] FILE\n"
    "       rovat --summary[=month|quarter|year|week] [--export=csv|json] [FILE...]\n"
    "       rovat -h | --help | --version\n";

constexpr const char* usage_text =
    "\n"
    "rovat fills in, saves and prints a one-week travel-expense report on three\n"
    "80 x 25 form pages. It needs a terminal of at least 80 x 24.\n"
    "\n"
    "  rovat FILE     opens the report FILE at page 1, as open-Old would; Save\n"
    "                 with an empty line writes it back\n"
    "  --print        prints the reports with no screen, as one job, through\n"
    "                 ROVAT_PRINTER as Print does: the printer type of rovat.cfg\n"
    "                 unless --printer is given, the name of rovat.nam\n"
    "  --export=csv   one CSV row (RFC 4180, UTF-8, CRLF) per report, with a\n"
    "                 header row; the columns are listed in rovat(1)\n"
    "  --export=json  a JSON array, one object per report with every field\n"
    "                 and total\n"
    "  --export=csv-lines  one CSV row per report, day and expense line\n"
    "                 with an amount, for pivot tables\n"
    "  --import FILE  writes the reports of FILE (what --export=json wrote; -\n"
    "                 for standard input) as report files here, each named by\n"
    "                 its \"file\"; an existing file is left alone, --force\n"
    "                 replaces it as Save does\n"
    "  --summary      the reports' totals by month of their week-ending date\n"
    "                 (=quarter, =year, =week: by those), an undated row and\n"
    "                 the grand total, as a table of 132 columns or, with\n"
    "                 --export=csv or --export=json, as CSV or JSON\n"
    "  --no-mouse     leaves the mouse to the terminal (its own text selection);\n"
    "                 so does ROVAT_MOUSE=0\n"
    "  Without FILE, --export and --summary take every report file of the\n"
    "  current directory but the emergency copies NAME.save and NAME.save.1\n"
    "  to .99.\n"
    "  Week-ending dates are read as MMDDYY, else YYMMDD; years 00-69 are\n"
    "  2000-2069, 70-99 are 1970-1999.\n"
    "  A FILE that is not a report is named on standard error and left out\n"
    "  (exit status 1); a bad FILE for rovat FILE, or a bad argument, exits with 2.\n"
    "\n"
    "Examples:\n"
    "  rovat week51\n"
    "  ROVAT_PRINTER=week51.pdf rovat --print week51\n"
    "  rovat --export=csv *.EXP > 2026.csv\n"
    "  rovat --export=json week51 | rovat --import --force -\n"
    "  rovat --summary=quarter\n"
    "\n"
    "Files:\n"
    "  rovat.cfg    colour scheme and printer type, in the start-up directory\n"
    "  rovat.nam    the name printed at the top of the report, likewise\n"
    "  report files 1681 bytes each, under any name; open-Old lists them\n"
    "  NAME.save    an unsaved report, kept when rovat is ended by a hang-up,\n"
    "               SIGTERM or a lost terminal (see RECOVERY in rovat(1))\n"
    "  $XDG_STATE_HOME/rovat (~/.local/state/rovat)  the recovery file of\n"
    "               unsaved work, offered back at the next start\n"
    "\n"
    "Keys:\n"
    "  Tab, Enter, arrows   move between fields; Enter stores the typed value\n"
    "  Shift-Tab            previous field\n"
    "  F1 (Alt-1)           help for the field\n"
    "  F3, F4 (Alt-3, Alt-4) show earlier or later days of the week\n"
    "  F9, F10 (Alt-9, Alt-0) previous or next page\n"
    "  Escape               the menu bar (Files, Options, Print, Quit, Help)\n"
    "  Alt-digit, typed as Escape and the digit together, stands for F1..F10\n"
    "  where the terminal keeps the function keys for itself.\n"
    "\n"
    "Environment:\n"
    "  ROVAT_PRINTER  where Print sends the printer's bytes: unset, the file\n"
    "                 rovat.prn; a path, that file or device; '|command', the\n"
    "                 command's standard input (e.g. '|lp -o raw'); a name\n"
    "                 ending in .pdf or .png, the page as the printer would\n"
    "                 print it (see rovat-render --help); 'lp:QUEUE', that CUPS\n"
    "                 queue, as PDF; 'lp-raw:QUEUE', the printer's own bytes\n"
    "                 through lp -o raw (an empty QUEUE: the default one)\n"
    "  ROVAT_RENDER   the renderer for .pdf and .png (rovat-render beside rovat,\n"
    "                 else on PATH)\n"
    "  ROVAT_MOUSE    0: the mouse is left to the terminal, as with --no-mouse\n"
    "  ESCDELAY       milliseconds to wait after Escape for a key sequence (50)\n"
    "  NO_COLOR       set and not empty: the screen shows the monochrome scheme;\n"
    "                 Color still switches the scheme saved in rovat.cfg\n";

// The help or the version on standard output: status 0, or 1 with a
// message when it could not all be written (a full disk, a closed output).
int write_output(std::initializer_list<const char*> texts) {
    // Stops at the first text that fails, so the message appears once and later texts are not
    // tried.
    for (const char* text : texts) {
        if (!rovat::os::write_standard_output(text, std::strlen(text))) {
            rovat::os::write_standard_error("rovat: standard output could not be written\n");
            return 1;
        }
    }
    return 0;
}

// Returns the exit status 2, so that a caller can print the problem and return in one statement.
// With a null argument the quoted part is left out.
int usage_error(const char* problem, const char* argument) {
    rovat::os::write_standard_error("rovat: ");
    rovat::os::write_standard_error(problem);
    if (argument != nullptr) {
        rovat::os::write_standard_error(" '");
        // The argument is the user's own text and goes out through a separate function, unlike the
        // fixed strings around it.
        rovat::os::write_standard_error_shown(argument);
        rovat::os::write_standard_error("'");
    }
    rovat::os::write_standard_error("\n");
    rovat::os::write_standard_error(usage_lines);
    return 2;
}

// rovat FILE: the report is read before the terminal is taken, so that a bad
// file ends the run with one line and the terminal untouched.
int open_with_report(const char* name, bool mouse) {
    // Checked before loading, so that a report is not opened under a name that Save could not use.
    // The limit in the message, 255 bytes, leaves one for the terminating zero.
    if (std::strlen(name) >= rovat::long_file_name_size) {
        rovat::cli::write_error_start(name);
        rovat::os::write_standard_error(": name too long for Save (255 bytes at most)\n");
        return 2;
    }
    // The record, the status and opened all live in this function until run_application returns,
    // so they outlast the whole session.
    auto record = std::make_unique<rovat::ReportRecord>();
    rovat::os::FileStatus status;
    // The load also fills status, which travels with the record and its name into the session.
    if (!rovat::cli::load_report_file(name, *record, &status)) return 2;
    std::unique_ptr<rovat::TerminalPlatform> platform = rovat::TerminalPlatform::open(mouse);
    if (!platform) return 2;
    const rovat::OpenedReport opened{*record, name, status};
    // The same platform object is passed for both of the first two parameters.
    return rovat::run_application(*platform, *platform, &opened);
}

// open has no option of its own: it is what remains when no mode option was given.
enum class Mode { open, print, export_csv, export_json, export_lines, import };

// What the command line asks for: the mode, the printer for --print, the
// mouse, --force for --import, and the report files after the options.
struct Arguments {
    // Stays at open until parse_arguments accepts a mode option.
    Mode mode = Mode::open;
    // from_config also means that no --printer was given, which settings_fit relies on.
    rovat::cli::PrinterChoice printer = rovat::cli::PrinterChoice::from_config;
    bool mouse = true;
    bool force = false;
    // A flag and not a Mode, because a summary can be combined with two of the export modes, which
    // then choose its format.
    bool summary = false;
    rovat::cli::SummaryPeriod period = rovat::cli::SummaryPeriod::month;
    // Points into argv, which outlives the run, so nothing is copied or freed; files is the number
    // of names from here.
    const char* const* names = nullptr;
    int files = 0;
};

// Tells parse_arguments what take_option did: put a mode into chosen, changed a setting in parsed,
// or recognized nothing and changed nothing.
enum class Taken { mode, setting, unknown };

// "--summary" and what follows it: nothing (by month) or "=PERIOD".
Taken take_summary(const char* rest, Arguments& parsed) {
    using rovat::cli::SummaryPeriod;
    struct PeriodOption {
        const char* name;
        SummaryPeriod period;
    };
    // The remainder is compared whole, with its equals sign: --summary=year leaves "=year", which
    // matches, while --summaryx leaves "x", which does not and is reported as unknown.
    static constexpr PeriodOption periods[] = {{"", SummaryPeriod::month},
                                               {"=month", SummaryPeriod::month},
                                               {"=quarter", SummaryPeriod::quarter},
                                               {"=year", SummaryPeriod::year},
                                               {"=week", SummaryPeriod::week}};
    for (const PeriodOption& p : periods)
        if (std::strcmp(rest, p.name) == 0) {
            parsed.summary = true;
            // A repeated --summary simply overwrites the period, so the last one counts.
            parsed.period = p.period;
            return Taken::setting;
        }
    return Taken::unknown;
}

// One option: a mode (into chosen) or a setting (into parsed).
Taken take_option(const char* a, Arguments& parsed, Mode& chosen) {
    struct ModeOption {
        const char* name;
        Mode mode;
    };
    static constexpr ModeOption modes[] = {
        {"--print", Mode::print},
        {"--export=csv", Mode::export_csv},
        {"--export=json", Mode::export_json},
        {"--export=csv-lines", Mode::export_lines},
        {"--import", Mode::import},
    };
    // Only exact matches count, so --export=xml or a bare --export falls through to unknown.
    for (const ModeOption& m : modes)
        if (std::strcmp(a, m.name) == 0) {
            // Written to chosen and not to parsed.mode, so that the caller can still compare it
            // with the mode given before.
            chosen = m.mode;
            return Taken::mode;
        }
    if (std::strcmp(a, "--printer=epson") == 0) {
        parsed.printer = rovat::cli::PrinterChoice::epson;
    } else if (std::strcmp(a, "--printer=laserjet") == 0) {
        parsed.printer = rovat::cli::PrinterChoice::laserjet;
    } else if (std::strcmp(a, "--no-mouse") == 0) {
        parsed.mouse = false;
    } else if (std::strcmp(a, "--force") == 0) {
        parsed.force = true;
    } else if (std::strncmp(a, "--summary", 9) == 0) {
        // Skips the nine characters of "--summary", so that only the period part is looked up.
        return take_summary(a + 9, parsed);
    } else {
        return Taken::unknown;
    }
    return Taken::setting;
}

// Options that only go with one mode.
bool settings_fit(const Arguments& parsed) {
    // Runs after all options are read, when the mode is final. The first mismatch is reported and
    // ends the check.
    if (parsed.printer != rovat::cli::PrinterChoice::from_config && parsed.mode != Mode::print) {
        usage_error("--printer goes with --print", nullptr);
        return false;
    }
    if (parsed.force && parsed.mode != Mode::import) {
        usage_error("--force goes with --import", nullptr);
        return false;
    }
    // Mode::open stands here for a summary without --export, shown as a table. Printing, importing
    // and the csv-lines export are refused.
    if (parsed.summary && parsed.mode != Mode::open && parsed.mode != Mode::export_csv &&
        parsed.mode != Mode::export_json) {
        usage_error("--summary goes alone or with --export=csv or --export=json", nullptr);
        return false;
    }
    return true;
}

// The options up to the first file name (or "--"); nothing once a bad one has
// been named on standard error.
std::optional<Arguments> parse_arguments(int argc, char** argv, bool mouse) {
    Arguments parsed;
    // Starts from the ROVAT_MOUSE setting; an option can only turn the mouse off, not back on.
    parsed.mouse = mouse;
    bool mode_given = false;
    int first_file = 1;
    // On leaving the loop, first_file is the index of the first name, or argc when there is none.
    for (; first_file < argc; ++first_file) {
        const char* a = argv[first_file];
        if (std::strcmp(a, "--") == 0) {
            // The "--" itself is stepped over, so that names after it may begin with a dash: in
            // "rovat -- -x" the one file is -x.
            ++first_file;
            break;
        }
        // A lone "-" counts as a name, as --import needs it for standard input. Options are not
        // looked for after the first name, so a later --force would be taken as a file.
        if (a[0] != '-' || a[1] == '\0') break;
        // Begins as the current mode, so it keeps a valid value when the option turns out to be a
        // setting.
        Mode chosen = parsed.mode;
        const Taken taken = take_option(a, parsed, chosen);
        if (taken == Taken::unknown) {
            usage_error("unknown argument", a);
            return std::nullopt;
        }
        if (taken == Taken::setting) continue;
        // Repeating the same mode is accepted, but --export=csv followed by --export=json is
        // refused. mode_given is needed because the first mode option always differs from the
        // default.
        if (mode_given && chosen != parsed.mode) {
            usage_error("only one of --print, --export and --import, not", a);
            return std::nullopt;
        }
        parsed.mode = chosen;
        mode_given = true;
    }
    // For "rovat --print a b", argc is 4 and first_file is 2, which gives two files starting at
    // argv[2].
    parsed.files = argc - first_file;
    parsed.names = argv + first_file;
    // Checked only now so that the order of options is free: --force may stand before --import.
    if (!settings_fit(parsed)) return std::nullopt;
    return parsed;
}

int summarise(const Arguments& arguments) {
    using rovat::cli::SummaryFormat;
    // settings_fit has let through only open, csv and json with a summary, so whatever is neither
    // csv nor json is the table.
    const SummaryFormat format = arguments.mode == Mode::export_csv    ? SummaryFormat::csv
                                 : arguments.mode == Mode::export_json ? SummaryFormat::json
                                                                       : SummaryFormat::table;
    return rovat::cli::summarise_reports(arguments.period, format, arguments.names, arguments.files);
}

// Checks the number of files for the modes that need one, then hands over. The result is the exit
// status of the process.
int run(const Arguments& arguments) {
    const int files = arguments.files;
    const char* const* names = arguments.names;
    // Must come before the switch, since a summary with --export=csv has the mode export_csv and
    // would otherwise run as a plain export.
    if (arguments.summary) return summarise(arguments);
    switch (arguments.mode) {
        case Mode::print:
            // Printing insists on names, whereas the exports pass a count of 0 on, which the help
            // text describes as every report file of the directory.
            if (files == 0) return usage_error("--print needs the report files to print", nullptr);
            return rovat::cli::print_reports(arguments.printer, names, files);
        case Mode::export_csv: return rovat::cli::export_reports(rovat::cli::ExportFormat::csv, names, files);
        case Mode::export_json: return rovat::cli::export_reports(rovat::cli::ExportFormat::json, names, files);
        case Mode::export_lines: return rovat::cli::export_reports(rovat::cli::ExportFormat::csv_lines, names, files);
        case Mode::import:
            if (files != 1) return usage_error("--import reads one file (- for standard input)", nullptr);
            return rovat::cli::import_reports(names[0], arguments.force);
        case Mode::open: break;
    }
    // With several names the second is quoted, being the first one too many; with none there is
    // nothing to quote.
    if (files != 1)
        return usage_error(files == 0 ? "no report file after --" : "one report file at a time, not",
                           files > 1 ? names[1] : nullptr);
    return open_with_report(names[0], arguments.mouse);
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version are recognized only as the sole argument. take_option does not know them,
    // so "rovat --print --help" ends as an unknown argument.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        return write_output({usage_lines, usage_text});
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return write_output({rovat::version_line});
    const char* mouse_setting = std::getenv("ROVAT_MOUSE");
    // Only the exact value 0 turns the mouse off; an unset variable or another text leaves it on.
    const bool mouse = mouse_setting == nullptr || std::strcmp(mouse_setting, "0") != 0;
    // Starts without a report file. This case is taken out before parse_arguments, since run would
    // complain about zero files.
    if (argc == 1 || (argc == 2 && std::strcmp(argv[1], "--no-mouse") == 0)) {
        // When argc is 2 here the argument is --no-mouse, so the mouse is wanted only if argc is 1
        // and the environment allows it.
        std::unique_ptr<rovat::TerminalPlatform> platform = rovat::TerminalPlatform::open(mouse && argc == 1);
        if (!platform) return 2;
        return rovat::run_application(*platform, *platform);
    }
    const std::optional<Arguments> arguments = parse_arguments(argc, argv, mouse);
    // The problem has already been printed by usage_error, so only the status is left to return.
    if (!arguments) return 2;
    // Without a screen to give back, memory that runs out ends the command
    // at once with a message, whatever is being allocated (even the
    // exception that would report it).
    std::set_new_handler([] {
        rovat::os::write_standard_error("rovat: out of memory\n");
        // A new handler that returned would be called again for as long as the allocation failed,
        // so this one ends the process. _Exit runs no destructors or exit handlers, which might
        // allocate again.
        std::_Exit(1);
    });
    return run(*arguments);
}
