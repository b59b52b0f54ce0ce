// A saved report for the file tests: its bytes as a report file holds them.
#pragma once
#include <string>

namespace rovat::test {

// A cleared report with values on every page and tag as the last character
// of the employee name, so a wrong byte anywhere, or another report, shows.
std::string sample_report(char tag);

}  // namespace rovat::test
