// The names in a directory, for checking that nothing else was written.
#pragma once
#include <string>
#include <vector>

namespace rovat::test {

// Sorted, without "." and "..".
std::vector<std::string> names_in(const std::string& dir);

}  // namespace rovat::test
