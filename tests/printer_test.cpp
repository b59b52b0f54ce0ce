// The Setup dialog and rovat.cfg, and the three forms of the printer port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "menus/print_commands.h"
#include "platform/printer_port.h"
#include "print/printer.h"
#include "support/print_fixture.h"
#include "support/print_server.h"
#include "support/pty_session.h"
#include "support/sample_report.h"

namespace rovat {
namespace {

using test::read_file;
using test::write_file;

class PrinterDialog : public test::ScratchProgram {
protected:
    // rovat.cfg with the given printer byte and reserved bytes that the
    // dialog must keep.
    static std::string config_file(char printer_type) {
        std::string bytes = {'N', 0x07, 0x07, 0x20, 0x70, 0x07, printer_type};
        for (char b = 1; b <= 18; ++b) bytes += b;
        return bytes;
    }
};

TEST_F(PrinterDialog, KeysChooseAndFileKeepsOtherBytes) {
    const Key up{0, scan::up}, down{0, scan::down}, enter{13, scan::enter}, escape{27, scan::escape};
    const Key letter{'l', 0}, left{0, scan::left}, f10{0, scan::f10}, shifted_up{'H', scan::up};
    struct Case {
        const char* name;
        char in_file;
        std::vector<Key> keys;
        char chosen;
    };
    const Case cases[] = {
        {"Enter at once chooses Epson even when LaserJet is assigned", 'l', {enter}, 'd'},
        {"Down, Enter: LaserJet", 'd', {down, enter}, 'l'},
        {"Down, Down, Enter: back on Epson", 'd', {down, down, enter}, 'd'},
        {"Up also moves to the other line", 'd', {up, enter}, 'l'},
        {"Esc, letters, other keys do nothing", 'd', {escape, letter, left, f10, shifted_up, enter}, 'd'},
        {"ignored keys keep the highlight where it is", 'x', {down, escape, letter, enter}, 'l'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(startup / "rovat.cfg", config_file(c.in_file));
        platform.script.assign(c.keys.begin(), c.keys.end());
        platform.next_key = 0;
        Program& program = start();
        // Memory differs from the file: the dialog starts from the file's bytes.
        program.config.menu_attribute = 0x07;
        program.config.reserved[0] = 0x55;
        choose_printer(program);
        EXPECT_EQ(platform.next_key, c.keys.size());
        EXPECT_EQ(program.config.printer_type, c.chosen);
        std::string expected = config_file(c.chosen);
        EXPECT_EQ(read_file(startup / "rovat.cfg"), expected);
    }
}

TEST_F(PrinterDialog, DrawsMarkAndStartsHighlightOnEpson) {
    struct Case {
        char printer_type;
        int mark_row;
    };
    for (Case c : {Case{'l', 12}, Case{'d', 11}, Case{'Q', 11}}) {
        SCOPED_TRACE(c.printer_type);
        write_file(startup / "rovat.cfg", config_file(c.printer_type));
        platform.script = {Key{0, scan::down}, Key{13, scan::enter}};
        platform.next_key = 0;
        Program& program = start();
        std::vector<test::Frame> shown;
        platform.before_key = [&](size_t) { shown.push_back(test::frame_of(program.screen)); };
        choose_printer(program);
        ASSERT_EQ(shown.size(), 2u);
        // The box in the menu colour on the unwritten screen (character and
        // attribute 0, as its shadow), the current printer marked, the
        // highlight on Epson first, then on the LaserJet after Down.
        const std::string epson = std::string(c.mark_row == 11 ? "*" : " ") + "Epson-Compatible Dot Matrix      ";
        const std::string laserjet = std::string(c.mark_row == 12 ? "*" : " ") + "HP LaserJet Printer              ";
        const auto dialog = [&](bool on_laserjet) {
            const auto line = [](const std::string& text, bool highlighted) {
                return "|║" + text.substr(0, 1) + (highlighted ? "{h:^" + text.substr(1) + "}" : text.substr(1)) +
                       "       ║{s:¤}|\n";
            };
            return R"(
                |╔═════════════════════════════════════════╗{s:¤}|
                |║                                         ║{s:¤}|
                |║ Move highlight to desired option,       ║{s:¤}|
                |║ press ENTER                             ║{s:¤}|
                |║                                         ║{s:¤}|
            )" + line(epson, !on_laserjet) +
                   line(laserjet, on_laserjet) + R"(
                |║                                         ║{s:¤}|
                |║                                         ║{s:¤}|
                |║                                         ║{s:¤}|
                |║                                         ║{s:¤}|
                |║ * current assignment                    ║{s:¤}|
                |╚═════════════════════════════════════════╝{s:¤}|
                |{s:¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤¤}|
            )";
        };
        const test::Legend colours{.base = 0x20, .letters = {{'h', 0x70}, {'s', 0x00}}};
        EXPECT_TRUE(test::screen_shows(shown[0], 6, 19, colours, dialog(false)));
        EXPECT_TRUE(test::screen_shows(shown[1], 6, 19, colours, dialog(true)));
        platform.before_key = nullptr;
    }
}

TEST_F(PrinterDialog, StoresInStartupDirectoryAfterDirectoryCommand) {
    write_file(startup / "rovat.cfg", config_file('d'));
    platform.script = {Key{0, scan::down}, Key{13, scan::enter}};
    Program& program = start();
    const auto other = change_to_other_directory();
    choose_printer(program);
    EXPECT_EQ(read_file(startup / "rovat.cfg"), config_file('l'));
    EXPECT_FALSE(std::filesystem::exists(other / "rovat.cfg"));
    EXPECT_EQ(std::filesystem::current_path(), other);
}

class PrinterPort : public test::ScratchProgram {
protected:
    bool send(const char* setting, const std::string& bytes) {
        return os::send_to_printer_port(os::current_directory_handle, setting,
                                        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // Not valid UTF-8 nor text: every byte value once.
    static std::string stream() {
        std::string bytes;
        for (int b = 0; b < 256; ++b) bytes += char(b);
        return bytes;
    }
};

TEST_F(PrinterPort, FilesAreReplaced) {
    std::filesystem::create_directory("spool");
    const std::string target = (std::filesystem::current_path() / "spool/page.out").string();
    struct Case {
        const char* setting;
        std::string file;
    };
    for (const Case& c : {Case{nullptr, "rovat.prn"}, Case{"", "rovat.prn"}, Case{target.c_str(), target}}) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        write_file(c.file, std::string(100000, 'z'));  // longer than the stream: it must go
        EXPECT_TRUE(send(c.setting, stream()));
        EXPECT_EQ(read_file(c.file), stream());
    }
}

// A link planted as rovat.prn is never followed (it would truncate what it
// points to); a port named in the setting is, as devices and queues live
// behind links.
TEST_F(PrinterPort, TheDefaultFileIsNeverALink) {
    write_file("victim", "precious");
    ASSERT_EQ(::symlink("victim", "rovat.prn"), 0);
    EXPECT_FALSE(send(nullptr, stream()));
    EXPECT_FALSE(send("", stream()));
    EXPECT_EQ(read_file("victim"), "precious");
    ASSERT_EQ(::unlink("rovat.prn"), 0);
    ASSERT_EQ(::symlink("absent", "rovat.prn"), 0);
    EXPECT_FALSE(send(nullptr, stream()));
    EXPECT_FALSE(std::filesystem::exists("absent"));

    ASSERT_EQ(::symlink("queue.out", "printer-link"), 0);
    EXPECT_TRUE(send("printer-link", stream()));
    EXPECT_EQ(read_file("queue.out"), stream());
    ASSERT_EQ(::symlink("/dev/null", "device-link"), 0);
    EXPECT_TRUE(send("device-link", stream()));
}

// A file without any write bit is refused whole, by root too: it keeps
// every byte and its mode.
TEST_F(PrinterPort, AFileWithoutAWriteBitIsLeftAsItIs) {
    for (const mode_t mode : {0444, 0000, 0555}) {
        for (const char* setting : {static_cast<const char*>(nullptr), "kept.prn"}) {
            SCOPED_TRACE(std::to_string(mode) + (setting ? setting : " unset"));
            const std::string file = setting ? setting : "rovat.prn";
            write_file(file, "precious");
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            EXPECT_FALSE(send(setting, stream()));
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
            EXPECT_EQ(read_file(file), "precious");
            ASSERT_EQ(::unlink(file.c_str()), 0);
        }
    }
}

TEST_F(PrinterPort, DevicesAreWrittenAndFailuresReported) {
    struct Case {
        const char* setting;
        bool ok;
    };
    std::filesystem::create_directory("a_directory");
    for (Case c : {Case{"/dev/null", true}, Case{"/dev/full", false}, Case{"no/such/dir/rovat.prn", false},
                   Case{"a_directory", false}}) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(send(c.setting, stream()), c.ok);
    }
    // A FIFO stands for a device: opened for writing as it is.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    {
        // The read end is open before the print; the stream fits the pipe's buffer.
        const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_TRUE(send("fifo", stream()));
        std::string got(stream().size() + 1, '\0');
        EXPECT_EQ(::read(reader, got.data(), got.size()), static_cast<ssize_t>(stream().size()));
        got.resize(stream().size());
        EXPECT_EQ(got, stream());
        ::close(reader);
    }
    EXPECT_TRUE(std::filesystem::is_fifo("fifo"));
    // No reader: not ready at once, instead of waiting for ever.
    EXPECT_FALSE(send("fifo", stream()));
    {
        // A reader that goes away mid-stream fails the print and leaves this process alive.
        const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        auto closer = std::async(std::launch::async, [reader] {
            char some[16];
            while (::read(reader, some, sizeof some) <= 0) {
            }
            ::close(reader);
        });
        EXPECT_FALSE(send("fifo", std::string(1 << 20, 'f')));
        closer.get();
    }
}

