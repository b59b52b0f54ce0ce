// How this host's name begins the names of the state directory's files,
// worked out here as the tests expect it rather than taken from the program.
#pragma once
#include <string>

namespace rovat::test {

std::string host_prefix();

}  // namespace rovat::test
