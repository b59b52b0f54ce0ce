// Any bytes as the JSON that --import reads: the parser and the reader of
// each report object. What is accepted must be a record the field editor
// could have left: digits fields all digits, text without NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/import.h"
#include "cli/json.h"
#include "report/record.h"

namespace {

using namespace rovat;

void check(const cli::json::Value& report) {
    ReportRecord record{};
    std::string member, reason;
    if (!cli::record_from_json(report, record, member, reason)) {
        if (member.empty() || reason.empty()) __builtin_trap();
        return;
    }
    for (Slice s : field::digits_fields)
        for (int i = s.offset; i < s.end(); ++i)
            if (record.bytes[i] < '0' || record.bytes[i] > '9') __builtin_trap();
    for (uint8_t byte : record.bytes)
        if (byte == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cli::json::Value document;
    cli::json::Error error;
    if (!cli::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), document, error)) {
        if (error.line == 0 || error.column == 0 || error.message[0] == '\0') __builtin_trap();
        return 0;
    }
    if (document.type == cli::json::Type::object) check(document);
    if (document.type == cli::json::Type::array)
        for (const cli::json::Value& item : document.items) check(item);
    return 0;
}
