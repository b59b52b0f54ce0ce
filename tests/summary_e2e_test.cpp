// rovat --summary through the real binary, against a recomputation in
// Python's decimal from the report files: reports over two years, some
// undated, in every period and every form.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/random_report.h"

namespace rovat::test {
namespace {

const std::string checker = std::string(ROVAT_TEST_DATA) + "/../support/check_summary.py";

// How many of the names have no valid week-ending date, by the lines that
// name them on standard error.
int undated_lines(const std::string& err) {
    int n = 0;
    for (size_t at = 0; (at = err.find("; summed as undated\n", at)) != std::string::npos; ++at) ++n;
    return n;
}

TEST(Summary, AgreesWithADecimalRecomputationInEveryPeriodAndForm) {
    CliDirectory dir;
    std::mt19937 random(2025);
    const std::vector<std::string> names = write_random_reports(dir.path(), random, 150, 25);
    // An emergency copy duplicates a report: the directory's summary leaves it out.
    write_file(dir.file("r010.save"), read_file(dir.file("r010")));
    int undated = 0;
    for (const std::string& name : names) {
        const std::string date = read_file(dir.file(name)).substr(35, 6);
        undated += date == "000000" || date == "022925" || date == "133126" || date == "310026" ? 1 : 0;
    }
    ASSERT_GT(undated, 0);
    for (const std::string period : {"month", "quarter", "year", "week"}) {
        for (const std::string format : {"table", "csv", "json"}) {
            SCOPED_TRACE(period + " " + format);
            std::vector<std::string> arguments = {"--summary=" + period};
            if (format != "table") arguments.push_back("--export=" + format);
            const RunResult run = dir.run(arguments);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(undated_lines(run.err), undated) << run.err;
            write_file(dir.file("summary.out"), run.out);
            std::vector<std::string> argv = {"python3", checker, format, period, dir.file("summary.out"), dir.path()};
            argv.insert(argv.end(), names.begin(), names.end());
            const RunResult checked = run_captured(argv);
            EXPECT_EQ(checked.status, 0) << checked.out << checked.err << run.out;
            EXPECT_EQ(checked.out, "");
        }
    }
    // --summary alone is by month.
    EXPECT_EQ(dir.run({"--summary"}).out, dir.run({"--summary=month"}).out);
}

// Periods named as the tools that read them expect, and the undated report
// named with its digits.
TEST(Summary, PeriodsUndatedRowAndGrandTotal) {
    CliDirectory dir;
    std::mt19937 random(3);
    const char* dates[] = {"121926", "261219", "010227", "022925", "010170"};
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        ReportRecord r = random_record(random, RecordShape::all_zero);
        std::memcpy(r.at(field::week_ending_date), dates[i], 6);
        std::memcpy(r.at(field::hotel, 1), "001000", 6);  // 10.00 each
        write_file(dir.file(names[i]), record_image(r));
    }
    struct Case {
        const char* period;
        const char* periods;  // the first column of the CSV rows, in order
    };
    const Case cases[] = {
        {"week", "1970-W01 2026-W51 2026-W53 undated total "},
        {"month", "1970-01 2026-12 2027-01 undated total "},
        {"quarter", "1970-Q1 2026-Q4 2027-Q1 undated total "},
        {"year", "1970 2026 2027 undated total "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        const RunResult run = dir.run({std::string("--summary=") + c.period, "--export=csv"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "rovat: d: no valid week-ending date (022925); summed as undated\n");
        std::string periods;
        for (size_t at = run.out.find("\r\n") + 2; at < run.out.size(); at = run.out.find("\r\n", at) + 2)
            periods += run.out.substr(at, run.out.find(',', at) - at) + " ";
        EXPECT_EQ(periods, c.periods);
        EXPECT_NE(run.out.find("\r\ntotal,5,0,0.00,50.00,"), std::string::npos) << run.out;
    }
    // Named files only, and a file that is no report is named and left out.
    write_file(dir.file("short"), "not a report");
    const RunResult named = dir.run({"--summary=year", "--export=json", "a", "short", "b"});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.err, "rovat: short: not a report file (12 bytes; a report file has 1681)\n");
    EXPECT_NE(named.out.find("{\"period\":\"2026\",\"reports\":2,"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("{\"period\":\"total\",\"reports\":2,"), std::string::npos) << named.out;
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--summary=day"},
                                               {"--summary", "--export=csv-lines"},
                                               {"--summary", "--print", "a"},
                                               {"--summary", "--import", "a"}}) {
        SCOPED_TRACE(bad.back());
        EXPECT_EQ(dir.run(bad).status, 2);
    }
}

}  // namespace
}  // namespace rovat::test
