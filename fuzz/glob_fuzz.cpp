// Glob patterns: compiling and matching any pattern against any path, checked
// against a small backtracking matcher written straight from the pattern rules
// ("?", "*" and a "**" component; patterns with sets are only run, not compared).
// Input: the pattern on the first line, the path after it.

#include "fuzz_support.hpp"
#include "util/glob.hpp"
#include "util/utf8.hpp"

#include <string>
#include <vector>

using namespace quillstead;
using quillstead::fuzz::require;

namespace {

std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(code);
    i += length;
  }
  return out;
}

// The rules as written: "*" is any run, "**/" is nothing or any text ending in
// "/", a final "**" is any text, "?" is one character, anything else itself.
class Reference {
public:
  Reference(std::u32string pattern, std::u32string text)
      : m_pattern(std::move(pattern)), m_text(std::move(text)),
        m_seen((m_pattern.size() + 1) * (m_text.size() + 1), 0) {}

  bool matches() { return at(0, 0); }

private:
  bool at(std::size_t p, std::size_t t) {
    char& memo = m_seen[p * (m_text.size() + 1) + t];
    if (memo == 0) {
      memo = compute(p, t) ? 1 : 2;
    }
    return memo == 1;
  }

  bool compute(std::size_t p, std::size_t t) {
    if (p == m_pattern.size()) {
      return t == m_text.size();
    }
    const char32_t c = m_pattern[p];
    if (c == U'*' && p + 1 < m_pattern.size() && m_pattern[p + 1] == U'*') {
      // A final "**" takes whatever is left.
      if (p + 2 == m_pattern.size()) {
        return true;
      }
      // A valid "**" not at the end is followed by "/".
      if (at(p + 3, t)) {
        return true;
      }
      for (std::size_t k = t; k < m_text.size(); ++k) {
        if (m_text[k] == U'/' && at(p + 3, k + 1)) {
          return true;
        }
      }
      return false;
    }
    if (c == U'*') {
      for (std::size_t k = t; k <= m_text.size(); ++k) {
        if (at(p + 1, k)) {
          return true;
        }
      }
      return false;
    }
    if (t == m_text.size()) {
      return false;
    }
    return (c == U'?' || c == m_text[t]) && at(p + 1, t + 1);
  }

  std::u32string m_pattern;
  std::u32string m_text;
  std::vector<char> m_seen;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const auto [pattern_text, path] = fuzz::split_first_line(input);

  const std::string valid = utf8::to_valid(input);
  require(utf8::is_valid(valid), "repaired text is valid UTF-8");
  require(utf8::count_characters(valid) == utf8::count_characters(input),
          "repairing keeps the character count");

  auto pattern = glob::Pattern::compile(pattern_text);
  if (!pattern) {
    require(pattern.error().position <= utf8::count_characters(pattern_text),
            "an error position lies within the pattern");
    return 0;
  }
  const bool matched = pattern->matches(path);
  if (pattern->is_literal()) {
    // Ill-formed bytes on either side take part as U+FFFD.
    require(pattern->matches(pattern_text), "a literal pattern matches itself");
    require(matched == (utf8::to_valid(path) == utf8::to_valid(pattern_text)),
            "a literal pattern matches only itself");
  }
  const bool comparable = pattern_text.find('[') == std::string_view::npos &&
                          utf8::is_valid(pattern_text) && utf8::is_valid(path) &&
                          pattern_text.size() * path.size() < 1'000'000;
  if (comparable) {
    Reference reference(decode(pattern_text), decode(path));
    require(matched == reference.matches(), "the matcher agrees with the pattern rules");
  }
  return 0;
}
