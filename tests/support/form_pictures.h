// The page images and the printed form's template as code page 437 bytes,
// from pictures of them written in the test sources.
#pragma once
#include <string>

namespace rovat::test {

// Page 1, 2 or 3: rows 2 to 24 of the screen, 23 rows of 80 bytes.
std::string page_image_bytes(int page);
// Rows 0 to 60 of the printed form, 132 bytes each.
std::string print_template_bytes();

}  // namespace rovat::test
