// A Program on the headless platform in a scratch start-up directory (made
// current, removed and left afterwards), as start-up leaves it: rovat.cfg
// read or created, the start-up directory recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/program.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace rovat::support {

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class ScratchProgram : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "rovat-print-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        startup = root_ / "start";
        std::filesystem::create_directory(startup);
        std::filesystem::current_path(startup);
    }
    void TearDown() override {
        if (program_) os::close_directory_handle(program_->state.startup_handle);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(root_);
    }

    // Start-up in the scratch directory; call after placing rovat.cfg or rovat.nam there.
    Program& start() {
        program_ = std::make_unique<Program>(platform);
        capture_current_directory(program_->state.startup_directory);
        program_->state.startup_handle = os::open_directory_handle(".");
        load_config(*program_);
        return *program_;
    }

    // What the Directory command leaves: another directory current and recorded.
    std::filesystem::path change_to_other_directory() {
        auto other = root_ / "other";
        std::filesystem::create_directory(other);
        std::filesystem::current_path(other);
        capture_current_directory(program_->state.working_directory);
        return std::filesystem::canonical(other);
    }

    HeadlessPlatform platform;
    std::filesystem::path startup;
    std::filesystem::path root_;

private:
    std::filesystem::path previous_;
    std::unique_ptr<Program> program_;
};

}  // namespace rovat::support
