// A report file of any length and content: opened, shown on all three pages
// in every day window, printed to the dot-matrix and the laser printer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/report_files.h"
#include "platform/files.h"
#include "report/record.h"
#include "support.h"

namespace {

using rovat::Key;
namespace scan = rovat::scan;

// From the start-up menu: Files, open-Old, the first list cell; then every
// window of page 1 and 2, page 3, and Print.
void script_open_show_print(rovat::HeadlessPlatform& p) {
    p.text("FO").enter();
    for (int page = 1; page <= 2; ++page) {
        p.extended(scan::f4).extended(scan::f3).extended(scan::f3).extended(scan::f4);
        p.extended(scan::f10);
    }
    p.escape().text("PP").enter();  // the alignment note waits for a key
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return -1;
    const rovat::fuzz::ScratchDirectory scratch({"REPORT", "rovat.cfg"});

    // Only a file of exactly the record's size is loaded; any other length
    // leaves the record as it was (all 0 in a fresh program), which is what
    // the padded list entry holds for a short input too.
    std::vector<uint8_t> image(rovat::report_record_size, 0);
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    rovat::fuzz::write_file("ANYLEN", data, size);
    rovat::ReportRecord direct{};
    const bool whole = size == rovat::report_record_size;
    if (rovat::read_report_file(rovat::os::current_directory_handle, direct, "ANYLEN") != whole) __builtin_trap();
    const std::vector<uint8_t> zeros(rovat::report_record_size, 0);
    if (std::memcmp(direct.bytes, whole ? image.data() : zeros.data(), image.size()) != 0) __builtin_trap();
    std::remove("ANYLEN");
    rovat::fuzz::write_file("REPORT", image.data(), image.size());

    for (uint8_t printer : {uint8_t{'d'}, uint8_t{'l'}}) {
        const uint8_t config[25] = {'N', 0x07, 0x07, 0x07, 0x70, 0x07, printer};
        rovat::fuzz::write_file("rovat.cfg", config, sizeof config);
        auto& platform = rovat::fuzz::CheckingPlatform::fresh();
        script_open_show_print(platform);
        platform.run();
        if (platform.print_jobs != 1 || platform.printed.empty()) __builtin_trap();
    }
    return 0;
}
