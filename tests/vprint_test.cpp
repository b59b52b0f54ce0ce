// The virtual printer: printed report streams of both printers rendered to
// PDF and PNG and read back as a person would (text in reading order, the
// ruled frame where the printer puts it), broken and unknown input, the
// printer-port setting and the rovat-render command.
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "menus/print_commands.h"
#include "platform/printer_port.h"
#include "report/record.h"
#include "report/totals.h"
#include "support/form_pictures.h"
#include "support/form_screen.h"
#include "support/headless_program.h"
#include "support/pty_session.h"
#include "vprint/page_model.h"
#include "vprint/vprint.h"

namespace rovat {
namespace {

using test::TempDir;
namespace geometry = vprint::geometry;

constexpr int row_width = 132;

// A printed report as the printer receives it, and where its lines land.
struct PrintedForm {
    std::string bytes;
    std::vector<int> line_of_row;  // printed line (from the top of the sheet's text) of form rows 0-59
    float left, top, pitch, line_height;
};

// The print command's stream for a report with a few values, for a printer type.
std::string report_stream(uint8_t printer_type) {
    HeadlessPlatform platform;
    Program program(platform, platform);
    clear_report(program.record, program.totals);
    auto put = [&](Slice slice, int index, const std::string& value) {
        std::memset(program.record.at(slice, index), ' ', slice.length);
        std::memcpy(program.record.at(slice, index), value.data(), value.size());
    };
    put(field::employee_name, 0, "Ada Example");
    put(field::location, 0, "Sales");
    put(field::week_ending_date, 0, "063092");
    put(field::trip_purpose, 0, "Customer visit, Springfield");
    for (int d = 0; d < 7; ++d) put(field::day_of_month, d, std::to_string(24 + d));
    put(field::hotel, 0, "008950");
    put(field::notes, 0, "Met the client");
    const std::string name = "Ada Example" + std::string(19, ' ');
    std::memcpy(program.report_name, name.data(), name.size());
    program.config.printer_type = printer_type;
    compute_totals(program.record, program.totals);
    uint8_t out[print_stream_capacity];
    const size_t count = build_print_stream(printed_report(program), out, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), count);
}

PrintedForm epson_form() {
    PrintedForm form{report_stream('d'), {}, geometry::escp_left, geometry::escp_top, 72.f * 7 / 120, 12};
    for (int r = 0; r < 60; ++r) form.line_of_row.push_back(2 + r);  // after the opening line feed and the title
    return form;
}

PrintedForm laserjet_form() {
    PrintedForm form{report_stream('l'), {}, geometry::pcl_left_portrait, geometry::pcl_top_margin, 72 / 16.67f, 9};
    // The title is the first line after the reset; extra blank ruled rows
    // follow some rows, and three spacer rows come before the last.
    int line = 1;
    for (int r = 0; r < 60; ++r) {
        if (r == 59) line += 3;
        form.line_of_row.push_back(line++);
        for (int extra : {16, 20, 27, 29, 31, 33, 36}) line += r == extra;
    }
    return form;
}

struct Printer {
    const char* name;
    PrintedForm (*form)();
};
const Printer printers[] = {{"epson", epson_form}, {"laserjet", laserjet_form}};
void PrintTo(const Printer& printer, std::ostream* out) { *out << printer.name; }

const uint8_t* data(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool render(const std::string& stream, const std::string& path, std::string* error = nullptr) {
    char reason[256] = "";
    const bool ok = render_print_stream(data(stream), stream.size(), path.c_str(), reason, sizeof reason);
    if (error) *error = reason;
    return ok;
}

// Standard output of a command, or nothing when it cannot run.
bool run_command(const std::string& command, std::string& output, const TempDir& dir) {
    const std::string out = dir.file("command.out");
    if (std::system((command + " > " + out + " 2>/dev/null").c_str()) != 0) return false;
    output = test::read_file(out);
    return true;
}

bool have_tool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A PNG read back as grey levels.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
    explicit Image(const std::string& path) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(s);
            width = cairo_image_surface_get_width(s);
            height = cairo_image_surface_get_height(s);
            const int stride = cairo_image_surface_get_stride(s);
            const unsigned char* pixels = cairo_image_surface_get_data(s);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    uint32_t p;
                    std::memcpy(&p, pixels + y * stride + x * 4, 4);
                    grey.push_back(static_cast<uint8_t>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3));
                }
            }
        }
        cairo_surface_destroy(s);
    }
    bool dark(double x, double y) const {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        return ix >= 0 && iy >= 0 && ix < width && iy < height && grey[static_cast<size_t>(iy) * width + ix] < 160;
    }
};

