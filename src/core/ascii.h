// ASCII letter case, for the menu letters, drive letters and file endings.
#pragma once

namespace rovat {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace rovat
