// Print queues of a real print system: the whole program prints through lp
// to queues of a private CUPS scheduler, whose printers are listeners on
// loopback ports. A raw queue passes the printer's bytes untouched, a PDF
// queue gets the page rendered as PDF, and a queue that does not exist, or
// no lp at all, is a printer that is not ready.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "platform/files.h"
#include "platform/printer_port.h"
#include "support/form_screen.h"
#include "support/print_server.h"
#include "support/tmux.h"

namespace rovat {
namespace {

using test::ProgramResult;
using test::run_program;

constexpr char values[] = "Jane Doe{E}{T24}89.5{E}";
constexpr char not_ready[] = "Printer Not Ready--Press ENTER";

std::string printed(const HeadlessPlatform& platform) { return {platform.printed.begin(), platform.printed.end()}; }

// A scheduler of the test's own; rovat-render as built; temporary files in a
// directory of the test's own, which must be empty again after each print.
class PrintQueue : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.failure().empty()) GTEST_SKIP() << "no print server: " << server.failure();
        ASSERT_TRUE(printer.listening());
    }
    void expect_no_temporary_files() {
        EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << "left in " << temporary.path();
    }
    // The whole program with the printer setting and the keys; false, with
    // a failure, when anything reached this process's standard output or
    // error (the screen, for the real program).
    void print(test::FormRun& run, const char* setting, const std::string& keys) {
        run.keys().printer_setting = setting;
        test::script(run.keys(), keys);
        test::CapturedOutput output;
        run.run();
        EXPECT_EQ(output.release(), "") << setting;
        expect_no_temporary_files();
    }
    bool logged_job(const std::string& queue, const std::string& title) {
        return test::eventually(
            [&] {
                return server.page_log().find(queue + " ") != std::string::npos &&
                       server.page_log().find(" " + title + " ") != std::string::npos;
            },
            std::chrono::seconds(30));
    }

    test::PrintServer server;
    test::SocketPrinter printer;
    test::TempDir temporary;
    test::ScopedEnv temporary_directory{"TMPDIR", temporary.path().c_str()};
    test::ScopedEnv renderer{"ROVAT_RENDER", ROVAT_RENDER_BINARY};
};

