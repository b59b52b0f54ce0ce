// Recursive descent over the text, one function per production of the
// grammar; the first fault ends the parse.
#include "cli/json.h"

#include <cstring>

namespace rovat::cli::json {

namespace {

// The productions share one cursor, at_, and each returns false as soon as a step fails, which its
// caller passes straight up. The cursor therefore stays near the offending byte, and where() can
// turn it into a line and column. Nothing resets the cursor, so a Parser serves one text.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool document(Value& value, Error& error) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
        skip_space();
        bool ok = parse_value(value, 0);
        if (ok) {
            skip_space();
            // Also catches a word that runs on: for truex, literal stops after the e and the x is
            // left over here.
            if (at_ != text_.size()) ok = fail("text after the end of the value");
        }
        if (!ok) error = where();
        return ok;
    }

private:
    bool parse_value(Value& value, int depth) {
        if (at_ >= text_.size()) return fail("the text ends where a value belongs");
        switch (text_[at_]) {
            // Depth counts containers only. document starts at 0, so the outermost one has depth 1
            // and the 65th nested one is refused.
            case '{': return parse_object(value, depth + 1);
            case '[': return parse_array(value, depth + 1);
            case '"': value.type = Type::string; return parse_string(value.text);
            case 't': return literal("true", Type::boolean, value);
            case 'f': return literal("false", Type::boolean, value);
            case 'n': return literal("null", Type::null, value);
            // Letters and stray punctuation land here too, and the first check in parse_number
            // refuses them as no JSON value.
            default: return parse_number(value);
        }
    }

    bool parse_object(Value& value, int depth) {
        if (depth > max_depth) return fail("nested too deeply");
        value.type = Type::object;
        ++at_;
        skip_space();
        // An empty object is accepted only here. After a comma the loop insists on a name, so
        // {"a":1,} fails.
        if (take('}')) return true;
        for (;;) {
            skip_space();
            if (peek() != '"') return fail("a member name (a string) expected");
            // keys and items grow in step, so that items[i] belongs to keys[i], as Value::member
            // relies on. A fault in between leaves a name without its value, so the tree may be
            // used only after success. Repeated names are kept, in order.
            value.keys.emplace_back();
            if (!parse_string(value.keys.back())) return false;
            skip_space();
            if (!take(':')) return fail("':' expected after the member name");
            skip_space();
            value.items.emplace_back();
            // The reference from back() holds during the recursion, because the nested call
            // appends to the child's vectors and not to this one.
            if (!parse_value(value.items.back(), depth)) return false;
            skip_space();
            if (take('}')) return true;
            if (!take(',')) return fail("',' or '}' expected");
        }
    }

    bool parse_array(Value& value, int depth) {
        if (depth > max_depth) return fail("nested too deeply");
        value.type = Type::array;
        ++at_;
        skip_space();
        if (take(']')) return true;
        for (;;) {
            skip_space();
            // The element is added before it is parsed, so [1,] goes on to parse_value, which
            // refuses the bracket.
            value.items.emplace_back();
            if (!parse_value(value.items.back(), depth)) return false;
            skip_space();
            if (take(']')) return true;
            if (!take(',')) return fail("',' or ']' expected");
        }
    }

