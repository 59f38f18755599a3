/*
 * Reads JSON strictly and writes it back in a fixed pretty layout. Both parsers first turn away
 * texts that nlohmann would accept but JSON does not, then parse with exceptions off and turn a
 * discarded result into nothing. The repeated-key variant also runs a parse callback that tracks
 * keys per open object. Every string and key goes through append_json_string, and every float
 * through float_text, so pretty_json and json_string share one escaping rule.
 */
#include "json_text.hpp"

#include "float_format.hpp"
#include "utf8.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

namespace quillstead::json_text {

namespace {

using nlohmann::json;

constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";

// Texts that nlohmann accepts although they are not JSON: it skips a leading
// byte-order mark and stops reading at a NUL byte, which is valid nowhere in JSON.
bool lenient_only(std::string_view text) {
  return text.starts_with(k_byte_order_mark) || text.find('\0') != std::string_view::npos;
}

// Remembers the keys of every object still open while the parser walks the text.
class RepeatedKeyFinder {
public:
  // Always returns true, so the parser keeps every value and a repeat is only recorded. A key
  // event always arrives after the object_start of its own object, so back() is that object's set.
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
    case json::parse_event_t::object_start:
      m_open_objects.emplace_back();
      break;
    case json::parse_event_t::key:
      // insert reports false for a key already in the set: {"a":1,"a":2} is caught on the second
      // "a", while {"a":{"a":1}} is not, since the inner object has its own set.
      if (!m_open_objects.back().insert(parsed.get_ref<const std::string&>()).second) {
        m_found = true;
      }
      break;
    case json::parse_event_t::object_end:
      m_open_objects.pop_back();
      break;
    default:
      break;
    }
    return true;
  }

  bool found() const { return m_found; }

private:
  std::vector<std::set<std::string, std::less<>>> m_open_objects;
  bool m_found = false;
};

// With exceptions off, a syntax error comes back as a discarded value instead of a throw; this
// maps it to nothing.
std::optional<json> checked(json&& value) {
  if (value.is_discarded()) {
    return std::nullopt;
  }
  return std::move(value);
}

} // namespace

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.starts_with(k_byte_order_mark)) {
    text.remove_prefix(k_byte_order_mark.size());
  }
  return text;
}

std::optional<json> parse_json(std::string_view text) {
  if (lenient_only(text)) {
    return std::nullopt;
  }
  return checked(json::parse(text, nullptr, false));
}

std::optional<json> parse_json_without_repeated_keys(std::string_view text) {
  if (lenient_only(text)) {
    return std::nullopt;
  }
  RepeatedKeyFinder finder;
  // The parser copies its callback, so it gets a reference to ours.
  auto value = json::parse(text, std::ref(finder), false);
  if (finder.found()) {
    return std::nullopt;
  }
  return checked(std::move(value));
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char k_hex_digits[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // The range test below uses the unsigned byte because char may be signed, and bytes of 0x80
    // and up would then compare below 0x20. Such bytes are copied as they are, valid UTF-8 or not.
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (byte < 0x20) {
        out += "\\u00";
        out += k_hex_digits[byte >> 4];
        out += k_hex_digits[byte & 0x0F];
      } else {
        out += c;
      }
    }
  }
  out += '"';
}

std::string float_text(double value) {
  const auto decimal = float_format::shortest_decimal(value);
  // Positional while that stays short (at most 16 digits before the point, four
  // zeros after it), exponential beyond.
  if (decimal.point > -5 && decimal.point <= 16) {
    return float_format::positional_text(decimal);
  }
  return float_format::exponential_text(decimal);
}

namespace {

// Each nesting level adds two spaces, and a closing bracket goes back to its container's own
// indentation; an empty container stays on one line.
void append_pretty(std::string& out, const json& value, std::size_t depth) {
  const auto indent = [&](std::size_t level) {
    out += '\n';
    out.append(level * 2, ' ');
  };
  switch (value.type()) {
  case json::value_t::object: {
    if (value.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      // The comma ends the previous member, before the newline, so no trailing comma is written.
      out += first ? "" : ",";
      first = false;
      indent(depth + 1);
      append_json_string(out, key);
      out += ": ";
      append_pretty(out, member, depth + 1);
    }
    indent(depth);
    out += '}';
    return;
  }
  case json::value_t::array: {
    if (value.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const json& element : value) {
      out += first ? "" : ",";
      first = false;
      indent(depth + 1);
      append_pretty(out, element, depth + 1);
    }
    indent(depth);
    out += ']';
    return;
  }
  case json::value_t::string:
    append_json_string(out, value.get_ref<const std::string&>());
    return;
  case json::value_t::number_float:
    out += float_text(value.get<double>());
    return;
  default:
    out += value.dump();
    return;
  }
}

} // namespace

std::string pretty_json(const json& document) {
  std::string out;
  append_pretty(out, document, 0);
  return out;
}

std::optional<std::string> json_string(std::string_view text) {
  if (!utf8::is_valid(text)) {
    return std::nullopt;
  }
  std::string quoted;
  quoted.reserve(text.size() + 2);
  append_json_string(quoted, text);
  return quoted;
}

} // namespace quillstead::json_text
