#include "cli/batch_print.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/config.h"
#include "app/program.h"
#include "cli/report_files.h"
#include "platform/files.h"
#include "platform/printer_port.h"
#include "print/print_report.h"
#include "report/totals.h"

namespace rovat::cli {

namespace {

constexpr const char* port_variable = "ROVAT_PRINTER";

// The printer port with nothing to show and no keys: the print stream goes
// where the terminal platform's Print sends it.
class PortOnlyPlatform final : public Platform {
public:
    void present(const VideoBuffer&, int, int) override {}
    Input read_input() override { throw ProgramEnd{1, EndCause::input_lost}; }
    void bell() override {}
    bool monochrome() const override { return false; }
    bool print(const uint8_t* bytes, size_t count, const char* job_title) override {
        return os::send_to_printer_port(std::getenv(port_variable), bytes, count, job_title);
    }
    void finish(const VideoBuffer&, int, int) override {}
};

}  // namespace

int print_reports(PrinterChoice printer, const char* const* names, int count) {
    PortOnlyPlatform platform;
    auto program = std::make_unique<Program>(platform);
    // The settings files are read where they are, never created nor rewritten.
    read_config(*program);
    if (printer != PrinterChoice::from_config)
        store_printer(program->config, printer == PrinterChoice::laserjet ? PrinterType::laserjet : PrinterType::epson);
    read_report_name(*program);

    std::vector<uint8_t> job(static_cast<size_t>(count) * print_stream_capacity);
    size_t used = 0;
    bool refused = false;
    for (int i = 0; i < count; ++i) {
        if (!load_report_file(names[i], program->record)) {
            refused = true;
            continue;
        }
        compute_totals(program->record, program->totals);
        used += build_print_stream(*program, job.data() + used, job.size() - used);
    }
    if (used == 0) return 1;
    // One report's job is named after its file; several share the default title.
    if (!program->platform.print(job.data(), used, count == 1 ? names[0] : nullptr)) {
        const char* port = std::getenv(port_variable);
        os::write_standard_error("rovat: printer not ready: ");
        write_shown(port == nullptr || port[0] == '\0' ? "rovat.prn" : port);
        os::write_standard_error("\n");
        return 1;
    }
    return refused ? 1 : 0;
}

}  // namespace rovat::cli