constexpr double dots = 150.0 / 72;

// Strokes met by a scan across an arm of the cell at (line, column): 0 none,
// 1 a single line, 2 a double line.
struct CellProbe {
    const Image& image;
    const PrintedForm& form;
    double cx, cy;
    CellProbe(const Image& i, const PrintedForm& f, int line, int column)
        : image(i),
          form(f),
          cx((f.left + (column + 0.5) * f.pitch) * dots),
          cy((f.top + (line + 0.5) * f.line_height) * dots) {}
    int strokes(double ax, double ay) const {
        const double along = 0.4 * (ax != 0 ? form.pitch : form.line_height) * dots;
        const double reach = 0.4 * std::min(form.pitch, form.line_height) * dots;
        const double px = cx + ax * along, py = cy + ay * along;
        int runs = 0;
        bool in = false;
        for (double t = -reach; t <= reach; t += 1) {
            const bool d = ax != 0 ? image.dark(px, py + t) : image.dark(px + t, py);
            if (d && !in) ++runs;
            in = d;
        }
        return runs;
    }
    std::string arms() const {
        return std::to_string(strokes(0, -1)) + std::to_string(strokes(0, 1)) + std::to_string(strokes(-1, 0)) +
               std::to_string(strokes(1, 0));
    }
};

class PrintedPage : public testing::TestWithParam<Printer> {};
INSTANTIATE_TEST_SUITE_P(Printers, PrintedPage, testing::ValuesIn(printers), test::case_name);

TEST_P(PrintedPage, PdfIsOneLetterPageWithTheTextInReadingOrder) {
    if (!have_tool("pdftotext") || !have_tool("pdfinfo"))
        GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) not installed";
    TempDir dir;
    const std::string pdf = dir.file("report.pdf");
    ASSERT_TRUE(render(GetParam().form().bytes, pdf));
    std::string info, text;
    ASSERT_TRUE(run_command("pdfinfo " + pdf, info, dir));
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    ASSERT_TRUE(run_command("pdftotext -layout " + pdf + " -", text, dir));

    // The ruling is drawn, not set as characters.
    for (const char* box : {"─", "│", "═", "┼", "╪"}) EXPECT_EQ(text.find(box), std::string::npos) << box;
    // Pieces that share a printed line, top to bottom.
    const std::vector<std::vector<std::string>> lines = {
        {"Ada Example", "WEEKLY EXPENSE REPORT"},
        {"Name: Ada Example", "Loc/Dept: Sales", "Week Ending:", "6/30/92"},
        {"Purpose of Trip:", "Customer visit, Springfield"},
        {"Day/Date", "Sun/24", "Mon/25", "Sat/30"},
        {"Hotel/Motel", "89.50", "89.50"},
        {"Total Expenses"},
        {"BUSINESS CONFERENCES", "Advances:", "Cash"},
        {"Notes:", "Approved by"},
        {"Met the client"},
        {"Title"},
    };
    size_t at = 0;
    for (const auto& pieces : lines) {
        const size_t line_start = text.find(pieces.front(), at);
        ASSERT_NE(line_start, std::string::npos) << "missing or out of order: " << pieces.front() << "\n" << text;
        const size_t line_end = text.find('\n', line_start);
        size_t p = line_start;
        for (const auto& piece : pieces) {
            p = text.find(piece, p);
            EXPECT_TRUE(p != std::string::npos && p < line_end) << piece << " not on the line of " << pieces.front();
            if (p == std::string::npos) break;
            p += piece.size();
        }
        at = line_end;
    }
}

