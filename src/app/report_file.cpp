#include "app/report_file.h"

#include "platform/files.h"

namespace rovat {

bool read_report_file(ReportRecord& record, const char* name) {
    // Read-only: a read-only report can be opened, and reading needs no more.
    os::File file;
    if (!file.open_read(name)) return false;
    uint8_t image[report_record_size];
    long got = file.read(image, sizeof image);
    if (got < 0) return false;
    load_report_image(record, image, got);
    return true;
}

bool write_report_file(const ReportRecord& record, const char* name) {
    return os::save_file_atomically(name, record.bytes, sizeof record.bytes);
}

}  // namespace rovat
