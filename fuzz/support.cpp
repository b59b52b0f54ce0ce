#include "support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "report/record.h"

namespace rovat::fuzz {
namespace {

std::string scratch;

[[noreturn]] void fail(const char* what, int index, const std::string& want, const uint8_t* got, int n) {
    std::fprintf(stderr, "fuzz check failed: %s[%d] want %s got %.*s\n", what, index, want.c_str(), n,
                 reinterpret_cast<const char*>(got));
    std::abort();
}

// A digit string's value as the arithmetic reads it: bytes other than
// '0'..'9' count as 0.
long long value(const uint8_t* digits, int width) {
    long long v = 0;
    for (int i = 0; i < width; ++i) v = v * 10 + (digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : 0);
    return v;
}

long long power10(int n) {
    long long p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

std::string digits(long long v, int width) {
    std::string s(static_cast<size_t>(width), '0');
    v %= power10(width);
    if (v < 0) v += power10(width);
    for (int i = width - 1; i >= 0; --i, v /= 10) s[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
    return s;
}

void expect(const char* what, int index, const uint8_t* got, long long v, int width) {
    const std::string want = digits(v, width);
    if (std::memcmp(want.data(), got, want.size()) != 0) fail(what, index, want, got, width);
}

bool shows(const VideoBuffer& video, int row, int column, const char* text) {
    for (int i = 0; text[i] != 0; ++i)
        if (video.cells[row * screen_columns + column + i].character != static_cast<uint8_t>(text[i])) return false;
    return true;
}

}  // namespace

void enter_clean_scratch_directory() {
    if (scratch.empty()) {
        // In memory where there is a tmpfs: a save's fsync and every file the
        // program writes then cost no disk work.
        char in_memory[] = "/dev/shm/rovat-fuzz-XXXXXX";
        char pattern[] = "/tmp/rovat-fuzz-XXXXXX";
        if (mkdtemp(in_memory) != nullptr)
            scratch = in_memory;
        else if (mkdtemp(pattern) != nullptr)
            scratch = pattern;
        else
            std::abort();
        // Memory on a tmpfs: the directory goes when the fuzzer ends.
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(scratch, error);
        });
    }
    if (chdir(scratch.c_str()) != 0) std::abort();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(scratch, error))
        std::filesystem::remove_all(entry.path(), error);
}

