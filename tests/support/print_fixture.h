// A Program on the headless platform as start-up leaves it, in a scratch
// start-up directory that is current for the test: rovat.cfg read or
// created, the start-up directory recorded; and the Directory command's
// result, another directory current and recorded.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/program.h"
#include "platform/files.h"
#include "support/headless_platform.h"
#include "support/headless_program.h"

namespace rovat::test {

class ScratchProgram : public ::testing::Test {
protected:
    void SetUp() override {
        startup = std::filesystem::path(dir_.path()) / "start";
        std::filesystem::create_directory(startup);
        in_dir_.emplace(startup.string());
    }
    void TearDown() override {
        if (program_) close_directories(program_->state);
        in_dir_.reset();
    }

    // Start-up in the scratch directory; call after placing rovat.cfg or rovat.nam there.
    Program& start() {
        if (program_) close_directories(program_->state);
        std::filesystem::current_path(startup);
        program_ = std::make_unique<Program>(platform, platform);
        open_startup_directory(program_->state);
        load_config(startup_directory_handle(program_->state), program_->config);
        return *program_;
    }

    std::filesystem::path change_to_other_directory() {
        const auto other = std::filesystem::path(dir_.path()) / "other";
        std::filesystem::create_directories(other);
        std::filesystem::current_path(other);
        EXPECT_TRUE(change_working_directory(program_->state, other.c_str()));
        return std::filesystem::canonical(other);
    }

    HeadlessPlatform platform;
    std::filesystem::path startup;

private:
    TempDir dir_;
    std::optional<ScopedChdir> in_dir_;
    std::unique_ptr<Program> program_;
};

}  // namespace rovat::test
