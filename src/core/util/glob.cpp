#include "glob.hpp"

#include "utf8.hpp"

// Compiling turns the pattern into a flat list of tokens. Matching runs that
// list as a nondeterministic automaton over the text, one character at a time,
// keeping the set of tokens that could come next. The cost is bounded by the
// text length times the number of tokens, whatever the pattern; a backtracking
// matcher would take exponential time on patterns such as "*a*a*a*a*b".
//
// The automaton has one state per token (the token still to be matched) plus an
// accepting state at the end. A "**" token may be left only at its start or right
// after it consumed a "/", so it gets a second state for "inside, after a
// character other than /" from which it cannot be left.
//
// Most texts a pattern meets do not match it, and most patterns begin or end
// with plain characters ("src/**", "**/*.tsx") or hold a run of them
// ("**/tests/**"), so before the automaton runs the text must begin and end
// with those characters' bytes, and hold the longest run. A character that
// is not U+FFFD matches only its own UTF-8 bytes (invalid bytes read as U+FFFD),
// so this check turns away no text that the automaton would accept; it spares
// a tool call naming thousands of files a full run per file and pattern.

#include <algorithm>
#include <array>
#include <optional>

namespace quillstead::glob {
namespace {

constexpr std::string_view k_wildcard_run_error =
    "wildcards are either regular `*` or recursive `**`";
constexpr std::string_view k_recursive_error =
    "recursive wildcards must form a single path component";
constexpr std::string_view k_range_error = "invalid range pattern";

std::vector<char32_t> decode_all(std::string_view bytes) {
  std::vector<char32_t> characters;
  characters.reserve(bytes.size());
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    characters.push_back(utf8::decode_next(bytes, offset).character);
  }
  return characters;
}

// Per-thread buffers of the automaton, reused so that a match allocates nothing
// once they have grown to the largest pattern seen.
struct MatchScratch {
  std::vector<std::uint32_t> marks; // generation in which each state was last added
  std::vector<std::uint32_t> current;
  std::vector<std::uint32_t> next;
  std::uint32_t generation = 0;
};

thread_local MatchScratch t_scratch;

} // namespace

class Pattern::Compiler {
public:
  Compiler(Pattern& pattern, std::vector<char32_t> characters)
      : m_pattern(pattern), m_chars(std::move(characters)) {}

  std::optional<PatternError> run() {
    while (m_index < m_chars.size()) {
      std::optional<PatternError> error;
      switch (m_chars[m_index]) {
      case U'?':
        push(TokenKind::any_character);
        ++m_index;
        break;
      case U'*':
        error = read_stars();
        break;
      case U'[':
        error = read_set();
        break;
      default:
        m_pattern.m_tokens.push_back(Token{TokenKind::character, m_chars[m_index], 0, 0});
        ++m_index;
        break;
      }
      if (error) {
        return error;
      }
    }
    return std::nullopt;
  }

private:
  void push(TokenKind kind) {
    m_pattern.m_tokens.push_back(Token{kind, 0, 0, 0});
    m_pattern.m_literal = false;
  }

  std::optional<PatternError> read_stars() {
    const std::size_t start = m_index;
    while (m_index < m_chars.size() && m_chars[m_index] == U'*') {
      ++m_index;
    }
    const std::size_t count = m_index - start;
    if (count > 2) {
      return PatternError{start + 2, std::string(k_wildcard_run_error)};
    }
    if (count == 1) {
      push(TokenKind::any_sequence);
      return std::nullopt;
    }
    if (start > 0 && m_chars[start - 1] != U'/') {
      return PatternError{start - 1, std::string(k_recursive_error)};
    }
    bool takes_slash = false;
    if (m_index < m_chars.size()) {
      if (m_chars[m_index] != U'/') {
        return PatternError{m_index, std::string(k_recursive_error)};
      }
      ++m_index; // the "/" belongs to the "**/" token
      takes_slash = true;
    }
    // Several "**/" in a row mean the same as one; a final "**" after them
    // still matches anything.
    auto& tokens = m_pattern.m_tokens;
    if (!(tokens.size() > 1 && tokens.back().kind == TokenKind::any_recursive)) {
      push(TokenKind::any_recursive);
    }
    tokens.back().character = takes_slash ? U'/' : 0;
    return std::nullopt;
  }

  // The first character after "[" or "[!" is always a member, so "[]]" is a set
  // holding "]".
  std::optional<PatternError> read_set() {
    const std::size_t start = m_index;
    const std::size_t length = m_chars.size();
    if (start + 4 <= length && m_chars[start + 1] == U'!') {
      return close_set(start + 2, TokenKind::any_except);
    }
    if (start + 3 <= length && m_chars[start + 1] != U'!') {
      return close_set(start + 1, TokenKind::any_within);
    }
    return PatternError{start, std::string(k_range_error)};
  }