TEST_P(PrintedPage, PngShowsTheRuledFrameWhereThePrinterPutsIt) {
    TempDir dir;
    const PrintedForm form = GetParam().form();
    const std::string png = dir.file("report.png");
    ASSERT_TRUE(render(form.bytes, png));
    EXPECT_FALSE(test::file_exists(dir.file("report-2.png")));  // one sheet
    const Image image(png);
    ASSERT_EQ(image.width, 1275);
    ASSERT_EQ(image.height, 1650);

    const std::string template_image = test::print_template_bytes();
    // Corners, tees and crossings: the strokes leaving each cell (up, down,
    // left, right: none, single, double) and whether its centre is inked
    // (where double lines meet, the centre stays open).
    const struct {
        int row, column;
        const char* character;
        const char* arms;
        bool centre;
    } cells[] = {
        {0, 0, "┌", "0101", true},    {0, 131, "┐", "0110", true},  {59, 0, "└", "1001", true},
        {59, 131, "┘", "1010", true}, {0, 34, "┬", "0111", true},   {2, 34, "┴", "1011", true},
        {6, 42, "┼", "1111", true},   {4, 0, "╞", "1102", true},    {4, 131, "╡", "1120", true},
        {4, 42, "╤", "0122", false},  {10, 53, "╪", "1122", false}, {39, 42, "╧", "1022", false},
        {39, 79, "╦", "0222", false}, {41, 79, "╢", "2210", false}, {46, 79, "╠", "2202", false},
        {59, 79, "╨", "2011", true},  {40, 79, "║", "2200", false}, {20, 53, "│", "1100", true},
        {37, 20, "─", "0011", true},  {10, 20, "═", "0022", false},
    };
    for (const auto& c : cells) {
        ASSERT_EQ(template_image.substr(static_cast<size_t>(c.row) * row_width + c.column, 1), test::cp437(c.character))
            << "template cell " << c.row << "," << c.column;
        const CellProbe probe(image, form, form.line_of_row[c.row], c.column);
        EXPECT_EQ(probe.arms(), c.arms) << c.character << " at row " << c.row << ", column " << c.column;
        EXPECT_EQ(image.dark(probe.cx, probe.cy), c.centre)
            << c.character << " at row " << c.row << ", column " << c.column;
    }
    // The top of the frame is one unbroken line from the first column to the last.
    const CellProbe first(image, form, form.line_of_row[0], 0), last(image, form, form.line_of_row[0], 131);
    int gaps = 0;
    for (double x = first.cx; x <= last.cx; x += 1)
        gaps += !(image.dark(x, first.cy - 1) || image.dark(x, first.cy) || image.dark(x, first.cy + 1));
    EXPECT_EQ(gaps, 0);
    // Outside the frame the sheet is blank.
    EXPECT_FALSE(image.dark(first.cx - form.pitch * dots, first.cy));
    EXPECT_FALSE(image.dark(last.cx + form.pitch * dots, last.cy));
}

// Documents compare by what is on their pages.
bool same_pages(const vprint::Document& a, const vprint::Document& b) {
    if (a.pages.size() != b.pages.size()) return false;
    for (size_t p = 0; p < a.pages.size(); ++p) {
        const auto &x = a.pages[p], &y = b.pages[p];
        if (x.glyphs.size() != y.glyphs.size() || x.rules.size() != y.rules.size()) return false;
        for (size_t i = 0; i < x.glyphs.size(); ++i)
            if (x.glyphs[i].code != y.glyphs[i].code || x.glyphs[i].x != y.glyphs[i].x ||
                x.glyphs[i].y != y.glyphs[i].y)
                return false;
    }
    return true;
}

vprint::Document lay_out(const std::string& s) { return vprint::lay_out_print_stream(data(s), s.size()); }

// Length of the escape sequence at p: two bytes for the dot-matrix printer's,
// up to the upper-case final letter for the laser printer's.
size_t sequence_length(const std::string& s, size_t p, vprint::Language language) {
    if (language == vprint::Language::escp) return 2;
    size_t e = p + 1;
    while (e < s.size() && !(s[e] >= 0x40 && s[e] <= 0x5E)) ++e;
    return e - p + 1;
}

TEST_P(PrintedPage, StreamCutInsideASequenceKeepsThePageSoFar) {
    const std::string stream = GetParam().form().bytes;
    const auto whole = lay_out(stream);
    ASSERT_EQ(whole.pages.size(), 1u);
    int cuts = 0;
    for (size_t p = stream.find('\x1B'); p != std::string::npos; p = stream.find('\x1B', p + 1)) {
        const auto before = lay_out(stream.substr(0, p));
        for (size_t k = 1; k < sequence_length(stream, p, whole.language); ++k, ++cuts)
            ASSERT_TRUE(same_pages(lay_out(stream.substr(0, p + k)), before)) << "cut at " << p + k;
    }
    EXPECT_GT(cuts, 0);
    // Cut inside the final sequence, the whole page is still there.
    const auto cut = lay_out(stream.substr(0, stream.size() - 1));
    ASSERT_EQ(cut.pages.size(), 1u);
    EXPECT_EQ(cut.pages[0].glyphs.size(), whole.pages[0].glyphs.size());
    // A stream that stops inside its set-up prints nothing, and still renders.
    TempDir dir;
    EXPECT_TRUE(render(stream.substr(0, stream.find('\x1B') + 1), dir.file("start.pdf")));
}

