// A small, strict JSON reader (RFC 8259) for what comes back in: the whole
// text parsed into a tree, numbers kept as their literal text so that no
// amount passes through binary, strings checked and decoded as UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rovat::cli::json {

enum class Type : uint8_t { null, boolean, number, string, array, object };

struct Value {
    Type type = Type::null;
    // A number's literal, a string's UTF-8, "true" or "false".
    std::string text;
    // An array's elements, or an object's member values beside their keys.
    std::vector<Value> items;
    std::vector<std::string> keys;

    // The first member of that name, or nullptr (also for a non-object).
    const Value* member(std::string_view key) const;
    // How many members have that name.
    int count(std::string_view key) const;
};

struct Error {
    size_t line = 0;  // from 1
    size_t column = 0;  // from 1, in bytes
    const char* message = "";
};

// Nested arrays and objects deeper than this are refused (the stack is
// finite; the export nests four deep).
inline constexpr int max_depth = 64;

// The whole text as one value; a UTF-8 byte order mark before it is
// skipped. False, with where and why, for anything else.
bool parse(std::string_view text, Value& value, Error& error);

}  // namespace rovat::cli::json
