// The work done after every field entry: the full recalculation with the
// totals display, and the conversion of typed text.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/program.h"
#include "forms/totals_display.h"
#include "report/digits.h"
#include "report/totals.h"
#include "support/headless_platform.h"

namespace {

using namespace rovat;

// Every amount of the week nonzero, with digits that make long carry runs.
void fill_record(ReportRecord& record) {
    std::memset(record.bytes, '0', sizeof record.bytes);
    std::memcpy(record.at(field::mileage_rate), "255", 3);
    for (int d = 0; d < 7; ++d) {
        std::memcpy(record.at(field::allowable_miles, d), "00487", 5);
        for (Slice line : field::expense_lines) std::memcpy(record.at(line, d), "009899", 6);
    }
    for (Slice advance : {field::advance_cash, field::advance_air_fare, field::advance_other})
        std::memcpy(record.at(advance), "050000", 6);
}

void recalculate_filled_report(benchmark::State& state) {
    HeadlessPlatform platform;
    Program program(platform, platform);
    fill_record(program.record);
    program.state.current_page = static_cast<Page>(state.range(0));
    for (auto _ : state) {
        recalculate_totals(program);
        benchmark::DoNotOptimize(program.totals.bytes);
        benchmark::DoNotOptimize(program.screen.video().cells);
    }
}
BENCHMARK(recalculate_filled_report)->Arg(1)->Arg(2)->ArgName("page");

// The totals alone, as each exported or printed report needs them.
void compute_filled_totals(benchmark::State& state) {
    ReportRecord record;
    fill_record(record);
    ReportTotals totals;
    for (auto _ : state) {
        benchmark::DoNotOptimize(record.bytes);
        compute_totals(record, totals);
        benchmark::DoNotOptimize(totals.bytes);
    }
}
BENCHMARK(compute_filled_totals);

void parse_typed_amount(benchmark::State& state) {
    static const uint8_t text[] = {'1', '2', '3', '4', '.', '5', '6'};
    uint8_t field[6];
    for (auto _ : state) {
        parse_typed_number(text, sizeof text, field, 6, 2);
        benchmark::DoNotOptimize(field);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(parse_typed_amount);

}  // namespace