constexpr char pdf_model[] = "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// Untouched also on a queue whose driver would otherwise turn the bytes
// into a PDF.
TEST_F(PrintQueue, RawQueueGetsThePrinterStreamByteForByte) {
    test::SocketPrinter pdf_printer;
    ASSERT_TRUE(pdf_printer.listening());
    for (const ProgramResult& r :
         {server.add_queue("dotmatrix", printer.uri()), server.add_queue("office", pdf_printer.uri(), pdf_model),
          run_program({"lpadmin", "-d", "dotmatrix"})})
        ASSERT_EQ(r.status, 0) << r.output;
    struct Case {
        const char* setting;
        bool laserjet;
        test::SocketPrinter& receiver;
        size_t job;  // the receiver's job number
    };
    const Case cases[] = {
        {"lp-raw:dotmatrix", false, printer, 0},
        {"lp-raw:", true, printer, 1},  // the default destination
        {"lp-raw:office", false, pdf_printer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        test::FormRun run;
        print(run, c.setting, std::string(c.laserjet ? "{ESC}PS{D}{E}" : "") + values + "{ESC}PPx");
        ASSERT_EQ(run.h.platform.print_jobs, 1);
        EXPECT_EQ(run.h.platform.bells, 0);
        const std::string sent = printed(run.h.platform);
        EXPECT_EQ(sent.compare(2, 2,
                               "\x1b"
                               "E") == 0,
                  c.laserjet);  // PCL starts with a reset
        std::string received;
        ASSERT_TRUE(c.receiver.wait_for_job(c.job, received)) << server.error_log();
        EXPECT_TRUE(received == sent) << received.size() << " bytes received of " << sent.size();
    }
    EXPECT_TRUE(logged_job("dotmatrix", "rovat report")) << server.page_log();

    // rovat --print, with no screen, names the job after the one report.
    test::TempDir reports;
    test::write_file(reports.file("week 51"), std::string(1681, ' '));
    const test::ScopedEnv port{"ROVAT_PRINTER", "lp-raw:dotmatrix"};
    const ProgramResult batch =
        run_program({"sh", "-c", "cd \"$1\" && exec \"$2\" --print 'week 51'", "sh", reports.path(), ROVAT_BINARY});
    ASSERT_EQ(batch.status, 0) << batch.output;
    // The one line on standard error names the job lp made.
    EXPECT_TRUE(
        std::regex_match(batch.output, std::regex("rovat: request id is dotmatrix-[0-9]+ \\(0 file\\(s\\)\\)\n")))
        << batch.output;
    std::string batch_job;
    ASSERT_TRUE(printer.wait_for_job(2, batch_job)) << server.error_log();
    EXPECT_EQ(batch_job.substr(0, 2), "\r\n");
    EXPECT_TRUE(logged_job("dotmatrix", "week 51")) << server.page_log();

    // Bytes that the print system would take for text are not converted either.
    const std::string text = "Plain text, no escape sequence\r\n\f";
    ASSERT_TRUE(os::send_to_printer_port(os::current_directory_handle, "lp-raw:office",
                                         reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::string received;
    ASSERT_TRUE(pdf_printer.wait_for_job(1, received)) << server.error_log();
    EXPECT_TRUE(received == text) << received.size() << " bytes received, from " << received.substr(0, 40);
}

// The report's values in the PDF's text, as on the page; the job is named
// after the report's file, even a name that looks like an option of lp.
TEST_F(PrintQueue, PdfQueueGetsThePageAsPdf) {
    const ProgramResult added = server.add_queue("office", printer.uri(), pdf_model);
    ASSERT_EQ(added.status, 0) << added.output;
    test::FormRun run;
    print(run, "lp:office", std::string(values) + "{ESC}FS-dlaser M\x81ller's week{E}{R}{R}Px");
    ASSERT_EQ(run.h.platform.print_jobs, 1);
    EXPECT_EQ(run.h.platform.bells, 0);

    std::string received;
    ASSERT_TRUE(printer.wait_for_job(0, received)) << server.error_log();
    const size_t start = received.find("%PDF-");
    ASSERT_NE(start, std::string::npos) << received.substr(0, 200);
    const std::string pdf = temporary.file("received.pdf");
    test::write_file(pdf, received.substr(start));
    const ProgramResult text = run_program({"pdftotext", "-layout", pdf, "-"});
    std::filesystem::remove(pdf);
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Name: Jane Doe"), std::string::npos) << text.output;
    const size_t hotel = text.output.find("Hotel/Motel");
    ASSERT_NE(hotel, std::string::npos) << text.output;
    EXPECT_NE(text.output.substr(hotel, text.output.find('\n', hotel) - hotel).find("89.50"), std::string::npos)
        << text.output;
    EXPECT_TRUE(logged_job("office", "-dlaser Müller's week")) << server.page_log();
}

// No job is made anywhere: not on a queue that a name starting with '-'
// would reach if it were taken as lp's option.
TEST_F(PrintQueue, UnknownQueueIsNotReady) {
    const ProgramResult added = server.add_queue("dotmatrix", printer.uri());
    ASSERT_EQ(added.status, 0) << added.output;
    for (const char* setting : {"lp:nosuch", "lp-raw:nosuch", "lp-raw:-ddotmatrix", "lp:-ddotmatrix", "lp-raw:"}) {
        SCOPED_TRACE(setting);
        test::FormRun run;
        test::script(run.keys(), "{ESC}PPx");
        const size_t message = run.mark();
        print(run, setting, "{E}");
        EXPECT_EQ(run.h.platform.bells, 1);
        EXPECT_EQ(run.text(run.frame(message), 23, 3, 30), not_ready);
    }
    const ProgramResult jobs = run_program({"lpstat", "-W", "all", "-o"});
    EXPECT_EQ(jobs.status, 0) << jobs.output;
    EXPECT_EQ(jobs.output, "");
}

// An lp that gets no answer is given up on at the time limit and ended with
// the processes it started: once the print server answers again, the job
// given up on never prints, and the next one prints once.
TEST_F(PrintQueue, AJobGivenUpOnNeverPrintsLater) {
    const ProgramResult added = server.add_queue("dotmatrix", printer.uri());
    ASSERT_EQ(added.status, 0) << added.output;
    const std::string given_up = "the job given up on", next = "the next job";
    const auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
    ASSERT_TRUE(server.stop(true));
    const bool printed = os::send_to_printer_port(os::current_directory_handle, "lp-raw:dotmatrix", bytes(given_up),
                                                  given_up.size(), "given up", 1000);
    ASSERT_TRUE(server.stop(false));
    EXPECT_FALSE(printed);
    ASSERT_TRUE(
        os::send_to_printer_port(os::current_directory_handle, "lp-raw:dotmatrix", bytes(next), next.size(), "next"));
    EXPECT_TRUE(logged_job("dotmatrix", "next")) << server.page_log();
    std::string received;
    ASSERT_TRUE(printer.wait_for_job(0, received)) << server.error_log();
    EXPECT_EQ(received, next);
    EXPECT_EQ(server.page_log().find("given up"), std::string::npos) << server.page_log();
}

// True while an lp started by rovat runs.
bool lp_running() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string stat = test::read_file(entry.path().string() + "/stat");
        if (stat.find(" (lp) ") == std::string::npos) continue;
        const std::string parent = stat.substr(stat.find(") ") + 4);
        const std::string parent_stat = test::read_file("/proc/" + parent.substr(0, parent.find(' ')) + "/stat");
        if (parent_stat.find(" (rovat) ") != std::string::npos) return true;
    }
    return false;
}

// While lp waits for a print server that does not answer, a resize
// repaints the screen: too narrow, the size notice; wide enough, the form.
TEST_F(PrintQueue, TheScreenRepaintsOnResizeWhileLpWaits) {
    if (!test::Tmux::available()) GTEST_SKIP() << "tmux is not installed: no terminal to test in";
    const ProgramResult added = server.add_queue("dotmatrix", printer.uri());
    ASSERT_EQ(added.status, 0) << added.output;
    test::TempDir dir;
    test::Tmux tmux;
    test::Tmux::Options o;
    o.environment = {"ROVAT_PRINTER=lp-raw:dotmatrix", std::string("CUPS_SERVER=") + std::getenv("CUPS_SERVER"),
                     "HOME=" + dir.path(), "XDG_STATE_HOME=" + dir.file("state")};
    ASSERT_TRUE(tmux.start({ROVAT_BINARY}, dir.path(), o));
    ASSERT_TRUE(tmux.wait_for_text("ROVAT 1.2"));
    tmux.send({"p", "p"});
    ASSERT_TRUE(tmux.wait_for_text("Check printer for alignment"));
    struct Resumed {
        const test::PrintServer& server;
        ~Resumed() { server.stop(false); }
    } resumed{server};
    ASSERT_TRUE(server.stop(true));
    tmux.send({"x"});
    ASSERT_TRUE(test::eventually(lp_running, std::chrono::seconds(10))) << "lp never started";
    tmux.resize(70, 25);
    ASSERT_TRUE(tmux.wait_for_text("rovat needs a terminal of 80 x 24 or more; this one is 70 x 25"));
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for_text("Check printer for alignment"));
    EXPECT_FALSE(tmux.screen().contains("rovat needs"));
    EXPECT_TRUE(lp_running());  // all of it happened while lp waited
    ASSERT_TRUE(server.stop(false));
    std::string received;
    EXPECT_TRUE(printer.wait_for_job(0, received)) << server.error_log();
    EXPECT_EQ(received.substr(0, 2), "\r\n");
}