TEST_F(PrinterPort, CommandsGetTheStreamAndTheirStatusCounts) {
    const std::string bytes = stream();
    const std::string big(1 << 20, 'p');  // far beyond a pipe's buffer
    struct Case {
        const char* setting;
        const std::string& sent;
        bool ok;
        const char* output = nullptr;  // what the command wrote, and what it must hold
        std::string expected = {};
    };
    const Case cases[] = {
        {"|cat > got.bin", bytes, true, "got.bin", bytes},
        {"|cat > /dev/null; exit 3", bytes, false},
        {"|no-such-command-for-rovat", bytes, false},
        {"|", bytes, false},  // no command: nothing printed
        // Stops reading at once: SIGPIPE must not end this process, and a
        // stream not taken whole is no print, whatever the status says.
        {"|exec 0<&-; exit 0", big, false},
        {"|exec 0<&-; exit 1", big, false},
        {"|head -c 10 > head.bin", big, false, "head.bin", big.substr(0, 10)},
        // The same with a stream that fits the pipe, where no write fails.
        {"|true", bytes, false},
        {"|head -c 10 > small.bin", bytes, false, "small.bin", bytes.substr(0, 10)},
        {"|cat > /dev/null", bytes, true},
        {"|echo on the screen; echo and stderr >&2; cat > /dev/null", bytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(send(c.setting, c.sent), c.ok);
        if (c.output) {
            EXPECT_EQ(read_file(c.output), c.expected);
        }
    }
}

// A printer device that is off line: a terminal whose other side nobody
// reads, its buffer already full. With drain, a reader takes everything.
class StalledDevice {
public:
    StalledDevice() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        path_ = ::ptsname(master_);
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios raw{};
        if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) return;
        ::cfmakeraw(&raw);  // bytes pass as they are, so what arrives can be compared
        ::tcsetattr(slave_, TCSANOW, &raw);
    }
    ~StalledDevice() {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    StalledDevice(const StalledDevice&) = delete;
    StalledDevice& operator=(const StalledDevice&) = delete;
    bool ready() const { return slave_ >= 0; }
    const std::string& path() const { return path_; }
    // Writes until the device takes no more; the bytes it holds.
    size_t fill() {
        const std::string block(4096, 'f');
        size_t held = 0;
        for (ssize_t n; (n = ::write(slave_, block.data(), block.size())) > 0;) held += static_cast<size_t>(n);
        return held;
    }
    // Everything that arrives until expected bytes came or nothing came for 5 s.
    std::string drain(size_t expected) {
        std::string got;
        char buffer[65536];
        while (got.size() < expected) {
            pollfd wait{master_, POLLIN, 0};
            if (::poll(&wait, 1, 5000) <= 0) break;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string path_;
};

// A device that takes nothing is given up on after the time limit, with
// what it took not counted as a print; the same device read on the other
// side gets the whole stream.
TEST_F(PrinterPort, ADeviceThatDoesNotDrainIsNotReady) {
    StalledDevice device;
    ASSERT_TRUE(device.ready());
    const std::string page(20000, 'p');
    const auto* const bytes = reinterpret_cast<const uint8_t*>(page.data());
    const size_t held = device.fill();
    ASSERT_GT(held, 0U);
    EXPECT_FALSE(os::send_to_printer_port(os::current_directory_handle, device.path().c_str(), bytes, page.size(),
                                          nullptr, 200));

    StalledDevice read_device;
    ASSERT_TRUE(read_device.ready());
    auto reader = std::async(std::launch::async, [&read_device, &page] { return read_device.drain(page.size()); });
    EXPECT_TRUE(os::send_to_printer_port(os::current_directory_handle, read_device.path().c_str(), bytes, page.size(),
                                         nullptr, 5000));
    EXPECT_TRUE(reader.get() == page);
}

// True once the process has the file open.
bool holds_open(pid_t pid, const std::string& path) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error) == path) return true;
    return false;
}

