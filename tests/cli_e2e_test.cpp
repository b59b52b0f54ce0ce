// The real binary's command-line forms: a report opened by name in a
// terminal, reports printed and exported with no terminal at all.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "menus/print_commands.h"
#include "report/record.h"
#include "report/totals.h"
#include "support/headless_platform.h"
#include "support/headless_program.h"
#include "support/page_screens.h"
#include "support/tmux.h"

namespace rovat::test {
namespace {

// The Python script that check() runs on an export. It is found relative to the test data
// directory, so it must stay in the support directory beside it.
const std::string checker = std::string(ROVAT_TEST_DATA) + "/../support/check_export.py";

// The binary run in dir (its start-up directory) with no terminal: standard
// input /dev/null, output and errors into pipes.
RunResult run_in(const TempDir& dir, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {}) {
    // ROVAT_PRINTER is taken out of the inherited environment, so a setting in the tester's shell
    // can't redirect a print. The assignments in environment follow the options, because env reads
    // its options first, so a test can still set the variable for its own run.
    std::vector<std::string> argv = {"env", "-C", dir.path(), "-u", "ROVAT_PRINTER"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(ROVAT_BINARY);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_captured(argv);
}

// Copies the bytes, without a terminator, to the start of the given element of a field. Shorter
// text leaves the rest of the field as it was, so the record should be cleared first. The length
// isn't checked: bytes longer than the element would run into what follows it.
void put(ReportRecord& record, Slice s, int index, const std::string& bytes) {
    std::memcpy(record.at(s, index), bytes.data(), bytes.size());
}

// A report file is the record's bytes as they stand, so this string serves both for writing a file
// and for comparing one read back. The explicit length keeps bytes of value 0, which fill the
// whole "never-new" record.
std::string image(const ReportRecord& record) {
    return std::string(reinterpret_cast<const char*>(record.bytes), report_record_size);
}

// clear_report takes the totals along with the record. They are dropped here because a file holds
// the record alone.
ReportRecord cleared() {
    ReportRecord record{};
    ReportTotals totals{};
    clear_report(record, totals);
    return record;
}

// Every field of the record holds something: text with quotes, commas, a
// backslash, control bytes and code page 437 letters and lines, digits
// with carries, a rate that rounds, and a few bytes that are no digits.
ReportRecord filled() {
    // Starts from a cleared record, so what put() leaves untouched in a field keeps its cleared
    // value.
    ReportRecord r = cleared();
    put(r, field::employee_name, 0, "Ann \"Q\", Ex\x81mple\\");
    put(r, field::location, 0, "M\x94nchen\x01\x0A");
    put(r, field::week_ending_date, 0, "010592");
    // The literal is split after \xB3 because the b of "booth" is a hexadecimal digit and would
    // otherwise become part of the escape.
    put(r, field::trip_purpose, 0,
        "Fair, \xB3"
        "booth\xB3 \x0D and \xE1 ;\t end  ");
    // The towns are used forwards for "from" and backwards for "to", so the comma, quote and
    // control-byte cases turn up in both fields. Day 3 goes from Dover to Dover.
    const char* towns[7] = {"Albany", "Boston", "Cary,NC", "Dover", "\"Erie\"", "Fargo", "Gary\x7F"};
    const char* miles[7] = {"00012", "00345", "0 120", "99999", "00001", "00003", "00100"};
    for (int d = 0; d < 7; ++d) {
        put(r, field::itinerary_from, d, towns[d]);
        put(r, field::itinerary_to, d, towns[6 - d]);
        put(r, field::allowable_miles, d, miles[d]);
        put(r, field::day_of_month, d, "0" + std::to_string(d + 3));
        for (int k = 0; k < 14; ++k) {
            // Gives each line and day a small amount of its own, with one large exception at k =
            // 0, d = 6: 100 + 222 + 89991 = 90313, written "090313", which is 903.13. The largest
            // other value is 1400 + 222 = 1622, or 16.22, so six digits and the terminator fit in
            // six[7].
            const int cents = 100 * (k + 1) + 37 * d + 9999 * (k == 0 && d == 6 ? 9 : 0);
            char six[7];
            std::snprintf(six, sizeof six, "%06d", cents % 1000000);
            put(r, field::expense_lines[k], d, six);
        }
    }
    // With 'x' read as 0 the amount is 001250, that is 12.50.
    put(r, field::hotel, 3, "0x1250");  // 'x' counts as 0
    // The rate is in thousandths, so this is .255. On the day with 345 miles it gives 87.975,
    // exactly half a cent, which tests the rounding.
    put(r, field::mileage_rate, 0, "255");
    put(r, field::advance_cash, 0, "012345");
    put(r, field::advance_air_fare, 0, "000099");
    put(r, field::advance_other, 0, "100000");
    for (int i = 0; i < 10; ++i) {
        // The dates are month, day and year. Entry 0 is "100192" and entry 9 is "190192", so the
        // later ones have no real month, and entry 4 has a byte that is no digit.
        put(r, field::conference_date, i, i == 4 ? "12?192" : "1" + std::to_string(i) + "0192");
        put(r, field::conference_place, i, "Room " + std::to_string(i));
        put(r, field::conference_names, i, "Smith, J.; \"Kim\"");
        put(r, field::conference_purpose, i, "Plan \x10\x11");
        // Runs from "001000" to "001063", six digits each, or 10.00 to 10.63.
        put(r, field::conference_amount, i, "00" + std::to_string(1000 + 7 * i));
    }
    // The second note is skipped, so a cleared line stands between filled ones.
    put(r, field::notes, 0, "First note, with \"quotes\" and a tab\x09.");
    put(r, field::notes, 2, "\xC9\xCD\xBB box \xC8\xCD\xBC");
    put(r, field::notes, 3, std::string(65, 'z'));
    return r;
}

// Advances above the expenses: the company is owed the difference.
ReportRecord overpaid() {
    // Expenses are 89.50 and advances 150.00, which leaves 60.50 due to the company. The CSV test
    // expects exactly these figures.
    ReportRecord r = cleared();
    put(r, field::employee_name, 0, "Bo");
    put(r, field::week_ending_date, 0, "123192");
    put(r, field::hotel, 1, "008950");
    put(r, field::advance_cash, 0, "015000");
    return r;
}

// Expenses of 900000.00 and more: eight full digits, and a difference that
// reads as negative, so the company balance gets the complement.
ReportRecord huge() {
    // Fourteen expense lines over seven days make 98 amounts of 9999.99, together 979999.02. The
    // complement that goes to the company balance is 1000000.00 - 979999.02 = 20000.98.
    ReportRecord r = cleared();
    for (int d = 0; d < 7; ++d) {
        put(r, field::allowable_miles, d, "99999");
        for (Slice line : field::expense_lines) put(r, line, d, "999999");
    }
    return r;
}

// 99999 miles a day at .999: each mileage amount keeps its six low digits.
ReportRecord far() {
    // 99999 x .999 is 99899.00 to the cent, or 9989900 cents. The six low digits, 989900, are
    // 9899.00, the amount the JSON test expects for each day.
    ReportRecord r = cleared();
    for (int d = 0; d < 7; ++d) put(r, field::allowable_miles, d, "99999");
    put(r, field::mileage_rate, 0, "999");
    return r;
}

// The name is both the file's name in the test directory and the name the export is expected to
// show.
struct Fixture {
    const char* name;
    ReportRecord record;
};

// The tests name these files in their own lists, so a fixture added here must also go into the
// list expected from the directory export, which would otherwise find one report too many.
std::vector<Fixture> fixtures() {
    return {
        {"filled", filled()},
        {"overpaid", overpaid()},
        {"huge", huge()},
        {"far", far()},
        {"Wk 5,\t\"M\xC3\xBC\"\\", overpaid()},  // a name to be quoted and escaped, in UTF-8
        {"cleared", cleared()},
        {"never-new", ReportRecord{}},  // a Save before any New: 1681 bytes of value 0
    };
}

// Googletest makes a new object for each test, so each one starts with its own directory holding
// one file per fixture, and files a test adds don't reach the next.
class CommandLineForms : public testing::Test {
protected:
    void SetUp() override {
        for (const Fixture& f : fixtures()) write_file(dir.file(f.name), image(f.record));
    }
    // Runs the checker on an export; its lines are the mismatches.
    void check(const std::string& format, const std::string& output, const std::vector<std::string>& names) {
        // The export is written into the same directory as the reports and stays there. The second
        // pass of the directory test therefore runs with it present, and expects it to be left out
        // of the listing.
        write_file(dir.file("export.out"), output);
        std::vector<std::string> argv = {"python3", checker, format, dir.file("export.out"), dir.path()};
        argv.insert(argv.end(), names.begin(), names.end());
        const RunResult checked = run_captured(argv);
        // Both results matter: the status catches a checker that failed to run to its end, and the
        // output shows which values differ.
        EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
        EXPECT_EQ(checked.out, "");
    }
    TempDir dir;
};

TEST_F(CommandLineForms, ExportReadsBackEveryValueInBothFormats) {
    // These are the names from fixtures(), given explicitly, so this test doesn't depend on how a
    // directory is listed.
    const std::vector<std::string> names = {"filled",  "overpaid", "huge", "far", "Wk 5,\t\"M\xC3\xBC\"\\",
                                            "cleared", "never-new"};
    for (const std::string format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> arguments = {"--export=" + format};
        arguments.insert(arguments.end(), names.begin(), names.end());
        const RunResult run = run_in(dir, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        check(format, run.out, names);
    }
}

TEST_F(CommandLineForms, ExportWritesAmountsAsTheirExactDecimals) {
    const RunResult csv = run_in(dir, {"--export=csv", "overpaid"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // Everything after the first line break is compared, so the header is left out and a second
    // row would fail the test. The last column is the week ending date 123192 in its year-first
    // form.
    EXPECT_EQ(csv.out.substr(csv.out.find("\r\n") + 2),
              "overpaid,Bo,,123192,12/31/92,,0,0.000,0.00,89.50,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,"
              "0.00,0.00,0.00,89.50,150.00,0.00,0.00,150.00,60.50,0.00,1992-12-31\r\n");

    // The full eight digits of a total (the page shows 79999.02 of it), and
    // the ten's-complement reading of the balance as the program makes it.
    const RunResult json = run_in(dir, {"--export=json", "huge", "far"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Seven days of 99999 miles make 699993, of which the total keeps five digits, 99993. The
    // mileage array has seven entries because the amounts are worked out per day.
    for (const char* text :
         {"\"total_miles\":99993", "\"total_expenses\":979999.02", "\"balance_due_company\":20000.98",
          "\"balance_due_employee\":0.00", "\"mileage_rate\":0.999",
          "\"mileage_amount\":[9899.00,9899.00,9899.00,9899.00,9899.00,9899.00,9899.00]"})
        EXPECT_NE(json.out.find(text), std::string::npos) << text << "\n" << json.out;
}

TEST_F(CommandLineForms, ExportOfTheDirectoryTakesWhatOpenLists) {
    // This file and .hidden hold a complete, valid record, so it must be their names that keep
    // them out. The next two have ordinary names and are left out for their size and their kind.
    write_file(dir.file("PROGRAM.EXE"), image(filled()));  // a program's name, not a report
    write_file(dir.file(".hidden"), image(filled()));
    write_file(dir.file("short"), std::string(1024, '0'));
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    for (const std::string format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const RunResult run = run_in(dir, {"--export=" + format});
        ASSERT_EQ(run.status, 0) << run.err;
        // Files that the listing passes over cause no message and no failure status, unlike a bad
        // file named on the command line.
        EXPECT_EQ(run.err, "");
        // The expected order is by byte value, so the capital W comes before the lower-case names.
        check(format, run.out, {"Wk 5,\t\"M\xC3\xBC\"\\", "cleared", "far", "filled", "huge", "never-new", "overpaid"});
    }
    TempDir empty;
    EXPECT_EQ(run_in(empty, {"--export=json"}).out, "[]\n");
    const std::string header_only = run_in(empty, {"--export=csv"}).out;
    // The first line break is also the end of the output: a header row and nothing after it.
    EXPECT_EQ(header_only.find("\r\n") + 2, header_only.size()) << header_only;
}

// A file that is no report, in every form: one line naming it and why.
struct BadFile {
    // The message is the whole of the expected error output, so a second line or a different
    // wording fails the test.
    const char* name;
    const char* message;
};
// "missing" and the last name are not created by make_bad_files(). The last one has an escape
// byte, which must come out as '?' so that the message can't send a command to the terminal.
// "long" is a single byte over the right size.
const BadFile bad_files[] = {
    {"missing", "rovat: missing: no such file\n"},
    {"week51", "rovat: week51: not a report file (1024 bytes; a report file has 1681)\n"},
    {"empty", "rovat: empty: not a report file (0 bytes; a report file has 1681)\n"},
    {"long", "rovat: long: not a report file (1682 bytes; a report file has 1681)\n"},
    {"folder", "rovat: folder: a directory, not a report file\n"},
    {"fifo", "rovat: fifo: not a report file (not a regular file)\n"},
    {"bad\x1B[2Jname", "rovat: bad?[2Jname: no such file\n"},
};

// A failed ASSERT leaves this function but not the test that called it, and it needs a function
// that returns void.
void make_bad_files(const TempDir& dir) {
    write_file(dir.file("week51"), std::string(1024, '0'));
    write_file(dir.file("empty"), "");
    write_file(dir.file("long"), std::string(1682, '0'));
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);  // a read would wait for a writer for ever
}

TEST_F(CommandLineForms, BadFilesAreNamedAndLeftOut) {
    make_bad_files(dir);
    for (const BadFile& bad : bad_files) {
        SCOPED_TRACE(bad.name);
        for (const std::string format : {"csv", "json"}) {
            // The bad file stands between two good ones, so the run has to go on after it. Status
            // 1 tells that something was left out, though the rest was exported.
            const RunResult run = run_in(dir, {"--export=" + format, "overpaid", bad.name, "filled"});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, bad.message);
            check(format, run.out, {"overpaid", "filled"});
        }
        // Here the bad file comes first, and the good one must still reach rovat.prn, the port
        // used when ROVAT_PRINTER is not set.
        const RunResult print = run_in(dir, {"--print", bad.name, "overpaid"});
        EXPECT_EQ(print.status, 1);
        EXPECT_EQ(print.err, bad.message);
        EXPECT_TRUE(file_exists(dir.file("rovat.prn")));
        // rovat FILE ends before any terminal is needed.
        const RunResult open = run_in(dir, {bad.name});
        // Status 2, not 1: with a single file to open there is nothing left to do once it is
        // refused.
        EXPECT_EQ(open.status, 2);
        EXPECT_EQ(open.err, bad.message);
        EXPECT_EQ(open.out, "");
    }
}

// What Print sends for the report with the given settings files and
// printer type, built by the program's own stream builder.
std::string print_stream(const ReportRecord& record, char printer_type, const std::string& name) {
    HeadlessPlatform platform;
    Program program(platform, platform);
    program.record = record;
    // The totals aren't part of the record, so they have to be computed after it is assigned and
    // before the stream is built.
    compute_totals(program.record, program.totals);
    program.config.printer_type = static_cast<uint8_t>(printer_type);
    // The name is padded with spaces, not ended by a zero byte, and must fit in report_name. A
    // caller that expects no rovat.nam passes 30 spaces.
    std::memset(program.report_name, ' ', sizeof program.report_name);
    std::memcpy(program.report_name, name.data(), name.size());
    // The string is first made as large as the builder may need, then cut to the length the
    // builder returns.
    std::string stream(print_stream_capacity, '\0');
    stream.resize(
        build_print_stream(printed_report(program), reinterpret_cast<uint8_t*>(stream.data()), stream.size()));
    return stream;
}

TEST_F(CommandLineForms, PrintSendsTheReportsAsOneJobToThePrinterPort) {
    struct Case {
        const char* what;
        std::string config;  // rovat.cfg's bytes; none when empty
        std::vector<std::string> options;
        char printer_type;
    };
    // Twenty-five bytes: seven written out, the last being the same 'l' the test expects as the
    // printer type, then 18 zeros.
    const std::string laserjet_config = std::string("N\x07\x07\x07\x70\x07l", 7) + std::string(18, '\0');
    const Case cases[] = {
        {"no rovat.cfg", "", {}, 'd'},
        {"rovat.cfg says LaserJet", laserjet_config, {}, 'l'},
        {"--printer=epson over rovat.cfg", laserjet_config, {"--printer=epson"}, 'd'},
        {"--printer=laserjet", "", {"--printer=laserjet"}, 'l'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory for each case, so the rovat.cfg or job.prn of one can't affect the next.
        TempDir d;
        write_file(d.file("filled"), image(filled()));
        write_file(d.file("overpaid"), image(overpaid()));
        write_file(d.file("rovat.nam"), "ACME Travel");
        if (!c.config.empty()) write_file(d.file("rovat.cfg"), c.config);
        std::vector<std::string> arguments = {"--print"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // The order is not alphabetical, so the comparison below also shows that the reports print
        // in the order they were given.
        arguments.insert(arguments.end(), {"overpaid", "filled"});
        const RunResult run = run_in(d, arguments, {"ROVAT_PRINTER=job.prn"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "");
        // The job must be the two streams end to end, with nothing before, between or after them.
        EXPECT_TRUE(read_file(d.file("job.prn")) == print_stream(overpaid(), c.printer_type, "ACME Travel") +
                                                        print_stream(filled(), c.printer_type, "ACME Travel"));
        // The settings files are only read.
        EXPECT_EQ(file_exists(d.file("rovat.cfg")), !c.config.empty());
        if (!c.config.empty()) {
            EXPECT_EQ(read_file(d.file("rovat.cfg")), c.config);
        }
        EXPECT_EQ(read_file(d.file("rovat.nam")), "ACME Travel");
        // With ROVAT_PRINTER set, the default port file must not appear as well.
        EXPECT_FALSE(file_exists(d.file("rovat.prn")));
    }
}

TEST_F(CommandLineForms, PrintToAPdfGivesAPagePerReport) {
    const RunResult run = run_in(dir, {"--print", "cleared", "overpaid", "huge"},
                                 {"ROVAT_PRINTER=week.pdf", std::string("ROVAT_RENDER=") + ROVAT_RENDER_BINARY});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string pdf = read_file(dir.file("week.pdf"));
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    size_t pages = 0;
    // "/Type /Page" is also the start of "/Type /Pages", the node that holds the page tree.
    // Comparing twelve characters leaves that one out of the count.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 3u);
}

// One report at a time: a job of 100,000 reports, whose streams together
// are far more than the memory allowed, prints whole.
TEST_F(CommandLineForms, PrintOfManyFilesNeedsNoMoreMemoryThanOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    constexpr int files = 100000;
    constexpr int limit_kb = 100 * 1024;
    const std::string one = print_stream(filled(), 'd', std::string(30, ' '));
    // Makes sure the test means something: 100,000 streams must exceed four times the 100 MiB
    // limit, 419,430,400 bytes, so one stream must be longer than 4194 bytes.
    ASSERT_GT(one.size() * files, size_t{limit_kb} * 1024 * 4);
    // The shell lowers its own address space and then becomes the program, which inherits the
    // limit. The binary is the script's $0 and the files are "$@". A ROVAT_PRINTER that starts
    // with '|' sends the job to a command, here one that counts its bytes.
    std::vector<std::string> argv = {"env",
                                     "-C",
                                     dir.path(),
                                     "ROVAT_PRINTER=|wc -c > count",
                                     "sh",
                                     "-c",
                                     "ulimit -v " + std::to_string(limit_kb) + " && exec \"$0\" --print \"$@\"",
                                     ROVAT_BINARY};
    // The same short name is repeated. At seven bytes and a pointer apiece the arguments take
    // about 1.5 MB, and the system limits that size, so longer names or many more files could keep
    // the program from starting.
    argv.insert(argv.end(), files, "filled");
    const RunResult run = run_captured(argv);
    // The error text is cut because there could be a line for each of the 100,000 files.
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 500);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(std::stoull(read_file(dir.file("count"))), one.size() * files);
}

// A file name that is not well-formed UTF-8 reaches CSV and JSON with each
// ill-formed sequence as U+FFFD, as decoders replace them, so that any
// decoder reads the output; well-formed characters stay as they are.
TEST(CommandLineExport, IllFormedUtf8InFileNamesBecomesTheReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    // How many replacements appear depends on how far the bytes could have begun a valid
    // character. ED can't be followed by A0, so each byte of the surrogate is replaced by itself,
    // three in all. E2 82 is a proper beginning that merely ends too soon, so the two bytes become
    // one replacement.
    const Case cases[] = {
        {"a surrogate", "a\xED\xA0\x80", "a" + r + r + r},
        {"above U+10FFFF", "b\xF4\x90\x80\x80", "b" + r + r + r + r},
        {"overlong in three bytes", "c\xE0\x80\xAF", "c" + r + r + r},
        {"overlong in four bytes", "d\xF0\x80\x80\xAF", "d" + r + r + r + r},
        {"overlong in two bytes", "e\xC0\xAF", "e" + r + r},
        {"a byte that starts nothing", "f\xFF", "f" + r},
        {"a character cut short", "g\xE2\x82", "g" + r},
        {"two, three and four bytes", "h\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "h\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"the last before the surrogates and of all", "i\xED\x9F\xBF\xF4\x8F\xBF\xBF", "i\xED\x9F\xBF\xF4\x8F\xBF\xBF"},
    };
    TempDir dir;
    for (const Case& c : cases) write_file(dir.file(c.name), image(cleared()));
    // Points the home and state directories into the test's own directory, so the run doesn't
    // depend on the tester's.
    const std::vector<std::string> own_home = {"HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.file("state")};
    for (const std::string format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const RunResult run = run_in(dir, {"--export=" + format}, own_home);
        ASSERT_EQ(run.status, 0) << run.err;
        write_file(dir.file("export.out"), run.out);
        // Python decodes strictly by default, so any ill-formed byte left in the export ends it
        // with an error status.
        const RunResult decoded = run_captured({"python3", "-c", "import sys; sys.stdin.buffer.read().decode('utf-8')"},
                                               dir.file("export.out"));
        EXPECT_EQ(decoded.status, 0) << decoded.err;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // What stands on both sides of the name is part of the search: a row start and a comma
            // in CSV, the quotes in JSON. One replacement character too many or too few is
            // therefore not found.
            const std::string field = format == "csv" ? "\r\n" + c.shown + "," : "\"" + c.shown + "\"";
            EXPECT_NE(run.out.find(field), std::string::npos) << run.out.substr(0, 400);
        }
        // Cleared away so that the directory exported in the next format holds the same reports as
        // before.
        std::filesystem::remove(dir.file("export.out"));
    }
}

// Memory that runs out is one clear line and status 1, never an abort:
// from the smallest address space the program starts in, upwards, every
// --print either prints or says so.
TEST_F(CommandLineForms, MemoryThatRunsOutIsAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limits allow";
#endif
    // The limit is set in a shell that then becomes the program, so it covers loading the program
    // as well as printing.
    const auto print_within = [&](int limit_kb) {
        return run_captured({"env", "-C", dir.path(), "HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.file("state"),
                             "ROVAT_PRINTER=job.prn", "sh", "-c",
                             "ulimit -v " + std::to_string(limit_kb) + " && exec \"$0\" --print filled", ROVAT_BINARY});
    };
    constexpr int step_kb = 20;
    // The search goes up in steps of 20 KB until the status is no longer 127, and the trials below
    // begin at that very limit.
    int limit_kb = 1000;
    while (limit_kb < 64000 && print_within(limit_kb).status == 127) limit_kb += step_kb;  // the loader fails
    ASSERT_LT(limit_kb, 64000) << "the program never started";
    int ran_out = 0, printed = 0;
    // Forty limits, from the first that works to 780 KB above it, to cross from too little memory
    // to enough.
    for (int k = 0; k < 40; ++k, limit_kb += step_kb) {
        SCOPED_TRACE(limit_kb);
        const RunResult run = print_within(limit_kb);
        // There are two permitted results: a print with no message, or status 1 with this one
        // line. An abort or a signal gives another status and fails.
        if (run.status == 0) {
            ++printed;
            EXPECT_EQ(run.err, "");
        } else {
            ++ran_out;
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "rovat: out of memory\n");
        }
    }
    EXPECT_GT(ran_out, 0) << "memory never ran out: the limits tested nothing";
    // Both results must occur, or the range has missed the point where memory becomes sufficient.
    EXPECT_GT(printed, 0);
    // Several runs may have printed to this file, yet it must hold one stream, so a run replaces
    // the file and does not add to it.
    EXPECT_TRUE(read_file(dir.file("job.prn")) == print_stream(filled(), 'd', std::string(30, ' ')));
}

TEST_F(CommandLineForms, APrinterThatIsNotReadyIsOneLine) {
    // The directory doesn't exist, so the output file can't be created. In the second run the
    // command starts but ends with status 3, and that too must be reported as a printer that is
    // not ready. The message repeats the setting as it was given.
    const RunResult run = run_in(dir, {"--print", "filled"}, {"ROVAT_PRINTER=no-such-dir/out.prn"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rovat: printer not ready: no-such-dir/out.prn\n");
    const RunResult command = run_in(dir, {"--print", "filled"}, {"ROVAT_PRINTER=|exit 3"});
    EXPECT_EQ(command.status, 1);
    EXPECT_EQ(command.err, "rovat: printer not ready: |exit 3\n");
}

TEST(CommandLineUsage, BadArgumentsGiveTheUsageAndStatusTwo) {
    TempDir dir;
    // Both files exist and are valid, so a refusal below must come from the arguments and not from
    // a missing report.
    write_file(dir.file("a"), image(cleared()));
    write_file(dir.file("b"), image(cleared()));
    // Besides unknown options and values, these cover --print without a file, --printer without
    // --print, two files to open at once, and two forms combined.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--print"},
        {"--export=xml", "a"},
        {"--printer=epson", "a"},
        {"--print", "-x", "a"},
        {"a", "b"},
        {"--print", "--export=csv", "a"},
        {"--printer=dot", "--print", "a"},
        {"--"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        // Shows the first one or two arguments in a failure, so a case must have at least one.
        SCOPED_TRACE(arguments[0] + (arguments.size() > 1 ? " " + arguments[1] : ""));
        const RunResult run = run_in(dir, arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, 7), "rovat: ");
        // The line break before "Usage" makes sure the reason has a line of its own ahead of it.
        EXPECT_NE(run.err.find("\nUsage: rovat [--no-mouse] [FILE]\n"), std::string::npos) << run.err;
        EXPECT_FALSE(file_exists(dir.file("rovat.prn")));
    }
    const RunResult help = run_in(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* form : {"rovat --print [--printer=epson|laserjet] FILE...", "rovat --export=csv|json [FILE...]",
                             "ROVAT_PRINTER=week51.pdf rovat --print week51", "Files, Options, Print, Quit, Help"})
        EXPECT_NE(help.out.find(form), std::string::npos) << form;
    EXPECT_EQ(help.out.find("Setup"), std::string::npos);
}

// rovat FILE in a terminal: page 1 of the report, and Save's empty line
// writes the file back under the name it was opened by.
TEST(CommandLineOpen, OpensTheReportAtPageOneAndSavesItBack) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    struct Case {
        const char* what;
        std::string argument;  // how the file is named, from the start-up directory
    };
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    // The absolute path is left empty because it depends on the temporary directory, and it is
    // filled in inside the loop.
    const Case cases[] = {{"bare name", "week51"}, {"relative path", "sub/week51"}, {"absolute path", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string argument = c.argument.empty() ? dir.file("sub/abs51") : c.argument;
        const std::string path = argument[0] == '/' ? argument : dir.file(argument);
        write_file(path, image(overpaid()));
        // The cases share a directory. Without this, the rovat.cfg from the case before would
        // satisfy the check that this start made one.
        std::remove(dir.file("rovat.cfg").c_str());

        Tmux tmux;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY, argument}, dir.path()));
        ASSERT_TRUE(tmux.wait_for(editing_page));
        const TermScreen page = tmux.screen();
        EXPECT_TRUE(page.contains("Bo ")) << page.dump();
        EXPECT_TRUE(page.contains("12/31/92")) << page.dump();
        EXPECT_TRUE(page.contains("89.50")) << page.dump();
        EXPECT_TRUE(file_exists(dir.file("rovat.cfg")));  // in the start-up directory, as always
        EXPECT_FALSE(file_exists(dir.file("sub/rovat.cfg")));

        // The cursor starts in the employee name, so the typed text goes over "Bo". The name is
        // awaited on the screen before Escape is sent, so the menu opens after the change is in.
        tmux.send_text("Bea");
        tmux.send({"Enter"});
        ASSERT_TRUE(tmux.wait_for_text("Bea"));
        tmux.send({"Escape"});
        ASSERT_TRUE(tmux.wait_for(menu_open));
        // Enter opens the first menu, Files, and s chooses Save in it.
        tmux.send({"Enter", "s"});
        ASSERT_TRUE(tmux.wait_for_text("Enter Filename to save:"));
        tmux.send({"Enter"});
        // The file must not be read until this screen shows, as the save may not have finished
        // before.
        ASSERT_TRUE(tmux.wait_for(save_current));

        ReportRecord expected = overpaid();
        // The name takes 25 bytes: three letters and 22 spaces. The rest of the record is compared
        // as it was, so saving must not alter another byte.
        std::memcpy(expected.at(field::employee_name), "Bea                      ", 25);
        EXPECT_TRUE(read_file(path) == image(expected));
        // quit_from_page() starts from a page, so the menu is left first.
        tmux.send({"Escape"});
        ASSERT_TRUE(tmux.wait_for(editing_page));
        EXPECT_EQ(quit_from_page(tmux), 0) << tmux.screen().dump();
    }
}

// Ended from outside before any change: the report is as on disk, so no
// emergency copy is written beside it; after a change it is.
TEST(CommandLineOpen, OnlyAChangedReportLeavesACopyWhenEndedFromOutside) {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        TempDir dir;
        write_file(dir.file("week51"), image(overpaid()));
        Tmux tmux;
        ASSERT_TRUE(tmux.start({ROVAT_BINARY, "week51"}, dir.path()));
        ASSERT_TRUE(tmux.wait_for(editing_page));
        if (changed) {
            tmux.send_text("Cy");
            tmux.send({"Enter"});
            // Waits until the change shows; a signal sent sooner could reach a program that still
            // has an unchanged report.
            ASSERT_TRUE(tmux.wait_for_text("Cy "));
        }
        tmux.signal(SIGTERM);
        // The status a shell gives for a process ended by this signal: 128 + 15 = 143.
        EXPECT_EQ(tmux.wait_for_exit(), 128 + SIGTERM);
        EXPECT_EQ(file_exists(dir.file("week51.save")), changed);
        // In both cases the opened file keeps its contents: the change goes into the copy alone.
        EXPECT_EQ(read_file(dir.file("week51")), image(overpaid()));
    }
}

}  // namespace
}  // namespace rovat::test