// All printed characters of all pages, in the order they were placed.
std::string printed_text(const vprint::Document& document) {
    std::string text;
    for (const auto& page : document.pages)
        for (const auto& g : page.glyphs) text += g.code < 0x80 ? static_cast<char>(g.code) : '?';
    return text;
}

struct SequenceCase {
    std::string name, stream, text;
};
void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class Sequences : public testing::TestWithParam<SequenceCase> {};

const std::string esc = "\x1B";
const std::string nul(1, '\0');
INSTANTIATE_TEST_SUITE_P(
    Skipped, Sequences,
    testing::Values(
        // The dot-matrix printer (the stream opens with ESC @).
        SequenceCase{"escp_bit_image", esc + "@AB" + esc + "*" + nul + "\x03" + nul + "xyzCD", "ABCD"},
        SequenceCase{"escp_24pin_image", esc + "@AB" + esc + "*\x27\x02" + nul + "uvwxyzCD", "ABCD"},
        SequenceCase{"escp_8pin_image", esc + "@AB" + esc + "K\x02" + nul + "xyCD", "ABCD"},
        SequenceCase{"escp_extended", esc + "@AB" + esc + "(C\x02" + nul + "xyCD", "ABCD"},
        SequenceCase{"escp_print_as_characters", esc + "@AB" + esc + "(^\x02" + nul + "hiCD", "ABhiCD"},
        SequenceCase{"escp_tabs", esc + "@AB" + esc + "D\x05\x0A" + nul + "CD", "ABCD"},
        SequenceCase{"escp_user_characters", esc + "@AB" + esc + "&" + nul + "AA" + nul + "\x01" + nul + "xyzCD",
                     "ABCD"},
        SequenceCase{"escp_raster_plain", esc + "@AB" + esc + "." + nul + "\x14\x14\x01\x10" + nul + "xyCD", "ABCD"},
        SequenceCase{"escp_raster_runs", esc + "@AB" + esc + ".\x01\x14\x14\x01\x18" + nul + "\x01xy\xFFzCD", "ABCD"},
        SequenceCase{"escp_parameter_looks_like_text", esc + "@AB" + esc + "3A" + esc + "xACD", "ABCD"},
        SequenceCase{"escp_unknown_letter", esc + "@AB" + esc + "vCD", "ABCD"},
        // The laser printer (the stream opens with ESC E).
        SequenceCase{"pcl_raster", esc + "EAB" + esc + "*r1A" + esc + "*b3Wxyz" + esc + "*rBCD", "ABCD"},
        SequenceCase{"pcl_font_download", esc + "EAB" + esc + ")s5Wabcde" + esc + "(s2Wxy" + "CD", "ABCD"},
        SequenceCase{"pcl_combined", esc + "EAB" + esc + "*c100a50b0P" + esc + "&f0S" + esc + "&l1x0s1TCD", "ABCD"},
        SequenceCase{"pcl_vector_graphics", esc + "EAB" + esc + "%0BIN;SP1;PD100,100;LBtext\x03;" + esc + "%0ACD",
                     "ABCD"},
        SequenceCase{"pcl_job_language", esc + "EAB" + esc + "%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=PCL\nCD", "ABCD"},
        SequenceCase{"pcl_two_character", esc + "EAB" + esc + "9" + esc + "=" + esc + "zCD", "ABCD"},
        SequenceCase{"pcl_transparent_data", esc + "EAB" + esc + "&p2XhiCD", "ABhiCD"},
        SequenceCase{"pcl_stray_escape", esc + "EAB" + esc + esc + "&a5CCD", "ABCD"}),
    test::case_name);

TEST_P(Sequences, AreSkippedByTheirGrammarNotPrinted) {
    const auto document = lay_out(GetParam().stream);
    EXPECT_EQ(printed_text(document), GetParam().text);
}