// SIGTERM while Print waits for a device that does not drain ends the run
// at once, and the typed value is in the emergency copy.
TEST(PrintToAStalledDevice, AnEndingSignalEndsTheWaitAndKeepsTheReport) {
    test::TempDir dir;
    test::write_file(dir.file("week51"), test::sample_report(' '));
    StalledDevice device;
    ASSERT_TRUE(device.ready());
    ASSERT_GT(device.fill(), 0U);
    test::PtySession pty(
        {dir.path(), {"ROVAT_PRINTER=" + device.path(), "XDG_STATE_HOME=" + dir.file("state")}, {}, {"week51"}});
    ASSERT_TRUE(pty.started());
    ASSERT_TRUE(pty.wait_for("Ann Example")) << pty.output();
    pty.send("Zed\r");
    ASSERT_TRUE(pty.press("\x1b", "Files"));  // the lone Escape has opened the menu bar
    ASSERT_TRUE(pty.press("pp", "alignment"));
    pty.send("x");
    ASSERT_TRUE(test::eventually([&] { return holds_open(pty.pid(), device.path()); }, std::chrono::seconds(10)))
        << "the device was never opened";
    ::kill(pty.pid(), SIGTERM);
    EXPECT_EQ(pty.wait_exit(), 128 + SIGTERM) << pty.output();
    const std::string copy = test::read_file(dir.file("week51.save"));
    EXPECT_EQ(copy.substr(0, 3), "Zed");
}

}  // namespace
}  // namespace rovat
