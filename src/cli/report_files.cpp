/*
 * Reads report files from the current directory and turns each failure into one line on standard
 * error. The reading functions hand back an os::ImageRead; write_refusal prints the name and has
 * write_reason word the failure. load_report_file serves a single file, while take_report serves a
 * run over many, using the caller's reader and noting refusals in a flag.
 */
#include "cli/report_files.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "app/report_files.h"
#include "platform/files.h"

namespace rovat::cli {

namespace {

void write_number(uint64_t value) {
    // The largest uint64_t has 20 digits, so the text and its terminator fit.
    char text[24];
    auto* const end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = '\0';
    os::write_standard_error(text);
}

void write_reason(const os::ImageRead& read) {
    switch (read.failure) {
        case os::ImageFailure::none: break;
        case os::ImageFailure::cannot_open:
            if (read.error == ENOENT) {
                os::write_standard_error("no such file");
                return;
            }
            // Any other open error is worded like a read error, with the system's text for it.
            [[fallthrough]];
        case os::ImageFailure::read_error:
            os::write_standard_error("cannot be read (");
            os::write_standard_error(std::strerror(read.error));
            os::write_standard_error(")");
            return;
        case os::ImageFailure::directory: os::write_standard_error("a directory, not a report file"); return;
        case os::ImageFailure::not_regular: os::write_standard_error("not a report file (not a regular file)"); return;
        case os::ImageFailure::wrong_size:
            os::write_standard_error("not a report file (");
            write_number(read.size);
            os::write_standard_error(read.size == 1 ? " byte" : " bytes");
            os::write_standard_error("; a report file has 1681)");
            return;
    }
}

}  // namespace

void write_error_start(const char* name) {
    os::write_standard_error("rovat: ");
    os::write_standard_error_shown(name);
}

static void write_refusal(const char* name, const os::ImageRead& read) {
    write_error_start(name);
    os::write_standard_error(": ");
    write_reason(read);
    os::write_standard_error("\n");
}

bool take_report(const char* name, bool listed, ReportRecord& record, bool& refused, os::ImageReader& reader) {
    const os::ImageRead read = read_report_contents(reader, os::current_directory_handle, name, record);
    if (read.failure == os::ImageFailure::none) return true;
    // Only names from the directory listing may be dropped silently; a name given by the user
    // always gets its line.
    if (listed && !refused_report_file(os::current_directory_handle, name, read)) return false;
    write_refusal(name, read);
    // Set but never cleared here, so one flag gathers the refusals of a whole run.
    refused = true;
    return false;
}

bool list_directory_reports(os::NameList& names) {
    if (list_report_names(os::current_directory_handle, names)) return true;
    os::write_standard_error("rovat: the working directory cannot be read\n");
    return false;
}

bool load_report_file(const char* name, ReportRecord& record, os::FileStatus* status) {
    const os::ImageRead read = read_report(os::current_directory_handle, name, record);
    if (read.failure != os::ImageFailure::none) {
        write_refusal(name, read);
        return false;
    }
    // Written only on success; after a refusal the caller's status is as it was.
    if (status != nullptr) *status = read.status;
    return true;
}

}  // namespace rovat::cli
