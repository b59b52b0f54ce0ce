// rovat --import through the real binary: what --export=json wrote comes
// back byte for byte; what the field editor would not store is refused with
// one line; existing files are left alone unless --force.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "report/record.h"
#include "support/cli_run.h"
#include "support/random_report.h"

namespace rovat::test {
namespace {

// Drives the rovat binary in throwaway directories and judges it by exit status, exact standard
// error and the files left behind. The helpers build on one another: records are filled byte by
// byte through put, exported by the program itself into JSON text, and then damaged in one place
// by replaced, so a case differs from valid input only in that spot. Expected file contents come
// from record_image of the same record, never from an earlier import. The refusal tests also
// compare the whole directory listing, which shows a stray or half-made file as well as a missing
// one.
void put(ReportRecord& r, Slice s, int index, const std::string& bytes) {
    std::memcpy(r.at(s, index), bytes.data(), bytes.size());
}

// Every byte of code page 437 but NUL, spread over the text fields.
std::vector<ReportRecord> every_byte_records() {
    std::mt19937 random(437);
    std::vector<ReportRecord> records;
    ReportRecord r = random_record(random, RecordShape::all_zero);
    int byte = 1;
    auto fill = [&](Slice s, int i) {
        // The comparison reads byte before the increment and the last operand reads it afterwards,
        // so both concern the same value: at 1 it stores 1 and leaves 2, at 255 it stores 255 and
        // leaves 256, and from then on the remaining places get '~'.
        for (int k = 0; k < s.length; ++k) r.at(s, i)[k] = static_cast<uint8_t>(byte++ > 255 ? '~' : byte - 1);
    };
    // The counter is captured by reference and runs on from one call of fill to the next, so a
    // field starts with the byte after the last one of the field before it. The order here decides
    // which byte lands where.
    for (Slice s : {field::employee_name, field::location, field::trip_purpose})
        for (int i = 0; i < s.count; ++i) fill(s, i);
    for (int i = 0; i < 4; ++i) fill(field::notes, i);
    records.push_back(r);
    return records;
}

// Lists a directory by running ls, whose sorted output lets callers compare against a literal
// vector in alphabetical order. With -A, names that start with a dot are included, so a hidden
// temporary file would show up, while "." and ".." stay out.
std::vector<std::string> directory_names(const std::string& path) {
    const RunResult ls = run_captured({"ls", "-A", path});
    std::vector<std::string> names;
    size_t start = 0;
    // Takes one name per newline-terminated line. An empty directory gives an empty vector, and a
    // name that itself contained a newline would count as two.
    for (size_t end; (end = ls.out.find('\n', start)) != std::string::npos; start = end + 1)
        names.push_back(ls.out.substr(start, end - start));
    return names;
}

TEST(Import, ExportThenImportGivesBackEveryFileByteForByte) {
    // Separate directories keep the originals away from the imported copies, so a file found in
    // the target can only have come from the import.
    CliDirectory from, to;
    std::mt19937 random(22);
    std::vector<std::pair<std::string, ReportRecord>> reports;
    // Names run from r1000 to r1119. The first report has the all_zero shape, the next three the
    // full one and the rest are random; the fixed seed makes a failure repeatable.
    for (int i = 0; i < 120; ++i) {
        const RecordShape shape = i == 0 ? RecordShape::all_zero : i < 4 ? RecordShape::full : RecordShape::random;
        reports.emplace_back("r" + std::to_string(1000 + i), random_record(random, shape));
    }
    for (const ReportRecord& r : every_byte_records()) reports.emplace_back("every byte", r);
    // Names as the file system spells them: UTF-8, blanks, quotes, a comma, a backslash.
    reports.emplace_back("M\xC3\xBCller, \"Q4\" \\ week", random_record(random));
    reports.emplace_back("week51.save", random_record(random));  // named on the command line below
    // The names follow the option in the order of the reports, and all of them go into a single
    // export, so one JSON array carries the 120 numbered reports and the three special ones.
    std::vector<std::string> arguments = {"--export=json"};
    for (const auto& [name, record] : reports) {
        write_file(from.file(name), record_image(record));
        arguments.push_back(name);
    }
    const RunResult exported = from.run(arguments);
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Written only after the export has run, and into the source directory, so it neither becomes
    // a report itself nor disturbs the count of files in the target.
    write_file(from.file("reports.json"), exported.out);

    // Once from a file, once from standard input into a directory of its own.
    CliDirectory piped;
    // The input is named by its path in the other directory, yet the reports must appear in the
    // directory the program runs in.
    const RunResult by_name = to.run({"--import", from.file("reports.json")});
    const RunResult by_stdin = piped.run({"--import", "-"}, from.file("reports.json"));
    for (const RunResult* run : {&by_name, &by_stdin}) {
        EXPECT_EQ(run->status, 0) << run->err;
        EXPECT_EQ(run->err, "");
    }
    for (const CliDirectory* dir : {&to, &piped}) {
        // The count catches extra files, which the loop over the known names below would not
        // notice.
        EXPECT_EQ(directory_names(dir->path()).size(), reports.size());
        for (const auto& [name, record] : reports) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(file_exists(dir->file(name)));
            EXPECT_EQ(read_file(dir->file(name)), record_image(record));
        }
    }
}

// A small report with a value in most kinds of field.
ReportRecord base_record() {
    // Starts from the all_zero shape and writes a few fields over it. The tests below search the
    // exported text for these very values, so changing one here means changing their patterns and
    // expected messages too.
    std::mt19937 random(1);
    ReportRecord r = random_record(random, RecordShape::all_zero);
    put(r, field::employee_name, 0, "Ann");
    put(r, field::location, 0, "Sales");
    put(r, field::week_ending_date, 0, "121926");
    // Fields hold bare digits with the decimal point implied: 00100 is exported as 100, 255 as
    // 0.255 and 008950 as 89.50. Together they give the total the tests rely on: 100 x 0.255 =
    // 25.50, plus 89.50, makes 115.00.
    put(r, field::allowable_miles, 1, "00100");
    put(r, field::mileage_rate, 0, "255");
    put(r, field::hotel, 1, "008950");
    // Index 1 rather than 0, so that an error message has to name the right element, as in
    // conferences[1].place.
    put(r, field::conference_date, 1, "121626");
    put(r, field::conference_place, 1, "Hall");
    put(r, field::notes, 0, "Receipts");
    return r;
}

// The JSON object --export=json writes for one report of that name.
std::string exported_object(const std::string& name, const ReportRecord& record) {
    CliDirectory dir;
    write_file(dir.file(name), record_image(record));
    const RunResult run = dir.run({"--export=json", name});
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 2), "[\n");
    // Two characters go in front and three behind, hence the 5: output of 105 characters yields an
    // object of 100.
    return run.out.substr(2, run.out.size() - 5);  // without "[\n" and "\n]\n"
}

