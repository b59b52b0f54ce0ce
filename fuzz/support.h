// What the whole-program fuzz targets share: a scratch directory that the
// program cannot leave, a key alphabet for fuzz bytes, and the checks run at
// every screen the program presents.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/program.h"
#include "session/session.h"
#include "support/headless_platform.h"

namespace rovat::fuzz {

// For one input: makes (once) and enters a private scratch directory and
// empties it, so every run starts in the same place; at the end goes back
// to the directory the fuzzer was started in, where its own relative paths
// (the corpus, the artifacts) lead. The regular files named in rewritten
// stay, for the caller writes them afresh; so does rovat.cfg while it holds
// exactly what start-up creates where there is none.
class ScratchDirectory {
public:
    explicit ScratchDirectory(std::initializer_list<const char*> rewritten = {});
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};
void write_file(const char* name, const uint8_t* data, size_t size);
std::string read_file(const char* name);

// One key for each fuzz byte: the keys the program acts on, weighted
// towards digits and the menu letters, and any code page 437 character.
Key key_for_byte(uint8_t byte);

// Recomputes every total from the record with plain integers and aborts
// with a description when ReportTotals differs (its working space aside).
void check_totals(const ReportRecord& record, const ReportTotals& totals);

// A headless platform that checks the program at every present: the cursor
// on the screen, the totals current once a page has been shown. It also
// keeps the program inside the scratch directory: the Directory dialog gets
// an empty line and a file name loses its slashes.
class CheckingPlatform : public HeadlessPlatform {
public:
    // The one platform of the fuzzing run, as a new one is, with the
    // storage its script and printout grew to kept for the next input.
    static CheckingPlatform& fresh();
    void present(const VideoBuffer& video, int cursor_row, int cursor_col) override;
    Input read_input() override;
    // The whole program on this platform, as run_application runs it.
    int run();
    long checks = 0;

private:
    const Program* program_ = nullptr;
    // The record and totals that check_totals last passed.
    bool checked_ = false;
    ReportRecord checked_record_{};
    ReportTotals checked_totals_{};
};

}  // namespace rovat::fuzz
