// The command line's export: 10,000 report files of a directory read,
// totalled and written as CSV or JSON, the output thrown away.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/export.h"
#include "report/record.h"
#include "report/totals.h"

namespace {

using namespace rovat;

constexpr int report_count = 10000;

// A directory of distinct filled reports, made once and removed at exit.
class ReportDirectory {
public:
    ReportDirectory() {
        char pattern[] = "/tmp/rovat-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        path_ = pattern;
        ReportRecord record{};
        ReportTotals totals{};
        clear_report(record, totals);
        std::memcpy(record.at(field::employee_name), "Ann \"Q\" Example, Sales", 23);
        std::memcpy(record.at(field::mileage_rate), "255", 3);
        for (int i = 0; i < report_count; ++i) {
            char name[32], digits[8];
            std::snprintf(name, sizeof name, "W%05d.EXP", i);
            for (int d = 0; d < 7; ++d) {
                std::snprintf(digits, sizeof digits, "%05d", (i * 7 + d) % 100000);
                std::memcpy(record.at(field::allowable_miles, d), digits, 5);
                for (Slice line : field::expense_lines) {
                    std::snprintf(digits, sizeof digits, "%06d", (i * 31 + d * 977 + line.offset) % 1000000);
                    std::memcpy(record.at(line, d), digits, 6);
                }
            }
            const std::string file = path_ + "/" + name;
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, record.bytes, sizeof record.bytes) != report_record_size) std::abort();
            ::close(fd);
            names_.emplace_back(name);
        }
        for (const std::string& n : names_) pointers_.push_back(n.c_str());
    }
    ~ReportDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    const char* const* names() const { return pointers_.data(); }

private:
    std::string path_;
    std::vector<std::string> names_;
    std::vector<const char*> pointers_;
};

const ReportDirectory& reports() {
    static const ReportDirectory directory;
    return directory;
}

// Standard output to /dev/null and the directory current while the export runs.
class Quiet {
public:
    Quiet() : saved_((std::fflush(stdout), ::dup(STDOUT_FILENO))) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~Quiet() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int saved_;
};

void export_directory(benchmark::State& state, cli::ExportFormat format, bool named) {
    const ReportDirectory& directory = reports();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.path());
    {
        Quiet quiet;
        for (auto _ : state) {
            const int status = cli::export_reports(format, directory.names(), named ? report_count : 0);
            if (status != 0) state.SkipWithError("the export failed");
        }
    }
    std::filesystem::current_path(previous);
    state.counters["reports_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * report_count, benchmark::Counter::kIsRate);
}

void export_csv_named(benchmark::State& state) { export_directory(state, cli::ExportFormat::csv, true); }
void export_json_named(benchmark::State& state) { export_directory(state, cli::ExportFormat::json, true); }
void export_csv_whole_directory(benchmark::State& state) { export_directory(state, cli::ExportFormat::csv, false); }
BENCHMARK(export_csv_named)->Unit(benchmark::kMillisecond);
BENCHMARK(export_json_named)->Unit(benchmark::kMillisecond);
BENCHMARK(export_csv_whole_directory)->Unit(benchmark::kMillisecond);

}  // namespace