// Changes the first occurrence only. A pattern that is not found fails the test and returns the
// text unchanged, so a case cannot pass by quietly importing undamaged input.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One way to spoil the exported object, with the complete error output it must cause. The search
// text has to be specific enough that its first occurrence is the intended one.
struct BadReport {
    const char* from;  // a piece of the exported object...
    std::string to;  // ...replaced by this
    std::string line;  // what standard error says
};

TEST(Import, AValueTheFieldEditorWouldNotStoreRefusesItsReportAlone) {
    const std::string base = exported_object("week51", base_record());
    // The hotel patterns begin with element 0, so they change element 1, which base_record set to
    // 89.50. Both 10000.00 and 89.505 get the same message: the first is above the limit of
    // 9999.99, the second is below it but has a third decimal.
    const BadReport cases[] = {
        {"\"Ann\"", "\"Ann \xE2\x82\xAC\"",
         "rovat: week51: employee_name: the character U+20AC is not in code page 437\n"},
        {"\"Ann\"", "\"" + std::string(26, 'A') + "\"",
         "rovat: week51: employee_name: longer than its 25 characters\n"},
        {"\"Ann\"", "\"Ann\\u0000\"", "rovat: week51: employee_name: the character U+0000 is not in code page 437\n"},
        {"\"Ann\"", "\"A\\tB\"", "rovat: week51: employee_name: the character U+0009 is not in code page 437\n"},
        {"\"Ann\"", "17", "rovat: week51: employee_name: not a string\n"},
        {"\"location\":\"Sales\",", "", "rovat: week51: location: missing\n"},
        {"\"hotel\":[0.00,89.50", "\"hotel\":[0.00,10000.00",
         "rovat: week51: hotel[1]: 10000.00 does not fit the field (9999.99 at most)\n"},
        {"\"hotel\":[0.00,89.50", "\"hotel\":[0.00,89.505",
         "rovat: week51: hotel[1]: 89.505 does not fit the field (9999.99 at most)\n"},
        {"\"hotel\":[0.00,89.50", "\"hotel\":[0.00,-1.00", "rovat: week51: hotel[1]: -1.00 is negative\n"},
        {"\"hotel\":[0.00,89.50", "\"hotel\":[0.00,8.95e1",
         "rovat: week51: hotel[1]: 8.95e1 has an exponent; a plain decimal is needed\n"},
        {"\"hotel\":[0.00,89.50", "\"hotel\":[0.00,\"89.50\"", "rovat: week51: hotel[1]: not a number\n"},
        {"\"hotel\":[0.00,89.50,0.00,", "\"hotel\":[0.00,89.50,", "rovat: week51: hotel: 6 elements, not 7\n"},
        {"\"hotel\":[", "\"hotel\":[],\"hotel\":[", "rovat: week51: hotel: given more than once\n"},
        {"\"mileage_rate\":0.255", "\"mileage_rate\":1.5",
         "rovat: week51: mileage_rate: 1.5 does not fit the field (0.999 at most)\n"},
        {"\"allowable_miles\":[0,100", "\"allowable_miles\":[0,100000",
         "rovat: week51: allowable_miles[1]: 100000 does not fit the field (99999 at most)\n"},
        {"\"allowable_miles\":[0,100", "\"allowable_miles\":[0,100.5",
         "rovat: week51: allowable_miles[1]: 100.5 does not fit the field (99999 at most)\n"},
        {"\"121926\"", "\"12192\"", "rovat: week51: week_ending_date: not 6 digits\n"},
        {"\"121926\"", "\"12 926\"", "rovat: week51: week_ending_date: not 6 digits\n"},
        {"\"121926\"", "121926", "rovat: week51: week_ending_date: not a string of digits\n"},
        {"\"day_of_month\":[\"00\"", "\"day_of_month\":[\"0\"", "rovat: week51: day_of_month[0]: not 2 digits\n"},
        {"\"notes\":[\"Receipts\",\"\"", "\"notes\":[\"Receipts\",null", "rovat: week51: notes[1]: not a string\n"},
        {"\"date\":\"121626\",\"place\":\"Hall\"", "\"date\":\"121626\"",
         "rovat: week51: conferences[1].place: missing\n"},
        {"{\"date\":\"121626\"", "7,{\"date\":\"121626\"", "rovat: week51: conferences: 11 elements, not 10\n"},
        {"\"place\":\"Hall\",\"names\":\"\",\"purpose\":\"\",\"amount\":0.00",
         "\"place\":\"Hall\",\"names\":\"\",\"purpose\":\"\",\"amount\":1234.567",
         "rovat: week51: conferences[1].amount: 1234.567 does not fit the field (9999.99 at most)\n"},
        {"\"file\":\"week51\"", "\"file\":\"../week51\"", "rovat: ../week51: file: a name with a directory part\n"},
        {"\"file\":\"week51\"", "\"file\":\"/tmp/week51\"", "rovat: /tmp/week51: file: a name with a directory part\n"},
        {"\"file\":\"week51\"", "\"file\":\"..\"",
         "rovat: ..: file: the directory itself or its parent, not a file name\n"},
        {"\"file\":\"week51\"", "\"file\":\".week51\"",
         "rovat: .week51: file: a hidden name, which open-Old does not list\n"},
        {"\"file\":\"week51\"", "\"file\":\"WEEK51.Exe\"",
         "rovat: WEEK51.Exe: file: a program's name (.exe, .com, .bat), which open-Old does not list\n"},
        {"\"file\":\"week51\"", "\"file\":\"week\\u001b[2J51\"",
         "rovat: week?[2J51: file: a control character in the name\n"},
        {"\"file\":\"week51\"", "\"file\":\"week\\u008551\"",
         "rovat: week?51: file: a control character in the name\n"},
        {"\"file\":\"week51\"", "\"file\":\"" + std::string(256, 'w') + "\"",
         "rovat: " + std::string(256, 'w') + ": file: a name of 256 bytes or more\n"},
        {"\"file\":\"week51\"", "\"file\":\"\"", "rovat: : file: an empty name\n"},
        {"\"file\":\"week51\",", "", "rovat: report 2: file: missing\n"},
        {"\"file\":\"week51\"", "\"file\":51", "rovat: report 2: file: not a string\n"},
    };
    // The spoiled report stands between these two, so the run has to get past the refusal to reach
    // "last". That position is also why a report without a usable name is called "report 2".
    const std::string good1 = replaced(base, "\"file\":\"week51\"", "\"file\":\"first\"");
    const std::string good2 = replaced(base, "\"file\":\"week51\"", "\"file\":\"last\"");
    for (const BadReport& c : cases) {
        // Cut to 120 characters because one expected line contains a name of 256.
        SCOPED_TRACE(c.line.substr(0, 120));
        CliDirectory dir;
        write_file(dir.file("in.json"), "[" + good1 + ",\n" + replaced(base, c.from, c.to) + ",\n" + good2 + "]");
        const RunResult run = dir.run({"--import", "in.json"});
        // One refused report is enough for status 1, even though its neighbours are written.
        EXPECT_EQ(run.status, 1);
        // Compares the whole of standard error, so the two good reports must not add a line of
        // their own.
        EXPECT_EQ(run.err, c.line);
        // The others go on.
        EXPECT_EQ(directory_names(dir.path()), (std::vector<std::string>{"first", "in.json", "last"}));
        EXPECT_EQ(read_file(dir.file("first")), record_image(base_record()));
    }
}

