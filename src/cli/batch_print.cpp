#include "cli/batch_print.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/config.h"
#include "cli/report_files.h"
#include "core/config_record.h"
#include "platform/files.h"
#include "platform/printer_port.h"
#include "print/print_stream.h"
#include "report/totals.h"

namespace rovat::cli {

namespace {

constexpr const char* port_variable = "ROVAT_PRINTER";

// The reports' streams one after the other, each built when the port asks
// for it, so that memory does not grow with the number of files. A file
// that is not a report is named on standard error and left out.
class ReportStreams final : public PrintSource {
public:
    ReportStreams(const char* const* names, int count, PrinterType printer)
        : names_(names), count_(count), printer_(printer) {
        std::memset(name_, ' ', sizeof name_);
        read_report_name_file(os::current_directory_handle, name_, sizeof name_);
    }
    // Reads up to the first report that can be printed; false when none can.
    bool start() { return load_next(); }
    size_t next(const uint8_t*& piece) override {
        if (!loaded_ && !load_next()) return 0;
        loaded_ = false;
        compute_totals(record_, totals_);
        piece = stream_;
        return build_print_stream({record_, totals_, name_, printer_}, stream_, sizeof stream_);
    }
    bool refused() const { return refused_; }

private:
    bool load_next() {
        while (next_name_ < count_) {
            if (load_report_file(names_[next_name_++], record_)) {
                loaded_ = true;
                return true;
            }
            refused_ = true;
        }
        return false;
    }

    const char* const* names_;
    int count_;
    int next_name_ = 0;
    bool loaded_ = false;
    bool refused_ = false;
    PrinterType printer_;
    uint8_t name_[printed_name_width];  // what prints of rovat.nam
    ReportRecord record_{};
    ReportTotals totals_{};
    uint8_t stream_[print_stream_capacity];
};

}  // namespace

int print_reports(PrinterChoice printer, const char* const* names, int count) {
    // The settings files are read where they are, never created nor rewritten.
    ConfigRecord config = builtin_config;
    read_config(os::current_directory_handle, config);
    PrinterType type = stored_printer(config);
    if (printer != PrinterChoice::from_config)
        type = printer == PrinterChoice::laserjet ? PrinterType::laserjet : PrinterType::epson;
    auto streams = std::make_unique<ReportStreams>(names, count, type);
    if (!streams->start()) return 1;
    // One report's job is named after its file; several share the default title.
    const char* port = std::getenv(port_variable);
    const PrintOutcome outcome =
        os::send_to_printer_port(os::current_directory_handle, port, *streams, count == 1 ? names[0] : nullptr);
    if (!outcome.printed) {
        os::write_standard_error("rovat: printer not ready: ");
        os::write_standard_error_shown(port == nullptr || port[0] == '\0' ? "rovat.prn" : port);
        if (outcome.message[0] != '\0') {
            os::write_standard_error(": ");
            os::write_standard_error_shown(outcome.message);
        }
        os::write_standard_error("\n");
        return 1;
    }
    if (outcome.message[0] != '\0') {
        os::write_standard_error("rovat: ");
        os::write_standard_error_shown(outcome.message);
        os::write_standard_error("\n");
    }
    return streams->refused() ? 1 : 0;
}

}  // namespace rovat::cli
