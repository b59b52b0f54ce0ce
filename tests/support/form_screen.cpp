/*
 * Drives whole-program runs on the form pages and turns their screens into comparable text. The
 * constructor of FormRun writes the configuration and may queue the opening keys, tests add more
 * through script, and run copies the last presented screen into frames before each scripted read.
 * A screen from frames can then go through picture to expect_golden, which checks it against a
 * stored file or rewrites that file. fill_report supplies a record with known values for the
 * display.
 */
#include "support/form_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/config_record.h"

namespace rovat::test {

namespace {
char attribute_letter(uint8_t a) {
    switch (a) {
        case normal_attr: return '.';
        case menu_attr: return 'm';
        case highlight_attribute: return 'h';
        case help_attr: return 'p';
        case shadow_attribute: return 's';
        default: return '?';
    }
}
}  // namespace

FormRun::FormRun(bool new_report) {
    // Scheme Y's attributes are all different, so every attribute shows in a picture.
    const uint8_t config[25] = {'Y', 0x1E, 0x2F, 0x20, 0x4F, 0x5F, 'd'};
    write_file(h.dir.file("rovat.cfg"), std::string(reinterpret_cast<const char*>(config), sizeof config));
    // These two keys take script indexes 0 and 1, so the first mark() a test takes is 2.
    if (new_report) h.platform.key('F').key('N');
}

int FormRun::run() {
    // The hook also runs when the script is used up, so a run of n keys that reaches the script's
    // end leaves n + 1 frames, and last() is that extra one. It holds this, so the FormRun must
    // stay in place during the run.
    h.platform.before_key = [this](size_t) {
        frames.push_back(Frame{h.platform.last_presented, h.platform.last_cursor_row, h.platform.last_cursor_col});
    };
    return h.run();
}

std::string FormRun::text(const Frame& f, int row, int column, int count) const {
    return cells_text(f.video, row, column, count);
}

std::string picture(const VideoBuffer& video) {
    std::string out;
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) out += glyph(video.cells[r * screen_columns + c].character);
        out += '\n';
    }
    out += "--\n";
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_columns; ++c) out += attribute_letter(video.cells[r * screen_columns + c].attribute);
        out += '\n';
    }
    return out;
}

void expect_golden(const VideoBuffer& video, const std::string& name) {
    const std::string path = std::string(ROVAT_TEST_DATA) + "/" + name;
    const std::string actual = picture(video);
    const char* update = std::getenv("ROVAT_UPDATE_GOLDENS");
    // This comes before the check that the file exists, so an update run can create a new golden.
    // A value other than exactly "1" leaves the comparison on.
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        write_file(path, actual);
        return;
    }
    ASSERT_TRUE(file_exists(path)) << "no golden " << path << "; the screen is:\n" << actual;
    const std::string expected = read_file(path);
    if (expected == actual) return;
    // Name the first differing line, then show the whole screen.
    size_t line = 0, at = 0;
    // Newlines passed before the first differing byte give the line number from 0. If one text is
    // the start of the other, the loop stops at the shorter one's end.
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        if (expected[at] == '\n') ++line;
        ++at;
    }
    ADD_FAILURE() << name << " differs from picture line " << line << " (0-24 characters, 26-50 attributes);"
                  << " the screen is:\n"
                  << actual;
}

