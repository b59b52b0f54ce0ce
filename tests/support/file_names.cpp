/*
 * Takes the last path component of each direct entry, subdirectories included but not entered, and
 * sorts because iteration order is unspecified.
 */
#include "support/file_names.h"

#include <algorithm>
#include <filesystem>

namespace rovat::test {

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace rovat::test
