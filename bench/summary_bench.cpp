// The summary of ten years of weekly reports (520 files) by month and by
// week, read, totalled and summed from a directory; the table thrown away.
// Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/summary.h"
#include "report/dates.h"
#include "report/record.h"
#include "report/totals.h"

namespace {

using namespace rovat;

// Times the summary command over a directory of generated weekly reports, grouped by month in one
// benchmark and by week in the other. The directory is built when the first of them starts and is
// shared by both. Each run makes it current and points standard output at /dev/null around the
// timed loop, then puts both back.
constexpr int weeks = 520;

// Saturdays from 2016-01-02 on, each with a filled week; made once.
class TenYears {
public:
    TenYears() {
        char pattern[] = "/tmp/rovat-summary-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        path_ = pattern;
        ReportRecord record{};
        ReportTotals totals{};
        clear_report(record, totals);
        std::memcpy(record.at(field::mileage_rate), "280", 3);
        CalendarDate saturday{2016, 1, 2};
        for (int w = 0; w < weeks; ++w, saturday = add_days(saturday, 7)) {
            // Holds the digits and later the file path. The path needs all 40 bytes: 31 for the
            // directory, 8 for a name such as /week007, and the terminator. A longer directory
            // pattern needs a larger buffer.
            char text[40];
            std::snprintf(text, sizeof text, "%02d%02d%02d", saturday.month, saturday.day, saturday.year % 100);
            std::memcpy(record.at(field::week_ending_date), text, 6);
            for (int d = 0; d < 7; ++d) {
                // Keeps a day's miles between 0 and 399: week 40, day 2 gives 534 % 400, written
                // as 00134.
                std::snprintf(text, sizeof text, "%05d", (w * 13 + d * 7) % 400);
                std::memcpy(record.at(field::allowable_miles, d), text, 5);
                for (Slice line : field::expense_lines) {
                    std::snprintf(text, sizeof text, "%06d", (w * 31 + d * 977 + line.offset) % 20000);
                    std::memcpy(record.at(line, d), text, 6);
                }
            }
            std::snprintf(text, sizeof text, "%s/week%03d", path_.c_str(), w);
            const int fd = ::open(text, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, record.bytes, sizeof record.bytes) != report_record_size) std::abort();
            ::close(fd);
        }
    }
    ~TenYears() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void summarise(benchmark::State& state, cli::SummaryPeriod period) {
    // Built by the first call, before the timed loop, and kept until exit, so the second benchmark
    // reads the same files.
    static const TenYears directory;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.path());
    // Text still buffered would otherwise end up in /dev/null.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    for (auto _ : state)
        if (cli::summarise_reports(period, cli::SummaryFormat::table, nullptr, 0) != 0)
            state.SkipWithError("the summary failed");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::filesystem::current_path(previous);
}

void summary_520_weeks_by_month(benchmark::State& state) { summarise(state, cli::SummaryPeriod::month); }
void summary_520_weeks_by_week(benchmark::State& state) { summarise(state, cli::SummaryPeriod::week); }
// One iteration is one complete summary, so the milliseconds shown are for all 520 files and
// compare directly with the goal.
BENCHMARK(summary_520_weeks_by_month)->Unit(benchmark::kMillisecond);
BENCHMARK(summary_520_weeks_by_week)->Unit(benchmark::kMillisecond);

}  // namespace