void write_file(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string read_file(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Key key_for_byte(uint8_t byte) {
    static constexpr Key keys[] = {
        {13, scan::enter}, {27, scan::escape}, {9, scan::tab},  {0, scan::tab},   {8, scan::backspace},
        {0, scan::up},     {0, scan::down},    {0, scan::left}, {0, scan::right}, {0, scan::f1},
        {0, scan::f2},     {0, scan::f3},      {0, scan::f4},   {0, scan::f9},    {0, scan::f10},
        {0, scan::home},   {0, scan::unused},  {'.', 0},        {' ', 0},         {'F', 0},
        {'N', 0},          {'O', 0},           {'S', 0},        {'D', 0},         {'C', 0},
        {'P', 0},          {'Q', 0},           {'H', 0},        {'l', 0},         {'d', 0},
        {'n', 0},          {'s', 0},
    };
    constexpr unsigned named = sizeof keys / sizeof keys[0];
    if (byte < named) return keys[byte];
    if (byte < named + 60) return Key{static_cast<uint8_t>('0' + (byte - named) % 10), 0};
    return Key{byte, 0};
}

void check_totals(const ReportRecord& record, const ReportTotals& totals) {
    namespace f = field;
    namespace t = total;
    const long long rate = value(record.at(f::mileage_rate), 3);
    long long miles_sum = 0, mileage_sum = 0, expenses = 0;
    long long daily[7] = {};
    for (int d = 0; d < 7; ++d) {
        const long long miles = value(record.at(f::allowable_miles, d), 5);
        // Hundredths, rounded half up, six digits kept.
        const long long amount = ((miles * rate + 5) / 10) % power10(6);
        expect("mileage_amount", d, totals.at(t::mileage_amount, d), amount, 6);
        miles_sum += miles;
        mileage_sum += amount;
        daily[d] = amount;
    }
    expect("total_miles", 0, totals.at(t::total_miles), miles_sum, 5);
    expect("mileage_total", 0, totals.at(t::mileage_total), mileage_sum, 8);
    expenses = mileage_sum;
    for (int k = 0; k < 14; ++k) {
        long long line = 0;
        for (int d = 0; d < 7; ++d) {
            const long long amount = value(record.at(f::expense_lines[k], d), 6);
            line += amount;
            daily[d] += amount;
        }
        expect("line_totals", k, totals.at(t::line_totals, k), line, 8);
        expenses += line;
    }
    for (int d = 0; d < 7; ++d) expect("daily_totals", d, totals.at(t::daily_totals, d), daily[d], 8);
    expect("total_expenses", 0, totals.at(t::total_expenses), expenses, 8);
    const long long advances = value(record.at(f::advance_cash), 6) + value(record.at(f::advance_air_fare), 6) +
                               value(record.at(f::advance_other), 6);
    expect("total_advances", 0, totals.at(t::total_advances), advances, 8);
    // Eight digits of the difference; a first digit 9 reads as negative.
    const long long m8 = power10(8);
    const long long difference = ((expenses % m8 - advances % m8) % m8 + m8) % m8;
    const bool negative = difference >= 9 * power10(7);
    expect("balance_due_employee", 0, totals.at(t::balance_due_employee), negative ? 0 : difference, 8);
    expect("balance_due_company", 0, totals.at(t::balance_due_company),
           negative ? ((advances % m8 - expenses % m8) % m8 + m8) % m8 : 0, 8);
}

int CheckingPlatform::run() {
    // One program's storage for every run, built afresh in place: no
    // allocation of its screens and records per input.
    alignas(Program) static unsigned char storage[sizeof(Program)];
    Program* program = std::construct_at(reinterpret_cast<Program*>(storage), *this, *this);
    program_ = program;
    const int status = run_program(*program);
    program_ = nullptr;
    std::destroy_at(program);
    return status;
}

void CheckingPlatform::present(const VideoBuffer& video, int cursor_row, int cursor_col) {
    HeadlessPlatform::present(video, cursor_row, cursor_col);
    if (cursor_row < 0 || cursor_row >= screen_rows || cursor_col < 0 || cursor_col >= screen_columns) {
        std::fprintf(stderr, "fuzz: cursor at %d,%d\n", cursor_row, cursor_col);
        std::abort();
    }
    if (&video != &program_->screen.video()) {
        std::fprintf(stderr, "fuzz: presented buffer is not the program's screen\n");
        std::abort();
    }
    if (program_->state.current_page > Page::three) std::abort();
    // The totals follow from the record alone: they need checking again only
    // when either has changed since they last passed.
    if (program_->state.current_page != Page::none &&
        (!checked_ || std::memcmp(&checked_record_, &program_->record, sizeof checked_record_) != 0 ||
         std::memcmp(&checked_totals_, &program_->totals, sizeof checked_totals_) != 0)) {
        check_totals(program_->record, program_->totals);
        checked_record_ = program_->record;
        checked_totals_ = program_->totals;
        checked_ = true;
    }
    ++checks;
}

Input CheckingPlatform::read_input() {
    Input input = HeadlessPlatform::read_input();
    if (shows(last_presented, 11, 6, "Enter New Directory:")) return Key{13, scan::enter};
    Key& key = input.key;
    if (!input.is_mouse && shows(last_presented, 11, 27, "Enter Filename to save:") &&
        (key.character == '/' || key.character == '\\' || key.character == ':'))
        key.character = 'x';
    return input;
}

}  // namespace rovat::fuzz