    bool literal(const char* word, Type type, Value& value) {
        const size_t n = std::strlen(word);
        // substr stops at the end of the text, so a cut-off tru compares unequal and nothing is
        // read past the end.
        if (text_.substr(at_, n) != word) return fail("not a JSON value");
        at_ += n;
        value.type = type;
        value.text = word;
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool parse_number(Value& value) {
        const size_t start = at_;
        take('-');
        // The cursor still at start means no minus sign was taken, which decides between the two
        // messages.
        if (!is_digit(peek())) return fail(at_ == start ? "not a JSON value" : "a digit expected after '-'");
        if (!take('0'))
            while (is_digit(peek())) ++at_;
        if (take('.')) {
            if (!is_digit(peek())) return fail("a digit expected after the decimal point");
            while (is_digit(peek())) ++at_;
        }
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!is_digit(peek())) return fail("a digit expected in the exponent");
            while (is_digit(peek())) ++at_;
        }
        // A digit can be waiting here only after a leading 0, since other digit runs are consumed
        // whole. 007 stops after its first 0 and fails, while 0.7 and -0 pass.
        if (is_digit(peek())) return fail("a number does not start with 0");
        value.type = Type::number;
        // The literal is copied with its sign and trailing zeros, so -12.50 stays -12.50.
        value.text.assign(text_.substr(start, at_ - start));
        return true;
    }

    bool parse_string(std::string& out) {
        ++at_;  // the opening quote
        for (;;) {
            if (at_ >= text_.size()) return fail("the text ends inside a string");
            // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and
            // fail the control character test.
            const auto byte = static_cast<uint8_t>(text_[at_]);
            if (byte == '"') {
                ++at_;
                return true;
            }
            if (byte < 0x20) return fail("a control character inside a string (write it as \\u00XX)");
            if (byte == '\\') {
                if (!escape(out)) return false;
            } else if (byte < 0x80) {
                out.push_back(static_cast<char>(byte));
                ++at_;
            } else if (!utf8_sequence(out)) {
                return false;
            }
        }
    }

    bool escape(std::string& out) {
        ++at_;
        const char c = peek();
        ++at_;
        switch (c) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': return unicode_escape(out);
            // Steps back so that the fault is placed at the character after the backslash. The
            // '\0' that peek gives at the end of the text arrives here as well.
            default: --at_; return fail("an unknown escape in a string");
        }
    }

    bool hex4(uint32_t& unit) {
        unit = 0;
        // The cursor advances with i, so a bad digit is reported where it stands. The end of the
        // text counts as a bad digit.
        for (int i = 0; i < 4; ++i, ++at_) {
            const char c = peek();
            const int v = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (v < 0) return fail("four hex digits expected after \\u");
            unit = unit * 16 + static_cast<uint32_t>(v);
        }
        return true;
    }

    // \uXXXX, a surrogate pair as one character; a lone surrogate is no character.
    bool unicode_escape(std::string& out) {
        uint32_t unit = 0;
        if (!hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("a lone low surrogate in \\u escapes");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            if (text_.substr(at_, 2) != "\\u") return fail("a high surrogate without its low one");
            at_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("a high surrogate without its low one");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(unit, out);
        return true;
    }

    // One multi-byte UTF-8 character, checked: no overlong form, no
    // surrogate, nothing above U+10FFFF.
    bool utf8_sequence(std::string& out) {
        const auto lead = static_cast<uint8_t>(text_[at_]);
        // The length comes from the lead byte. Continuation bytes, 0xC0 and 0xC1 (overlong by
        // nature) and anything above 0xF4 give 0.
        const int n = lead >= 0xC2 && lead <= 0xDF   ? 2
                      : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                     : 0;
        if (n == 0 || at_ + n > text_.size()) return fail("not UTF-8");
        // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for two, three or four
        // bytes. E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        uint32_t c = lead & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) {
            const auto b = static_cast<uint8_t>(text_[at_ + k]);
            if ((b & 0xC0) != 0x80) return fail("not UTF-8");
            c = (c << 6) | (b & 0x3F);
        }
        // Indexed by n, the smallest character that needs n bytes. E0 80 80 decodes to 0, below
        // 0x800, and is refused as overlong.
        static constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return fail("not UTF-8");
        out.append(text_.substr(at_, n));
        at_ += n;
        return true;
    }

    // Expects a character already checked by unicode_escape, not a surrogate. 0xE9 becomes C3 A9.
    static void append_utf8(uint32_t c, std::string& out) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    void skip_space() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Only the pointer is kept, and it goes on into Error, so a message must be a string literal
    // or live as long.
    bool fail(const char* message) {
        message_ = message;
        return false;
    }
    Error where() const {
        Error e;
        e.message = message_;
        e.line = 1;
        size_t line_start = 0;
        const size_t end = at_ < text_.size() ? at_ : text_.size();
        for (size_t i = 0; i < end; ++i)
            if (text_[i] == '\n') {
                ++e.line;
                line_start = i + 1;
            }
        e.column = end - line_start + 1;
        return e;
    }

    std::string_view text_;
    size_t at_ = 0;
    const char* message_ = "";
};

}  // namespace

const Value* Value::member(std::string_view key) const {
    if (type != Type::object) return nullptr;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

// Only objects fill keys, so other types give 0.
int Value::count(std::string_view key) const {
    int n = 0;
    for (const std::string& k : keys) n += k == key ? 1 : 0;
    return n;
}

bool parse(std::string_view text, Value& value, Error& error) {
    // The productions only append, so a reused Value must be emptied first or its old members
    // would remain.
    value = Value{};
    return Parser(text).document(value, error);
}

}  // namespace rovat::cli::json