// rovat --print names the job lp made, on standard error; when lp refuses,
// its own reason follows rovat's line. On the screen the message stays
// "Printer Not Ready" (UnknownQueueIsNotReady).
TEST_F(PrintQueue, TheCommandLineNamesTheJobOrGivesLpsReason) {
    const ProgramResult added = server.add_queue("pdfq", printer.uri(), pdf_model);
    ASSERT_EQ(added.status, 0) << added.output;
    test::TempDir reports;
    test::write_file(reports.file("week51"), std::string(1681, ' '));
    const test::ScopedEnv messages{"LC_ALL", "C"};
    struct Case {
        const char* setting;
        int status;
        const char* output;  // a pattern
    };
    const Case cases[] = {
        {"lp:pdfq", 0, "rovat: request id is pdfq-[0-9]+ \\(1 file\\(s\\)\\)\n"},
        {"lp:nosuch", 1,
         "rovat: printer not ready: lp:nosuch: lp: (Error - )?The printer or class does not exist\\.\n"},
        {"lp-raw:nosuch", 1,
         "rovat: printer not ready: lp-raw:nosuch: lp: (Error - )?The printer or class does not exist\\.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const test::ScopedEnv port{"ROVAT_PRINTER", c.setting};
        const ProgramResult batch = run_program({"sh", "-c", "cd \"$1\" && exec \"$2\" --print week51 2>&1 >/dev/null",
                                                 "sh", reports.path(), ROVAT_BINARY});
        EXPECT_EQ(batch.status, c.status) << batch.output;
        EXPECT_TRUE(std::regex_match(batch.output, std::regex(c.output))) << batch.output;
    }
    EXPECT_TRUE(logged_job("pdfq", "week51")) << server.page_log();
    expect_no_temporary_files();
}

// Without lp on PATH no queue can be reached.
TEST(PrintQueueWithoutLp, IsNotReady) {
    test::TempDir empty;
    test::ScopedEnv path{"PATH", empty.path().c_str()};
    test::ScopedEnv renderer{"ROVAT_RENDER", ROVAT_RENDER_BINARY};
    for (const char* setting : {"lp:office", "lp-raw:office"}) {
        SCOPED_TRACE(setting);
        test::FormRun run;
        run.keys().printer_setting = setting;
        test::script(run.keys(), "{ESC}PPx");
        const size_t message = run.mark();
        test::script(run.keys(), "{E}");
        run.run();
        EXPECT_EQ(run.h.platform.bells, 1);
        EXPECT_EQ(run.text(run.frame(message), 23, 3, 30), not_ready);
    }
}

}  // namespace
}  // namespace rovat
