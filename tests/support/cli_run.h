// The real binary run without a terminal in a directory of its own, for the
// command-line forms that read and write report files.
#pragma once
#include <string>
#include <vector>

#include "support/headless_program.h"
#include "support/tmux.h"

namespace rovat::test {

// A working directory beside its own home and state directory, so that a
// run never touches the user's.
class CliDirectory {
public:
    CliDirectory();
    const std::string& path() const { return work_; }
    std::string file(const std::string& name) const { return work_ + "/" + name; }
    // rovat with arguments, standard input from stdin_path.
    RunResult run(const std::vector<std::string>& arguments, const std::string& stdin_path = "/dev/null") const;

private:
    TempDir root_;
    std::string work_;
};

}  // namespace rovat::test
