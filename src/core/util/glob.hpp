#pragma once

// Shell-style glob patterns over text: "?", "*", a recursive "**" that must form
// a whole path component, and character sets "[...]" and "[!...]". Matching is
// case-sensitive and treats "/" like any other character, except that "**"
// stops only after one. Knows nothing of quillstead.

#include "result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillstead::glob {

// Why a pattern does not compile. `position` counts characters (code points)
// from the start of the pattern, zero-based.
struct PatternError {
  std::size_t position = 0;
  std::string message;
};

// A compiled glob pattern. Immutable once compiled, so it may be shared freely.
class Pattern {
public:
  // Compiles a pattern, or fails with the position and reason of the first
  // syntax error.
  static Result<Pattern, PatternError> compile(std::string_view text);

  // True when the whole text, from its first to its last character, matches.
  // Bytes that are not valid UTF-8 take part as U+FFFD.
  bool matches(std::string_view text) const;

  // True when the pattern has no wildcard at all, so it names one text exactly.
  bool is_literal() const { return m_literal; }

  // The pattern as written; for a literal pattern also the only text it matches.
  const std::string& text() const { return m_text; }

  // True for the pattern "**" (a recursive wildcard that is the whole pattern).
  bool is_recursive_component() const;

private:
  enum class TokenKind : std::uint8_t {
    character,
    any_character,
    any_sequence,
    any_recursive,
    any_within,
    any_except
  };
  struct Token {
    TokenKind kind = TokenKind::character;
    char32_t character = 0;          // for "**": '/' when the "/" after it belongs to the token
    std::uint32_t members_begin = 0; // range of m_members for the two set kinds
    std::uint32_t members_end = 0;
  };
  struct Member {
    char32_t first = 0; // a single character has first == last
    char32_t last = 0;
  };
  class Compiler;
  class Matcher;

  bool accepts(const Token& token, char32_t character) const;

  std::string m_text;
  // The bytes of the plain characters the pattern begins and ends with: a text
  // that lacks them cannot match, and is turned away without running the tokens.
  std::string m_plain_start;
  std::string m_plain_end;
  std::string m_plain_longest; // the longest run of plain characters anywhere in it
  std::vector<Token> m_tokens;
  std::vector<Member> m_members;
  bool m_literal = true;
};

// False only when the text cannot match the pattern, judged without compiling
// it: by the ASCII characters the pattern begins and ends with before its first
// and after its last wildcard. A run that meets many patterns and few paths
// (one tool call, a whole catalog) turns most patterns away this way.
bool may_match(std::string_view pattern, std::string_view text);

// What may_match looks for, worked out once for a pattern that meets many texts.
struct PlainEnds {
  std::string_view start;
  std::string_view end; // empty when the pattern ends in a wildcard
  bool literal = false; // no wildcard at all: `start` is the whole pattern

  bool may_match(std::string_view text) const {
    if (literal) {
      return text == start;
    }
    return text.size() >= start.size() + end.size() && text.starts_with(start) &&
           text.ends_with(end);
  }
};
PlainEnds plain_ends(std::string_view pattern);

// One bit for each ASCII character a text holds (a letter in either case and
// each digit have their own; other characters share), and
// the bits of the plain characters every text a pattern matches must hold. A
// text whose bits lack one of the pattern's cannot match: a check of a few
// instructions for a tool call that names thousands of files.
std::uint64_t character_bits(std::string_view text);
std::uint64_t required_character_bits(std::string_view pattern);

} // namespace quillstead::glob