  std::optional<PatternError> close_set(std::size_t members_start, TokenKind kind) {
    const auto first = m_chars.begin() + static_cast<std::ptrdiff_t>(members_start);
    const auto close = std::find(first + 1, m_chars.end(), U']');
    if (close == m_chars.end()) {
      return PatternError{m_index, std::string(k_range_error)};
    }
    const auto members_end = static_cast<std::size_t>(close - m_chars.begin());
    Token token{kind, 0, static_cast<std::uint32_t>(m_pattern.m_members.size()), 0};
    std::size_t index = members_start;
    while (index < members_end) {
      if (index + 3 <= members_end && m_chars[index + 1] == U'-') {
        m_pattern.m_members.push_back(Member{m_chars[index], m_chars[index + 2]});
        index += 3;
      } else {
        m_pattern.m_members.push_back(Member{m_chars[index], m_chars[index]});
        index += 1;
      }
    }
    token.members_end = static_cast<std::uint32_t>(m_pattern.m_members.size());
    m_pattern.m_tokens.push_back(token);
    m_pattern.m_literal = false;
    m_index = members_end + 1;
    return std::nullopt;
  }

  Pattern& m_pattern;
  std::vector<char32_t> m_chars;
  std::size_t m_index = 0;
};

class Pattern::Matcher {
public:
  Matcher(const Pattern& pattern, MatchScratch& scratch)
      : m_pattern(pattern), m_scratch(scratch),
        m_accepting(static_cast<std::uint32_t>(pattern.m_tokens.size())) {
    const std::size_t state_count = 2 * (pattern.m_tokens.size() + 1);
    if (m_scratch.marks.size() < state_count) {
      m_scratch.marks.resize(state_count, 0);
    }
  }

  bool run(std::string_view text) {
    begin_generation();
    m_scratch.current.clear();
    add(0, m_scratch.current);
    std::size_t offset = 0;
    while (offset < text.size()) {
      if (m_scratch.current.empty()) {
        return false;
      }
      const char32_t character = utf8::decode_next(text, offset).character;
      begin_generation();
      m_scratch.next.clear();
      for (const std::uint32_t state : m_scratch.current) {
        step(state, character);
      }
      std::swap(m_scratch.current, m_scratch.next);
    }
    return m_scratch.marks[m_accepting] == m_scratch.generation;
  }

private:
  void begin_generation() {
    if (++m_scratch.generation == 0) {
      std::fill(m_scratch.marks.begin(), m_scratch.marks.end(), 0);
      m_scratch.generation = 1;
    }
  }

  bool is_sequence(std::uint32_t state) const {
    if (state >= m_accepting) {
      return false;
    }
    const TokenKind kind = m_pattern.m_tokens[state].kind;
    return kind == TokenKind::any_sequence || kind == TokenKind::any_recursive;
  }

  // Adds a state and every state reachable from it without reading a character
  // (a sequence token may match the empty text).
  void add(std::uint32_t state, std::vector<std::uint32_t>& states) {
    for (;;) {
      if (m_scratch.marks[state] == m_scratch.generation) {
        return;
      }
      m_scratch.marks[state] = m_scratch.generation;
      states.push_back(state);
      if (!is_sequence(state)) {
        return;
      }
      ++state;
    }
  }

  std::uint32_t inside_state(std::uint32_t token_index) const {
    return m_accepting + 1 + token_index;
  }

  void step(std::uint32_t state, char32_t character) {
    auto& next = m_scratch.next;
    if (state == m_accepting) {
      return;
    }
    if (state > m_accepting) {
      add(character == U'/' ? state - m_accepting - 1 : state, next);
      return;
    }
    const Token& token = m_pattern.m_tokens[state];
    switch (token.kind) {
    case TokenKind::any_sequence:
      add(state, next);
      return;
    case TokenKind::any_recursive:
      // A final "**" matches anything; "**/" only text that ends in "/".
      if ((state + 1 == m_accepting && token.character != U'/') || character == U'/') {
        add(state, next);
      } else {
        add(inside_state(state), next);
      }
      return;
    default:
      if (m_pattern.accepts(token, character)) {
        add(state + 1, next);
      }
      return;
    }
  }

  const Pattern& m_pattern;
  MatchScratch& m_scratch;
  std::uint32_t m_accepting;
};

