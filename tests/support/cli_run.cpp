/*
 * Creates work, home and state directories side by side under one temporary root, then starts the
 * binary through env, which enters work, unsets ROVAT_PRINTER and redirects the home and state
 * paths for that run alone.
 */
#include "support/cli_run.h"

#include <sys/stat.h>

#include <cstdlib>

namespace rovat::test {

CliDirectory::CliDirectory() : work_(root_.file("work")) {
    for (const char* sub : {"work", "home", "state"})
        if (::mkdir(root_.file(sub).c_str(), 0755) != 0) std::abort();
}

RunResult CliDirectory::run(const std::vector<std::string>& arguments, const std::string& stdin_path) const {
    std::vector<std::string> argv = {"env",
                                     "-C",
                                     work_,
                                     "-u",
                                     "ROVAT_PRINTER",
                                     "HOME=" + root_.file("home"),
                                     "XDG_STATE_HOME=" + root_.file("state"),
                                     ROVAT_BINARY};
    // These follow the binary's name, so env hands them on instead of reading them as its own
    // options.
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_captured(argv, stdin_path);
}

}  // namespace rovat::test