void script(HeadlessPlatform& p, const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '{') {
            p.key(static_cast<uint8_t>(keys[i]));
            continue;
        }
        const size_t close = keys.find('}', i);
        if (close == std::string::npos) throw std::invalid_argument("unclosed key in " + keys);
        const std::string name = keys.substr(i + 1, close - i - 1);
        // The loop's ++i then steps past the closing brace: in "A{T2}B", i goes from 1 to 4, and B
        // is read next.
        i = close;
        // Whole names are compared first, then F and T by their first letter with a number behind
        // it. {F3} sends scan::f1 + 2, which relies on consecutive scan codes. An empty {} matches
        // nothing and throws.
        if (name == "E")
            p.enter();
        else if (name == "ESC")
            p.escape();
        else if (name == "BS")
            p.key(8, scan::backspace);
        else if (name == "B")
            p.extended(scan::tab);
        else if (name == "U")
            p.extended(scan::up);
        else if (name == "D")
            p.extended(scan::down);
        else if (name == "L")
            p.extended(scan::left);
        else if (name == "R")
            p.extended(scan::right);
        else if (name == "X")
            p.extended(scan::unused);
        else if (name[0] == 'F')
            p.extended(static_cast<uint8_t>(scan::f1 + std::stoi(name.substr(1)) - 1));
        else if (name[0] == 'T') {
            const int count = name.size() > 1 ? std::stoi(name.substr(1)) : 1;
            for (int k = 0; k < count; ++k) p.tab();
        } else
            throw std::invalid_argument("unknown key {" + name + "}");
    }
}

void fill_report(ReportRecord& record) {
    // Copies exactly s.length bytes and no terminating null, so each text must be at least that
    // long; shorter names are padded with spaces.
    auto put = [&](Slice s, int index, const char* text) { std::memcpy(record.at(s, index), text, s.length); };
    put(field::employee_name, 0, "Ada Lovelace-Byron Kingdo");
    put(field::location, 0, "Sales/East");
    put(field::week_ending_date, 0, "061292");
    put(field::trip_purpose, 0, "Customer visits and the spring trade fair");
    put(field::mileage_rate, 0, "255");
    static const char* const from[7] = {"Home    ", "Boston  ", "Albany  ", "Utica   ",
                                        "Buffalo ", "Erie    ", "Toledo  "};
    static const char* const to[7] = {"Boston  ", "Albany  ", "Utica   ", "Buffalo ",
                                      "Erie    ", "Toledo  ", "Home    "};
    static const char* const days[7] = {"07", "08", "09", "10", "11", "12", "13"};
    // Monday's miles are a ten's-complement negative: signed only in window 'l'.
    static const char* const miles[7] = {"00120", "99950", "00300", "00045", "12345", "00007", "00610"};
    // Index d picks the same day in each table. At d = 1 the miles are 99950, which is 99950 -
    // 100000 = -50.
    for (int d = 0; d < 7; ++d) {
        put(field::itinerary_from, d, from[d]);
        put(field::itinerary_to, d, to[d]);
        put(field::day_of_month, d, days[d]);
        put(field::allowable_miles, d, miles[d]);
        for (int line = 0; line < 14; ++line) {
            // Line l, day d: l + 1 whole units and d tenths, so each cell tells where it came from.
            char amount[7];
            std::snprintf(amount, sizeof amount, "%04d%d5", line + 1 + 100 * d, d);
            put(field::expense_lines[line], d, amount);
        }
    }
    put(field::advance_cash, 0, "010000");
    put(field::advance_air_fare, 0, "045050");
    put(field::advance_other, 0, "000075");
    static const char* const places[2] = {"Boston Inn", "Erie Club "};
    for (int i = 0; i < 10; ++i) {
        char date[7], amount[7];
        // Dates run from "060792" at i = 0 to "061692" at i = 9; the amount below is "003003" at i
        // = 3.
        std::snprintf(date, sizeof date, "06%02d92", 7 + i);
        std::snprintf(amount, sizeof amount, "%04d%02d", 10 * i, i);
        put(field::conference_date, i, date);
        put(field::conference_place, i, places[i % 2]);
        put(field::conference_names, i, i == 9 ? "Last Row Names Co.  " : "J. Smith, Acme Corp.");
        put(field::conference_purpose, i, "Product review ");
        put(field::conference_amount, i, amount);
    }
    for (int j = 0; j < 4; ++j) {
        char note[66];
        // The 13 characters up to the text and the 52 of the padded text make 65, which with the
        // null fill note exactly.
        std::snprintf(note, sizeof note, "Note line %d: %-52s", j,
                      "taxi receipts are attached; the fair badge was free.");
        put(field::notes, j, note);
    }
}

}  // namespace rovat::test