Result<Pattern, PatternError> Pattern::compile(std::string_view text) {
  Pattern pattern;
  pattern.m_text = std::string(text);
  Compiler compiler(pattern, decode_all(text));
  if (auto error = compiler.run()) {
    return fail(std::move(*error));
  }
  // U+FFFD also stands for invalid bytes, so it has no bytes of its own to look for.
  const auto plain = [](const Token& token) {
    return token.kind == TokenKind::character && token.character != U'\uFFFD';
  };
  const auto& tokens = pattern.m_tokens;
  const auto start_end = std::find_if_not(tokens.begin(), tokens.end(), plain);
  const auto end_start = std::find_if_not(tokens.rbegin(), tokens.rend(), plain).base();
  for (auto token = tokens.begin(); token != start_end; ++token) {
    utf8::append(pattern.m_plain_start, token->character);
  }
  for (auto token = end_start; token != tokens.end(); ++token) {
    utf8::append(pattern.m_plain_end, token->character);
  }
  std::string run;
  for (const Token& token : tokens) {
    if (plain(token)) {
      utf8::append(run, token.character);
    } else {
      run.clear();
    }
    if (run.size() > pattern.m_plain_longest.size()) {
      pattern.m_plain_longest = run;
    }
  }
  return pattern;
}

namespace {

bool is_wildcard_or_wide(char c) {
  return c == '*' || c == '?' || c == '[' || static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

PlainEnds plain_ends(std::string_view pattern) {
  const auto first = std::find_if(pattern.begin(), pattern.end(), is_wildcard_or_wide);
  if (first == pattern.end()) {
    return PlainEnds{pattern, pattern, true};
  }
  const std::string_view start(pattern.data(), static_cast<std::size_t>(first - pattern.begin()));
  // A set's "]" and what it holds would read as plain characters from the end.
  const auto last =
      pattern.find('[') != std::string_view::npos
          ? pattern.end()
          : std::find_if(pattern.rbegin(), pattern.rend(), is_wildcard_or_wide).base();
  std::string_view end(pattern.data() + (last - pattern.begin()),
                       static_cast<std::size_t>(pattern.end() - last));
  // The "/" after a "**" belongs to it: "**/b" matches "b" too.
  if (end.starts_with('/') && last - pattern.begin() >= 2 && *(last - 1) == '*' &&
      *(last - 2) == '*') {
    end.remove_prefix(1);
  }
  return PlainEnds{start, end, false};
}

bool may_match(std::string_view pattern, std::string_view text) {
  return plain_ends(pattern).may_match(text);
}

namespace {

// Letters (either case) and digits have a bit each, so that paths of letters
// and digits, the common case, tell them apart; other bytes share the rest.
std::uint64_t character_bit(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const unsigned lower = byte | 0x20U;
  unsigned bit = 36U + byte % 28U;
  if (lower >= 'a' && lower <= 'z') {
    bit = lower - 'a';
  } else if (byte >= '0' && byte <= '9') {
    bit = 26U + (byte - '0');
  }
  return std::uint64_t{1} << bit;
}

} // namespace

std::uint64_t character_bits(std::string_view text) {
  // Every path of a tool call goes through here: a table, not a computation.
  static const auto bits_of = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned byte = 0; byte < 0x80; ++byte) {
      table[byte] = character_bit(static_cast<char>(byte));
    }
    return table;
  }();
  std::uint64_t bits = 0;
  for (const char c : text) {
    bits |= bits_of[static_cast<unsigned char>(c)];
  }
  return bits;
}

std::uint64_t required_character_bits(std::string_view pattern) {
  // Up to a set only ("[...]" holds alternatives, and an unclosed one is an
  // error), and no "/": the one after a "**" belongs to it, and "**/b" matches "b".
  std::uint64_t bits = 0;
  for (const char c : pattern.substr(0, pattern.find('['))) {
    if (c != '*' && c != '?' && c != '/' && static_cast<unsigned char>(c) < 0x80) {
      bits |= character_bit(c);
    }
  }
  return bits;
}

bool Pattern::matches(std::string_view text) const {
  if (!text.starts_with(m_plain_start) || !text.ends_with(m_plain_end) ||
      text.find(m_plain_longest) == std::string_view::npos) {
    return false;
  }
  Matcher matcher(*this, t_scratch);
  return matcher.run(text);
}

bool Pattern::is_recursive_component() const {
  return m_tokens.size() == 1 && m_tokens.front().kind == TokenKind::any_recursive;
}

bool Pattern::accepts(const Token& token, char32_t character) const {
  switch (token.kind) {
  case TokenKind::character:
    return character == token.character;
  case TokenKind::any_character:
    return true;
  case TokenKind::any_within:
  case TokenKind::any_except: {
    bool inside = false;
    for (std::uint32_t index = token.members_begin; index < token.members_end; ++index) {
      const Member& member = m_members[index];
      if (member.first <= character && character <= member.last) {
        inside = true;
        break;
      }
    }
    return inside == (token.kind == TokenKind::any_within);
  }
  default:
    return false;
  }
}

} // namespace quillstead::glob