TEST(VirtualPrinter, RandomBytesLayOutWithinTheSheetAndRender) {
    std::mt19937 rng(1992);
    const std::string alphabet = std::string("\x1B\x1B\x1B\x0A\x0D\x0C\x08\x09\x0F\x12\x0E\x00", 12) +
                                 "0123456789.+-&(*%)slpaEKAXWVCOUHTFD^@!:" + "\xB3\xC4\xC5\xCD\xBA\xCE\xDB\xB0";
    TempDir dir;
    for (int round = 0; round < 400; ++round) {
        std::string stream = round % 3 == 0 ? esc + "E" : round % 3 == 1 ? esc + "@" : "";
        const size_t length = rng() % 2000;
        for (size_t i = 0; i < length; ++i)
            stream += rng() % 4 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        const auto document = lay_out(stream);
        for (const auto& page : document.pages) {
            for (const auto& g : page.glyphs) {
                ASSERT_LT(g.font, document.fonts.size());
                ASSERT_TRUE(g.x >= 0 && g.x < page.width && g.y >= 0 && g.y <= page.height) << "round " << round;
            }
            for (const auto& r : page.rules)
                ASSERT_TRUE(r.x0 >= 0 && r.x1 <= page.width && r.y0 >= 0 && r.y1 <= page.height) << "round " << round;
        }
        // A few through the renderer too (PNG sheets are slow to encode: short ones only).
        if (round % 40 == 0) {
            ASSERT_TRUE(render(stream, dir.file("fuzz.pdf"))) << "round " << round;
            if (document.pages.size() <= 2) {
                ASSERT_TRUE(render(stream, dir.file("fuzz.png"))) << "round " << round;
            }
        }
    }
}

