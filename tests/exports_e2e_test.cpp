// Directory-wide exports and the tidy CSV through the real binary: what the
// directory contributes, the rows' sums against the report totals, the ISO
// dates read back by Python on random reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/random_report.h"

namespace rovat::test {
namespace {

// The Python checkers run below sit in a support directory beside the test data, so the path is
// built from ROVAT_TEST_DATA and does not depend on the working directory.
const std::string support = std::string(ROVAT_TEST_DATA) + "/../support/";

// The first column of each CSV row after the header.
std::vector<std::string> files_of(const std::string& csv) {
    std::vector<std::string> files;
    // The search starts at the header's line end, which skips the header; text without a CRLF
    // gives an empty list.
    size_t at = csv.find("\r\n");
    // The CRLF that ends the last row has nothing after it, so the size test stops there and no
    // empty name is added.
    while (at != std::string::npos && at + 2 < csv.size()) {
        const size_t start = at + 2;
        files.push_back(csv.substr(start, csv.find(',', start) - start));
        at = csv.find("\r\n", start);
    }
    return files;
}

TEST(DirectoryExports, EmergencyCopiesAreLeftOutUnlessNamed) {
    CliDirectory dir;
    std::mt19937 random(7);
    for (const char* name :
         {"week51", "week51.save", "week51.save.1", "week51.save.99", "rovat.save", "week51.save.100", "week51.save.0",
          "week51.save.07", "week51.saved", "save", "week51.SAVE"})
        write_file(dir.file(name), record_image(random_record(random)));
    // In byte order, as the comparison is by position: capital "SAVE" sorts before "save". A
    // suffix of .0, .07 or .100 keeps a report in, while .1 and .99 leave it out.
    const std::vector<std::string> kept = {"save",           "week51",          "week51.SAVE", "week51.save.0",
                                           "week51.save.07", "week51.save.100", "week51.saved"};
    for (const std::string format : {"csv", "csv-lines"}) {
        SCOPED_TRACE(format);
        const RunResult run = dir.run({"--export=" + format});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> files = files_of(run.out);
        // csv-lines can give a report several rows. Just adjacent repeats are merged, so a report
        // whose rows were split by another's would appear twice and fail the comparison.
        files.erase(std::unique(files.begin(), files.end()), files.end());
        EXPECT_EQ(files, kept);
    }
    const RunResult json = dir.run({"--export=json"});
    // The first pattern has no closing quote, so it matches longer names too; equal positions mean
    // that the first match is week51.save.0, not week51.save, which would sort before it.
    EXPECT_EQ(json.out.find("\"week51.save"), json.out.find("\"week51.save.0\""));
    // Named, a copy is exported like any report.
    const RunResult named = dir.run({"--export=csv", "week51.save.1", "week51.save", "rovat.save"});
    ASSERT_EQ(named.status, 0) << named.err;
    // Rows follow the order of the arguments, not the sorted one, with one row for each name.
    EXPECT_EQ(files_of(named.out), (std::vector<std::string>{"week51.save.1", "week51.save", "rovat.save"}));
}

TEST(DirectoryExports, TidyRowsSumToTheReportTotals) {
    CliDirectory dir;
    std::mt19937 random(2026);
    write_random_reports(dir.path(), random, 60, 25);
    const RunResult lines = dir.run({"--export=csv-lines"});
    const RunResult totals = dir.run({"--export=csv"});
    ASSERT_EQ(lines.status, 0) << lines.err;
    ASSERT_EQ(totals.status, 0) << totals.err;
    // Written after both exports have run, so neither output file is in the directory while it is
    // being exported.
    write_file(dir.file("lines.out"), lines.out);
    write_file(dir.file("totals.out"), totals.out);
    const RunResult checked =
        run_captured({"python3", support + "check_lines.py", dir.file("lines.out"), dir.file("totals.out")});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    // The checker must also print nothing: output with exit status 0 still fails the test.
    EXPECT_EQ(checked.out, "");
}

TEST(DirectoryExports, RandomReportsReadBackWithTheirIsoDates) {
    CliDirectory dir;
    std::mt19937 random(51);
    const std::vector<std::string> names = write_random_reports(dir.path(), random, 40, 25);
    for (const std::string format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const RunResult run = dir.run({"--export=" + format});
        ASSERT_EQ(run.status, 0) << run.err;
        write_file(dir.file("export.out"), run.out);
        std::vector<std::string> argv = {"python3", support + "check_export.py", format, dir.file("export.out"),
                                         dir.path()};
        // The names go last because their number varies; with the directory they lead the checker
        // to the reports behind the export.
        argv.insert(argv.end(), names.begin(), names.end());
        const RunResult checked = run_captured(argv);
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    }
}

// The conference table's entries of a day describe its conference amount,
// the notes the other expenses.
TEST(DirectoryExports, TidyRowsCarryTheirDescriptions) {
    CliDirectory dir;
    std::mt19937 random(1);
    // Starting from all_zero leaves the two amounts put below as the ones that give rows.
    ReportRecord r = random_record(random, RecordShape::all_zero);
    // Copies the bytes without a terminator and leaves the rest of the field as it was; the text
    // must fit the field.
    auto put = [&](Slice s, int i, const std::string& bytes) { std::memcpy(r.at(s, i), bytes.data(), bytes.size()); };
    put(field::week_ending_date, 0, "121926");
    // Index 3 is Wednesday: the week ends on Saturday the 19th, index 6, so this is three days
    // earlier, the 16th. The digits are cents: 002500 becomes 25.00.
    put(field::business_conferences, 3, "002500");
    put(field::other_b, 5, "000199");
    // Here the index is a row of the conference table, not a weekday; the date ties the entry to
    // Wednesday's amount.
    put(field::conference_date, 2, "121626");
    put(field::conference_place, 2, "Hall B");
    put(field::conference_purpose, 2, "Budget, \"Q4\"");
    // Thursday has no conference amount, so "Annex" must not show up in the output.
    put(field::conference_date, 4, "121726");  // another day
    put(field::conference_place, 4, "Annex");
    put(field::notes, 1, "Other B: parking permit");
    write_file(dir.file("week51"), record_image(r));
    const RunResult run = dir.run({"--export=csv-lines", "week51"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole text after the header is compared, so an extra row fails. Place and purpose are
    // joined by " - ", and the comma and quotes in the purpose force quoting with the inner quotes
    // doubled.
    EXPECT_EQ(run.out.substr(run.out.find("\r\n") + 2),
              "week51,,2026-12-19,WED,2026-12-16,business_conferences,,25.00,\"Hall B - Budget, \"\"Q4\"\"\"\r\n"
              "week51,,2026-12-19,FRI,2026-12-18,other_b,,1.99,Other B: parking permit\r\n");
}

}  // namespace
}  // namespace rovat::test
