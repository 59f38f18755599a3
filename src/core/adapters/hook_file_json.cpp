#include "adapters/hook_file_json.hpp"

#include "util/json_text.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace quillstead::adapters {
namespace {

using nlohmann::json;

// Deeper documents are refused rather than risk the stack while writing them
// back; real hook files are a handful of levels deep.
constexpr std::size_t k_max_json_depth = 128;

// " at line {} column {}" for the place after `count` characters were read,
// counted as the JSON reader counts them.
std::string json_position(std::string_view text, std::size_t count) {
  const std::string_view before = text.substr(0, std::min(count, text.size()));
  const auto lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t newline = before.rfind('\n');
  const std::size_t column = newline == std::string_view::npos ? count : count - (newline + 1);
  return " at line " + std::to_string(lines + 1) + " column " + std::to_string(column);
}

// The index just past a comment that starts at `start`, as the reader skips
// it: a line comment ends with its line, a block comment after "*/" (or with
// the text, which the reader then refuses).
std::size_t comment_end(std::string_view text, std::size_t start) {
  if (text[start + 1] == '/') {
    const std::size_t end = text.find_first_of("\n\r", start + 2);
    return end == std::string_view::npos ? text.size() : end;
  }
  const std::size_t end = text.find("*/", start + 2);
  return end == std::string_view::npos ? text.size() : end + 2;
}

bool starts_comment(std::string_view text, std::size_t i) {
  return text[i] == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*');
}

// Where the nesting first goes past the limit, as a count of characters read.
std::optional<std::size_t> too_deep_at(std::string_view text, HookFileComments comments) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (escaped) {
      escaped = false;
    } else if (in_string) {
      escaped = c == '\\';
      in_string = c != '"';
    } else if (c == '"') {
      in_string = true;
    } else if (comments == HookFileComments::allowed && starts_comment(text, i)) {
      i = comment_end(text, i) - 1;
    } else if (c == '[' || c == '{') {
      if (++depth > k_max_json_depth) {
        return i + 1;
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// Builds nothing; only keeps the reader's first error and where it happened.
class ErrorLocator final : public nlohmann::json_sax<json> {
public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }

  bool parse_error(std::size_t position, const std::string&,
                   const json::exception& error) override {
    m_position = position;
    m_message = error.what();
    return false;
  }

  // The reader's own description, without its exception id and position prefix.
  std::string message() const {
    if (m_message.find("number overflow") != std::string::npos) {
      return "number out of range";
    }
    const std::size_t start = m_message.find("parse error");
    const std::size_t colon = m_message.find(": ", start == std::string::npos ? 0 : start);
    return colon == std::string::npos ? m_message : m_message.substr(colon + 2);
  }
  std::size_t position() const { return m_position; }

private:
  std::size_t m_position = 0;
  std::string m_message = "invalid JSON";
};

// A key as a message shows it: as it is when it is a plain name, else quoted
// and escaped, so that no character of the file can start a line of its own.
std::string key_text(const std::string& key) {
  const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '$';
  });
  if (plain) {
    return key;
  }
  std::string quoted;
  json_text::append_json_string(quoted, key);
  return quoted;
}

// Walks the text as the reader does and stops at the first thing a rewrite
// would change: a key given twice in one object, or an integer literal that
// fits neither 64-bit integer type, which the reader turns into a float. Keeps
// the path of the value being read, "permissions.allow" or "hooks.Stop[0]".
class RewriteLossFinder final : public nlohmann::json_sax<json> {
public:
  bool null() override { return finished_value(); }
  bool boolean(bool) override { return finished_value(); }
  bool number_integer(number_integer_t) override { return finished_value(); }
  bool number_unsigned(number_unsigned_t) override { return finished_value(); }
  bool number_float(number_float_t, const string_t& written) override {
    if (written.find_first_of(".eE") == std::string::npos) {
      const std::string place = m_levels.empty() ? "" : " at " + path();
      m_loss = "the integer " + written + place +
               " does not fit in 64 bits, and a rewrite would round it";
      return false;
    }
    return finished_value();
  }
  bool string(string_t&) override { return finished_value(); }
  bool binary(binary_t&) override { return finished_value(); }
  bool start_object(std::size_t) override {
    m_levels.emplace_back();
    return true;
  }
  bool key(string_t& key) override {
    Level& level = m_levels.back();
    level.key = key;
    if (!level.keys.insert(key).second) {
      m_loss = "key " + path() + " is given twice, and a rewrite would keep only its last value";
      return false;
    }
    return true;
  }
  bool end_object() override {
    m_levels.pop_back();
    return finished_value();
  }
  bool start_array(std::size_t) override {
    m_levels.push_back(Level{true, 0, {}, {}});
    return true;
  }
  bool end_array() override {
    m_levels.pop_back();
    return finished_value();
  }
  bool parse_error(std::size_t, const std::string&, const json::exception&) override {
    return false;
  }

  const std::optional<std::string>& loss() const { return m_loss; }

private:
  struct Level {
    bool array = false;
    std::size_t index = 0; // of the element being read, in an array
    std::string key;       // of the member being read, in an object
    std::set<std::string, std::less<>> keys;
  };

  // Moves an array on to its next element.
  bool finished_value() {
    if (!m_levels.empty() && m_levels.back().array) {
      ++m_levels.back().index;
    }
    return true;
  }

  std::string path() const {
    std::string text;
    for (const Level& level : m_levels) {
      if (level.array) {
        text += "[" + std::to_string(level.index) + "]";
      } else {
        text += (text.empty() ? "" : ".") + key_text(level.key);
      }
    }
    return text;
  }

  std::vector<Level> m_levels;
  std::optional<std::string> m_loss;
};

bool allowed(HookFileComments comments) {
  return comments == HookFileComments::allowed;
}

} // namespace

Result<json, InstallError> parse_hook_file(std::string_view text, HookFileComments comments) {
  if (auto deep = too_deep_at(text, comments)) {
    return fail(InstallError{"recursion limit exceeded" + json_position(text, *deep)});
  }
  json document = json::parse(text, nullptr, false, allowed(comments));
  if (!document.is_discarded() && text.find('\0') == std::string_view::npos) {
    return document;
  }
  ErrorLocator locator;
  if (json::sax_parse(text, &locator, json::input_format_t::json, true, allowed(comments))) {
    // The reader stops at a NUL byte as if the text ended there; what follows
    // must not be dropped when the file is written back.
    const std::size_t nul = text.find('\0');
    return fail(InstallError{"trailing characters" + json_position(text, nul + 1)});
  }
  return fail(InstallError{locator.message() + json_position(text, locator.position())});
}

std::optional<std::string> rewrite_loss(std::string_view text, HookFileComments comments) {
  // Read with comments skipped, the text was JSON; without, it is not: so it has some.
  if (allowed(comments) && !json::accept(text)) {
    return "it has comments, which a rewrite would drop";
  }
  RewriteLossFinder finder;
  json::sax_parse(text, &finder, json::input_format_t::json, true, allowed(comments));
  return finder.loss();
}

} // namespace quillstead::adapters