TEST(VirtualPrinter, EachSheetIsAPageAndFurtherPngSheetsGoBeside) {
    TempDir dir;
    // Two sheets: text, a form feed, text; an empty sheet between is no page.
    const std::string stream = esc +
                               "@first\x0C\x0C"
                               "second\x0C";
    ASSERT_EQ(lay_out(stream).pages.size(), 2u);
    ASSERT_TRUE(render(stream, dir.file("two.PNG")));
    EXPECT_TRUE(test::file_exists(dir.file("two.PNG")));
    EXPECT_TRUE(test::file_exists(dir.file("two-2.PNG")));
    EXPECT_FALSE(test::file_exists(dir.file("two-3.PNG")));
    if (!have_tool("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) not installed";
    std::string info;
    ASSERT_TRUE(render(stream, dir.file("two.pdf")));
    ASSERT_TRUE(run_command("pdfinfo " + dir.file("two.pdf"), info, dir));
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
}

// The printer port runs the renderer named by ROVAT_RENDER; this test
// program is not beside rovat-render, so the tests name it.
class ScopedRenderer {
public:
    explicit ScopedRenderer(const char* renderer = ROVAT_RENDER_BINARY) {
        const char* old = std::getenv("ROVAT_RENDER");
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv("ROVAT_RENDER", renderer, 1);
    }
    ~ScopedRenderer() { had_ ? ::setenv("ROVAT_RENDER", old_.c_str(), 1) : ::unsetenv("ROVAT_RENDER"); }
    ScopedRenderer(const ScopedRenderer&) = delete;
    ScopedRenderer& operator=(const ScopedRenderer&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

TEST(VirtualPrinter, PrinterPortSettingChoosesRenderingByTheNamesEnding) {
    ScopedRenderer renderer;
    TempDir dir;
    const std::string stream = epson_form().bytes;
    const struct {
        std::string name;
        std::string starts_with;
    } cases[] = {{"report.pdf", "%PDF-"},
                 {"REPORT.Pdf", "%PDF-"},
                 {"report.png", "\x89PNG"},
                 {"report.prn", stream.substr(0, 16)},
                 {"report.pdf.txt", stream.substr(0, 16)}};
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(os::send_to_printer_port(os::current_directory_handle, path.c_str(), data(stream), stream.size()))
            << c.name;
        EXPECT_EQ(test::read_file(path).substr(0, c.starts_with.size()), c.starts_with) << c.name;
    }
    // A command keeps its own form, whatever its text ends with.
    const std::string command = "|cat > " + dir.file("piped.pdf");
    ASSERT_TRUE(os::send_to_printer_port(os::current_directory_handle, command.c_str(), data(stream), stream.size()));
    EXPECT_EQ(test::read_file(dir.file("piped.pdf")), stream);
    EXPECT_FALSE(os::send_to_printer_port(os::current_directory_handle, dir.file("missing/report.pdf").c_str(),
                                          data(stream), stream.size()));
    EXPECT_FALSE(os::send_to_printer_port(os::current_directory_handle, dir.file("missing/report.png").c_str(),
                                          data(stream), stream.size()));
}

// The whole program: a typed entry printed from the menu with the printer
// setting naming a PDF lands there as a page.
TEST(VirtualPrinter, PrintFromTheMenuToAPdfSetting) {
    if (!have_tool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    ScopedRenderer renderer;
    test::FormRun run;
    const std::string pdf = run.h.dir.file("report.pdf");
    run.keys().printer_setting = pdf.c_str();
    test::script(run.keys(), "Jane Doe{E}{T24}89.5{E}{ESC}PPq{F10}");
    run.run();
    ASSERT_EQ(run.h.platform.print_jobs, 1);
    EXPECT_EQ(run.h.platform.bells, 0);  // no "Printer Not Ready"
    std::string text;
    ASSERT_TRUE(run_command("pdftotext -layout " + pdf + " -", text, run.h.dir));
    EXPECT_NE(text.find("Name: Jane Doe"), std::string::npos) << text;
    const size_t hotel = text.find("Hotel/Motel");
    ASSERT_NE(hotel, std::string::npos) << text;
    EXPECT_NE(text.substr(hotel, text.find('\n', hotel) - hotel).find("89.50"), std::string::npos) << text;
}

// The renderer is a separate program: its exit status is the outcome, and
// the output name reaches it as an argument, never as shell text.
TEST(VirtualPrinter, PrinterPortRunsTheRendererAsAProgram) {
    TempDir dir;
    const std::string stream = epson_form().bytes;
    {
        ScopedRenderer renderer;
        const std::string odd = dir.file("a;touch pwned $(touch pwned2) 'q.pdf");
        ASSERT_TRUE(os::send_to_printer_port(os::current_directory_handle, odd.c_str(), data(stream), stream.size()));
        EXPECT_EQ(test::read_file(odd).substr(0, 5), "%PDF-");
        EXPECT_FALSE(test::file_exists(dir.file("pwned")));
        EXPECT_FALSE(test::file_exists("pwned2"));
    }
    for (const char* failing : {"/bin/false", "/nonexistent/rovat-render", "/bin/true"}) {
        ScopedRenderer renderer(failing);
        EXPECT_FALSE(os::send_to_printer_port(os::current_directory_handle, dir.file("out.pdf").c_str(), data(stream),
                                              stream.size()))
            << failing;
        EXPECT_FALSE(test::file_exists(dir.file("out.pdf"))) << failing;
    }
}

// A renderer that reads the stream and exits 0 has printed only when it left
// a page: a new, non-empty file under the output name.
TEST(VirtualPrinter, ARendererThatWritesNothingHasNotPrinted) {
    TempDir dir;
    const std::string stream = epson_form().bytes;
    struct Case {
        const char* name;
        const char* script;
        const char* before;  // the output file before the print, or nullptr
        bool ok;
    };
    const Case cases[] = {
        {"no file", "cat > /dev/null", nullptr, false},
        {"an empty file", "cat > /dev/null; : > \"$2\"", nullptr, false},
        {"an old file left alone", "cat > /dev/null", "old page", false},
        {"a page", "cat > \"$2\"", nullptr, true},
        {"a page over an old one", "cat > \"$2\"", "old page", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string renderer_path = dir.file("renderer.sh");
        test::write_file(renderer_path, std::string("#!/bin/sh\n") + c.script + "\n");
        ASSERT_EQ(::chmod(renderer_path.c_str(), 0755), 0);
        ScopedRenderer renderer(renderer_path.c_str());
        const std::string out = dir.file("out.pdf");
        ::unlink(out.c_str());
        if (c.before) test::write_file(out, c.before);
        EXPECT_EQ(os::send_to_printer_port(os::current_directory_handle, out.c_str(), data(stream), stream.size()),
                  c.ok);
    }
}

// The program as built and installed, with rovat-render beside it and not
// on PATH: Print from the menu (after the alignment prompt) makes the PDF.
TEST(VirtualPrinter, TheProgramFindsTheRendererBesideItself) {
    TempDir dir;
    const std::string pdf = dir.file("out.pdf");
    test::PtySession p(
        {dir.path(), {"ROVAT_PRINTER=" + pdf, "PATH=/usr/bin:/bin"}, [] { ::unsetenv("ROVAT_RENDER"); }, {}});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.wait_for("F10-Next Page")) << p.output();
    ASSERT_TRUE(p.press("FN", "MON/00")) << p.since_mark();
    ASSERT_TRUE(p.press("\x1b", "Files")) << p.since_mark();  // alone: ESC with the next key would be Alt+key
    ASSERT_TRUE(p.press("PP", "ENTER when ready")) << p.since_mark();
    // Enter prints; F1 after it shows the name field's help only once the
    // printing is over and no message box took the key.
    ASSERT_TRUE(p.press("\r\x1bOP", "Employee Name", std::chrono::seconds(20))) << p.since_mark();
    EXPECT_EQ(test::read_file(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(p.since_mark().find("Printer Not Ready"), std::string::npos);
}

// Where ink lies on an image, in dots.
struct InkBounds {
    int left = -1, top = -1, right = -1, bottom = -1;
};
InkBounds ink_bounds(const Image& image) {
    InkBounds b;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!image.dark(x, y)) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (x > b.right) b.right = x;
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    }
    return b;
}

// The paper comes from --paper, else from the system's setting (PAPERSIZE,
// else the file PAPERCONF names, else /etc/papersize); on A4 the Letter
// sheet is scaled to fit the width inside the same quarter-inch margins and
// centred, and the printer's bytes are the same.
TEST_P(PrintedPage, RendersOnTheSystemsPaperOrTheOneGiven) {
    if (!have_tool("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) not installed";
    TempDir dir;
    test::write_file(dir.file("rovat.prn"), GetParam().form().bytes);
    test::write_file(dir.file("a4.conf"), "a4\n");
    test::write_file(dir.file("letter.conf"), "letter\n");
    const std::string a4 = "595.276 x 841.89 pts (A4)", letter = "612 x 792 pts (letter)";
    const struct {
        const char* what;
        std::string environment;
        std::string options;
        const std::string& page;
    } cases[] = {
        {"--paper=a4", "PAPERCONF=" + dir.file("letter.conf"), "--paper=a4", a4},
        {"--paper=letter over PAPERSIZE", "PAPERSIZE=a4", "--paper=letter", letter},
        {"PAPERSIZE=a4", "PAPERSIZE=a4", "", a4},
        {"PAPERSIZE=letter", "PAPERSIZE=letter", "", letter},
        {"PAPERCONF with a4", "PAPERCONF=" + dir.file("a4.conf"), "", a4},
        {"PAPERCONF with letter", "PAPERCONF=" + dir.file("letter.conf"), "", letter},
        {"another size prints on Letter", "PAPERSIZE=legal", "", letter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string command = "env -u PAPERSIZE -u PAPERCONF HOME=" + dir.path() +
                                    " XDG_STATE_HOME=" + dir.file("state") + " " + c.environment + " " +
                                    ROVAT_RENDER_BINARY + " " + c.options + " " + dir.file("rovat.prn") + " ";
        ASSERT_EQ(std::system((command + dir.file("out.pdf")).c_str()), 0);
        std::string info;
        ASSERT_TRUE(run_command("pdfinfo " + dir.file("out.pdf"), info, dir));
        EXPECT_NE(info.find("Page size:       " + c.page), std::string::npos) << info;
        ASSERT_EQ(std::system((command + dir.file(&c.page == &a4 ? "a4.png" : "letter.png")).c_str()), 0);
    }

    const Image on_letter(dir.file("letter.png")), on_a4(dir.file("a4.png"));
    ASSERT_EQ(on_letter.width, 1275);
    ASSERT_EQ(on_letter.height, 1650);
    ASSERT_EQ(on_a4.width, 1240);
    ASSERT_EQ(on_a4.height, 1754);
    // Letter: the sheet as the printer lays it out (PngShowsTheRuledFrame...).
    // A4: each point of it moved by the scale that fits 576 points of the
    // sheet's width into the 559.3 between A4's margins, centred.
    const double margin = 18, scale = (595.2756 - 2 * margin) / (612 - 2 * margin);
    const auto across = [&](int x) { return ((595.2756 - 576 * scale) / 2 + (x / dots - margin) * scale) * dots; };
    const auto down = [&](int y) { return ((841.8898 - 756 * scale) / 2 + (y / dots - margin) * scale) * dots; };
    const InkBounds letter_ink = ink_bounds(on_letter), a4_ink = ink_bounds(on_a4);
    ASSERT_GE(letter_ink.left, 0);
    EXPECT_NEAR(a4_ink.left, across(letter_ink.left), 2.5);
    EXPECT_NEAR(a4_ink.right, across(letter_ink.right), 2.5);
    EXPECT_NEAR(a4_ink.top, down(letter_ink.top), 2.5);
    EXPECT_NEAR(a4_ink.bottom, down(letter_ink.bottom), 2.5);
    EXPECT_GE(a4_ink.left, margin * dots - 2);
    EXPECT_LE(a4_ink.right, (595.2756 - margin) * dots + 2);
}

TEST(RenderCommand, StatusAndMessages) {
    TempDir dir;
    test::write_file(dir.file("rovat.prn"), laserjet_form().bytes);
    test::write_file(dir.file("two.prn"), esc +
                                              "@first\x0C"
                                              "second\x0C");
    const std::string binary = ROVAT_RENDER_BINARY, prn = dir.file("rovat.prn") + " ";
    const std::string pdf = "%PDF-", png = "\x89PNG";
    const struct {
        std::string args;
        int status;
        const char* says;  // on standard error, or on standard output for --help
        std::string written;  // a file that must then exist ("stdout": standard output)
        std::string starts;  // and start with these bytes
    } cases[] = {
        {"--help", 0, "Usage: rovat-render [--format=pdf|png] [--paper=a4|letter] STREAM OUTPUT", "", ""},
        {"--paper=b5 " + prn + dir.file("b5.pdf"), 2, "--paper=b5: the paper is a4 or letter", "", ""},
        {"", 2, "expected STREAM and OUTPUT", "", ""},
        {dir.file("rovat.prn"), 2, "expected STREAM and OUTPUT", "", ""},
        {prn + dir.file("a.pdf") + " " + dir.file("b.pdf"), 2, "expected STREAM and OUTPUT", "", ""},
        {prn + dir.file("out.txt"), 2, "must end in .pdf or .png", "", ""},
        {prn + "-", 2, "standard output needs --format=pdf or --format=png", "", ""},
        {"--format=gif " + prn + "-", 2, "the format is pdf or png", "", ""},
        {"-x " + prn + "-", 2, "unknown option -x", "", ""},
        {dir.file("none.prn") + " " + dir.file("out.pdf"), 1, "cannot read", "", ""},
        {dir.path() + " " + dir.file("out.pdf"), 1, "cannot read", "", ""},
        {prn + dir.file("no/out.pdf"), 1, "cannot write", "", ""},
        {prn + dir.file("no/out.png"), 1, "cannot write", "", ""},
        {prn + dir.file("out.pdf"), 0, "", "out.pdf", pdf},
        {prn + dir.file("out.png"), 0, "", "out.png", png},
        {"- " + dir.file("stdin.png") + " < " + dir.file("rovat.prn"), 0, "", "stdin.png", png},
        {"--format=pdf " + prn + dir.file("pdf.bin"), 0, "", "pdf.bin", pdf},
        {"--format=pdf " + prn + "-", 0, "", "stdout", pdf},
        {"--format=png - - < " + dir.file("rovat.prn"), 0, "", "stdout", png},
        {"--format=png " + dir.file("two.prn") + " -", 1, "2 sheets printed; standard output takes one PNG image", "",
         ""},
        {"-- " + prn + dir.file("dashes.pdf"), 0, "", "dashes.pdf", pdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove(dir.file("stdout"));
        const std::string command = binary + " " + c.args + " > " + dir.file("stdout") + " 2> " + dir.file("stderr");
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        const std::string said = test::read_file(dir.file(c.status == 0 ? "stdout" : "stderr"));
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (!c.written.empty()) {
            EXPECT_EQ(test::read_file(dir.file(c.written)).substr(0, c.starts.size()), c.starts);
        }
        if (c.status != 0) {
            EXPECT_EQ(test::read_file(dir.file("stdout")), "");
        }
        if (c.args.starts_with("--format=png - -")) {
            // The same image as into a named file.
            EXPECT_EQ(test::read_file(dir.file("stdout")), test::read_file(dir.file("out.png")));
        }
    }
    // '-' reads the stream from standard input: the same page as from the file.
    EXPECT_EQ(test::read_file(dir.file("stdin.png")), test::read_file(dir.file("out.png")));
    EXPECT_FALSE(test::file_exists(dir.file("two-2.png")));
}

// PDF or PNG bytes shown on a terminal are noise: standard output must be a
// file or a pipe.
TEST(RenderCommand, RefusesToWriteToATerminal) {
    if (!have_tool("script")) GTEST_SKIP() << "script (bsdutils) not installed";
    TempDir dir;
    test::write_file(dir.file("rovat.prn"), laserjet_form().bytes);
    std::string said;
    const std::string render = std::string(ROVAT_RENDER_BINARY) + " --format=pdf " + dir.file("rovat.prn") + " -";
    ASSERT_TRUE(run_command("script -qc '" + render + "; echo status $?' /dev/null", said, dir));
    EXPECT_NE(said.find("standard output is a terminal"), std::string::npos) << said;
    EXPECT_NE(said.find("status 2"), std::string::npos) << said;
    EXPECT_EQ(said.find("%PDF"), std::string::npos) << said;
}

}  // namespace
}  // namespace rovat
