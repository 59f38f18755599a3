#pragma once

// Small JSON helpers: strict reading (a leading byte-order mark is not JSON)
// and strings written with non-ASCII text raw, as the agent tools, the state
// files and `context` output expect. Knows nothing of quillstead.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillstead::json_text {

// One JSON value with nothing but whitespace after it; nothing on any error,
// including text that is not UTF-8. A member given twice keeps its last value.
std::optional<nlohmann::json> parse_json(std::string_view text);

// The text after a leading UTF-8 byte-order mark; the text itself when it has none.
std::string_view without_byte_order_mark(std::string_view text);

// As parse_json, but nothing when any object in the text repeats a key.
std::optional<nlohmann::json> parse_json_without_repeated_keys(std::string_view text);

// Appends the quoted, escaped form of `text`: quotation mark, backslash and
// control characters escaped, everything else written as it is.
void append_json_string(std::string& out, std::string_view text);

// The document written with two-space indentation, each member and element on
// its own line, keys in the object's own (sorted) order. Floats take their
// shortest form: 1e-7, 1e16, 0.5, 100.0. No newline at the end.
std::string pretty_json(const nlohmann::json& document);

// The shortest text that reads back as `value`, in the layout above.
std::string float_text(double value);

// The quoted, escaped form of `text`; nothing when it is not valid UTF-8.
std::optional<std::string> json_string(std::string_view text);

} // namespace quillstead::json_text
