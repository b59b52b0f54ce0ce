// The command line's export: 10,000 report files of a directory read,
// totalled and written as CSV or JSON, the output thrown away.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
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

// Measures how much process CPU time an export costs beside the bare system calls needed to read
// the same files. One temporary directory of generated reports, built on first use, feeds both the
// floor benchmark and the exports. Each benchmark runs its loop through measure, which reads the
// process clock before and after and hands the rate to the shared summary under a name. That
// object prints the comparison when it is destroyed at exit, and prints nothing unless a rate was
// recorded under the name syscall_floor.
constexpr int report_count = 10000;

// A directory of distinct filled reports, made once and removed at exit.
class ReportDirectory {
public:
    ReportDirectory() {
        char pattern[] = "/tmp/rovat-bench-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and is
        // copied to path_ only afterwards.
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
                // Distinct for every file and day: i * 7 + d gives file 2, day 3 the miles 00017,
                // and its largest value, 69999, stays below the modulus.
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
        // Only once names_ is full: growing the vector moves its strings, and a short string may
        // keep its characters inside itself, so pointers taken earlier could dangle.
        for (const std::string& n : names_) pointers_.push_back(n.c_str());
    }
    ~ReportDirectory() {
        // With an error code, remove_all reports a file system failure instead of throwing; an
        // exception leaving a destructor would end the process.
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

// The first call writes all the files. Callers fetch the directory before they enter measure, so
// that work stays out of the timed loop.
const ReportDirectory& reports() {
    static const ReportDirectory directory;
    return directory;
}

// Reports per second of process CPU time (user and system) for each run,
// and at exit the exports' ratios to the floor measured in the same run.
double process_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class FloorSummary {
public:
    // The last run of a benchmark counts (the earlier ones only size it).
    void add(const std::string& name, double reports_per_second) {
        for (auto& [known, rate] : rates_)
            if (known == name) {
                rate = reports_per_second;
                return;
            }
        rates_.emplace_back(name, reports_per_second);
    }
    ~FloorSummary() {
        double floor = 0;
        for (const auto& [name, rate] : rates_)
            if (name == "syscall_floor") floor = rate;
        if (floor <= 0) return;
        std::printf("\nexport against the syscall floor (readdir + open/read/close), process CPU time:\n");
        // The ratio of rates is inverted to compare costs: with a floor of 200000 reports/s, an
        // export at 50000 prints 4.00 x floor, four times the CPU time per report.
        for (const auto& [name, rate] : rates_)
            if (name != "syscall_floor")
                std::printf("  %-28s %8.0f reports/s  %.2f x floor\n", name.c_str(), rate, floor / rate);
        std::printf("  %-28s %8.0f reports/s\n", "syscall_floor", floor);
    }

private:
    std::vector<std::pair<std::string, double>> rates_;
};
FloorSummary summary;

// Runs body once per iteration and records its rate by process CPU time.
template <class Body>
void measure(benchmark::State& state, const char* name, Body body) {
    const double start = process_seconds();
    for (auto _ : state) body();
    const double seconds = process_seconds() - start;
    // One iteration handles the whole directory: 3 iterations in 1.5 s of CPU time are 30000
    // reports, or 20000 per second.
    const double reports = static_cast<double>(state.iterations()) * report_count;
    if (seconds > 0) summary.add(name, reports / seconds);
    state.counters["reports_per_second"] = benchmark::Counter(reports, benchmark::Counter::kIsRate);
}

// Standard output to /dev/null and the directory current while the export runs.
class Quiet {
public:
    // Flushed before the descriptor is switched, so that text already buffered still reaches the
    // real output.
    Quiet() : saved_((std::fflush(stdout), ::dup(STDOUT_FILENO))) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~Quiet() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int saved_;
};

void export_directory(benchmark::State& state, const char* name, cli::ExportFormat format, bool named) {
    const ReportDirectory& directory = reports();
    const std::filesystem::path previous = std::filesystem::current_path();
    // The names passed below are bare file names, so they resolve only while this directory is
    // current.
    std::filesystem::current_path(directory.path());
    {
        // The inner scope puts standard output back before the benchmark returns and the library
        // prints its results.
        Quiet quiet;
        measure(state, name, [&] {
            const int status = cli::export_reports(format, directory.names(), named ? report_count : 0);
            if (status != 0) state.SkipWithError("the export failed");
        });
    }
    std::filesystem::current_path(previous);
}

// The floor any export pays: every name of the directory read, and every
// file opened, read whole and closed, with nothing done with the bytes.
void syscall_floor(benchmark::State& state) {
    const ReportDirectory& directory = reports();
    uint8_t buffer[report_record_size + 1];
    size_t read_total = 0;
    measure(state, "syscall_floor", [&] {
        DIR* dir = ::opendir(directory.path().c_str());
        if (dir == nullptr) std::abort();
        const int fd_dir = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            const int fd = ::openat(fd_dir, entry->d_name, O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) read_total += static_cast<size_t>(n);
            ::close(fd);
        }
        ::closedir(dir);
    });
    // Uses the sum, so that the compiler cannot drop the counting as dead code.
    benchmark::DoNotOptimize(read_total);
}
// Makes the library count the CPU time of the whole process, as getrusage does in process_seconds,
// rather than the main thread's alone.
BENCHMARK(syscall_floor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void export_csv_named(benchmark::State& state) {
    export_directory(state, "export_csv_named", cli::ExportFormat::csv, true);
}
void export_json_named(benchmark::State& state) {
    export_directory(state, "export_json_named", cli::ExportFormat::json, true);
}
void export_csv_whole_directory(benchmark::State& state) {
    export_directory(state, "export_csv_whole_directory", cli::ExportFormat::csv, false);
}
BENCHMARK(export_csv_named)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(export_json_named)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(export_csv_whole_directory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
void export_json_whole_directory(benchmark::State& state) {
    export_directory(state, "export_json_whole_directory", cli::ExportFormat::json, false);
}
BENCHMARK(export_json_whole_directory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