// A complete input text and the complete error output it must cause.
struct BadDocument {
    std::string text;
    std::string line;
};

TEST(Import, InputThatIsNotJsonImportsNothing) {
    // A valid report stands ahead of the error in several cases, so a program that wrote reports
    // while still reading would leave week51 behind and fail the listing check.
    const std::string good = exported_object("week51", base_record());
    // Columns count from 1. With the bracket in column 1, the object fills columns 2 to size + 1,
    // so text that stops there is reported at size + 2, and a bracket after a comma at size + 3.
    // This needs the object to be a single line of ASCII. In the nesting case 64 open brackets
    // pass and the 65th is refused.
    const BadDocument cases[] = {
        {"", "rovat: in.json: line 1, column 1: the text ends where a value belongs; nothing imported\n"},
        {"[" + good, "rovat: in.json: line 1, column " + std::to_string(good.size() + 2) +
                         ": ',' or ']' expected; nothing imported\n"},
        {"[" + good + ",]", "rovat: in.json: line 1, column " + std::to_string(good.size() + 3) +
                                ": not a JSON value; nothing imported\n"},
        {"[" + good + "]\n[]", "rovat: in.json: line 2, column 1: text after the end of the value; nothing imported\n"},
        {"[\n 012]", "rovat: in.json: line 2, column 3: a number does not start with 0; nothing imported\n"},
        {"[\"\xC3\"]", "rovat: in.json: line 1, column 3: not UTF-8; nothing imported\n"},
        {"[\"\xC0\xAF\"]", "rovat: in.json: line 1, column 3: not UTF-8; nothing imported\n"},  // overlong '/'
        {"[\"\xED\xA0\x80\"]", "rovat: in.json: line 1, column 3: not UTF-8; nothing imported\n"},  // a surrogate
        {"[\"\\ud800\"]", "rovat: in.json: line 1, column 9: a high surrogate without its low one; nothing imported\n"},
        {"[\"a\tb\"]",
         "rovat: in.json: line 1, column 4: a control character inside a string (write it as \\u00XX); nothing "
         "imported\n"},
        {"[\"\\x\"]", "rovat: in.json: line 1, column 4: an unknown escape in a string; nothing imported\n"},
        {std::string(100, '['), "rovat: in.json: line 1, column 65: nested too deeply; nothing imported\n"},
        {"{\"file\" 1}", "rovat: in.json: line 1, column 9: ':' expected after the member name; nothing imported\n"},
        {"17", "rovat: in.json: not a report or an array of reports; nothing imported\n"},
        {"[" + good + ",tru]", "rovat: in.json: line 1, column " + std::to_string(good.size() + 3) +
                                   ": not a JSON value; nothing imported\n"},
    };
    for (const BadDocument& c : cases) {
        SCOPED_TRACE(c.line);
        CliDirectory dir;
        write_file(dir.file("in.json"), c.text);
        const RunResult run = dir.run({"--import", "in.json"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.line);
        // The input must be the only file left, whatever came before the error.
        EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"in.json"});
    }
    // A fresh directory, where the absent input is tried first and the single object afterwards.
    CliDirectory dir;
    const RunResult missing = dir.run({"--import", "nothing.json"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "rovat: nothing.json: no such file\n");
    // One object alone is one report; a byte order mark before it is skipped.
    write_file(dir.file("one.json"), "\xEF\xBB\xBF" + good);
    const RunResult one = dir.run({"--import", "one.json"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(read_file(dir.file("week51")), record_image(base_record()));
}

TEST(Import, AnExistingFileIsLeftAloneUnlessForced) {
    CliDirectory dir;
    const ReportRecord record = base_record();
    write_file(dir.file("in.json"), "[" + exported_object("week51", record) + "]");
    std::mt19937 random(5);
    // A random record under another seed stands for a report already there; its bytes must differ
    // from the imported ones, or the first import would have nothing to refuse.
    const std::string other = record_image(random_record(random));
    write_file(dir.file("week51"), other);
    // Sets a definite mode before any import, so that the check after the forced one does not
    // depend on the umask.
    ASSERT_EQ(::chmod(dir.file("week51").c_str(), 0640), 0);

    const RunResult kept = dir.run({"--import", "in.json"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "rovat: week51: exists; --force replaces it\n");
    // The refusal has to leave the old bytes untouched, not merely report the conflict.
    EXPECT_EQ(read_file(dir.file("week51")), other);

    const RunResult forced = dir.run({"--import", "--force", "in.json"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(read_file(dir.file("week51")), record_image(record));
    // The mask below strips the file type from st_mode and leaves the permission bits with setuid,
    // setgid and sticky.
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("week51").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // kept, as Save keeps it

    // The same bytes again: nothing to leave alone.
    const RunResult same = dir.run({"--import", "in.json"});
    // Depends on the forced import before it: week51 now equals the incoming report, so even
    // without --force this is a success and not a conflict.
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");
    // Only the report file and the input: no temporary file stays behind.
    EXPECT_EQ(directory_names(dir.path()), (std::vector<std::string>{"in.json", "week51"}));
}

TEST(Import, NeitherALinkNorADirectoryUnderTheNameIsWrittenThrough) {
    CliDirectory dir;
    // The link's target lies in a second directory, where a write through the link can be seen.
    TempDir outside;
    write_file(dir.file("in.json"), "[" + exported_object("week51", base_record()) + "]");
    write_file(outside.file("target"), "not a report");
    ASSERT_EQ(::symlink(outside.file("target").c_str(), dir.file("week51").c_str()), 0);
    // The value serves as trace label and as switch: "--import" stands for the run without
    // --force, "--force" for the run with it. Both must refuse the link in the same words.
    for (const char* force : {"--import", "--force"}) {
        SCOPED_TRACE(force);
        std::vector<std::string> arguments = {"--import"};
        if (std::strcmp(force, "--force") == 0) arguments.emplace_back("--force");
        arguments.emplace_back("in.json");
        const RunResult run = dir.run(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "rovat: week51: a symbolic link, which import does not follow\n");
        EXPECT_EQ(read_file(outside.file("target")), "not a report");
    }
    // Removes the link itself, not its target, to free the name for the next one.
    ASSERT_EQ(::unlink(dir.file("week51").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("missing").c_str(), dir.file("week51").c_str()), 0);  // dangling
    const RunResult dangling = dir.run({"--import", "--force", "in.json"});
    EXPECT_EQ(dangling.status, 1);
    // Opening a dangling link for creation would make its target, so the target must still be
    // absent after the forced run.
    EXPECT_FALSE(file_exists(outside.file("missing")));
    ASSERT_EQ(::unlink(dir.file("week51").c_str()), 0);
    // With the link gone, a directory takes the name; --force must not replace that either.
    ASSERT_EQ(::mkdir(dir.file("week51").c_str(), 0755), 0);
    const RunResult directory = dir.run({"--import", "--force", "in.json"});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "rovat: week51: exists and is not a regular file\n");
}

TEST(Import, TotalsThatDisagreeAreAWarningAndTheReportIsWritten) {
    CliDirectory dir;
    const std::string object = exported_object("week51", base_record());
    // Two totals are spoiled, one by value and one by type, as a string. The warning spells out
    // the first and counts the other as "1 more".
    std::string wrong = replaced(object, "\"total_expenses\":115.00", "\"total_expenses\":115.01");
    // The hotel amounts are an array, so their text goes on with a bracket; this pattern can only
    // meet the single number among the totals.
    wrong = replaced(wrong, "\"hotel\":89.50", "\"hotel\":\"89.50\"");
    write_file(dir.file("in.json"), wrong);
    const RunResult run = dir.run({"--import", "in.json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "rovat: week51: warning: totals.total_expenses: 115.01, rovat computes 115.00 (and 1 more); its own "
              "totals are kept\n");
    // The file equals the undamaged record, so the disagreeing totals had no effect on what was
    // stored.
    EXPECT_EQ(read_file(dir.file("week51")), record_image(base_record()));
    // Totals written otherwise but equal (89.5 for 89.50), or left out, say nothing.
    CliDirectory quiet;
    // The comma in front goes away together with the member, which keeps the remaining text valid
    // JSON.
    write_file(quiet.file("in.json"),
               replaced(replaced(object, "\"hotel\":89.50", "\"hotel\":89.5"), ",\"total_expenses\":115.00", ""));
    const RunResult equal = quiet.run({"--import", "in.json"});
    EXPECT_EQ(equal.status, 0);
    EXPECT_EQ(equal.err, "");
}

TEST(Import, UsageErrors) {
    CliDirectory dir;
    // In turn: no input, two inputs, --force without --import, and import together with export.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--import"}, {"--import", "a", "b"}, {"--force", "--export=json"}, {"--import", "--export=json", "a"}}) {
        SCOPED_TRACE(arguments.back());
        const RunResult run = dir.run(arguments);
        // Status 2 sets a wrong command line apart from the 1 that refused input gives.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Usage: rovat"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace rovat::test
