/*
 * Tests the glob Pattern. compile reports an invalid pattern with a character position and a
 * message, and a compiled pattern matches whole paths. There "*", "?" and sets also match "/", and
 * "**" must stand alone as a component. The cases also check that the quick filters may_match and
 * required_character_bits, compared with character_bits, reject no case the full match accepts.
 * They also check UTF-8 handling, where each ill-formed sequence is read as one replacement
 * character.
 */
#include "util/glob.hpp"
#include "util/utf8.hpp"

#include <gtest/gtest.h>
#include <string>

using quillstead::glob::Pattern;

namespace {

constexpr const char* k_run_error = "wildcards are either regular `*` or recursive `**`";
constexpr const char* k_recursive_error = "recursive wildcards must form a single path component";
constexpr const char* k_range_error = "invalid range pattern";

struct InvalidCase {
  const char* pattern;
  std::size_t position;
  const char* message;
};

struct MatchCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// A pattern that fails to compile fails the test and counts as no match.
bool glob_matches(const char* pattern, const std::string& text) {
  auto compiled = Pattern::compile(pattern);
  EXPECT_TRUE(compiled.has_value()) << pattern;
  return compiled && compiled->matches(text);
}

} // namespace

TEST(GlobCompile, invalid_patterns_report_position_and_reason) {
  const InvalidCase cases[] = {
      {"a***", 3, k_run_error},
      {"docs/***.md", 7, k_run_error},
      {"****", 2, k_run_error},
      {"a**/b", 0, k_recursive_error},
      {"x/a**", 2, k_recursive_error},
      {"**a", 2, k_recursive_error},
      {"a/**b", 4, k_recursive_error},
      {"[abc", 0, k_range_error},
      {"x[", 1, k_range_error},
      {"[]", 0, k_range_error},
      {"[!]", 0, k_range_error},
      {"[!a", 0, k_range_error},
      {"ab[!]x", 2, k_range_error},
      // Positions count characters, not bytes.
      {"\u00e9\u00e9***", 4, k_run_error},
  };
  for (const InvalidCase& c : cases) {
    auto compiled = Pattern::compile(c.pattern);
    ASSERT_FALSE(compiled.has_value()) << c.pattern;
    EXPECT_EQ(compiled.error().position, c.position) << c.pattern;
    EXPECT_EQ(compiled.error().message, c.message) << c.pattern;
  }
}

TEST(GlobCompile, recursive_wildcards_as_whole_components_are_valid) {
  for (const char* pattern : {"**", "**/a", "a/**", "a/**/b", "/**/b", "a/**/**/b", "**/**"}) {
    EXPECT_TRUE(Pattern::compile(pattern).has_value()) << pattern;
  }
}

TEST(GlobCompile, tells_literal_and_recursive_patterns_apart) {
  auto literal = Pattern::compile("quillstead.md");
  ASSERT_TRUE(literal.has_value());
  EXPECT_TRUE(literal->is_literal());
  EXPECT_EQ(literal->text(), "quillstead.md");
  EXPECT_FALSE(literal->is_recursive_component());

  for (const char* wild : {"*.md", "a?", "[a]", "[!a]b", "**"}) {
    auto compiled = Pattern::compile(wild);
    ASSERT_TRUE(compiled.has_value()) << wild;
    EXPECT_FALSE(compiled->is_literal()) << wild;
    // Any wildcard or set makes a pattern non-literal, and of these only the exact "**" counts as
    // a recursive component.
    EXPECT_EQ(compiled->is_recursive_component(), std::string(wild) == "**") << wild;
  }
}

TEST(GlobMatch, whole_paths_follow_the_glob_rules) {
  const MatchCase cases[] = {
      // "*" crosses "/", so a single star reaches any depth.
      {"src/*.rs", "src/a/b.rs", true},
      {"*.tsx", "web/ui/App.tsx", true},
      {"**/*.tsx", "App.tsx", true},
      {"**/*.tsx", "web/ui/App.tsx", true},
      {"**/*.tsx", "./web/App.tsx", true},
      {"*.tsx", "App.TSX", false},
      {"*.md", "a.md.bak", false},
      // A final "**" needs the "/" before it.
      {"docs/**", "docs/a/b.md", true},
      {"docs/**", "docs/", true},
      {"docs/**", "docs", false},
      {"**", "", true},
      {"**", "any/thing/.hidden", true},
      // "**/" matches nothing or text that ends in "/".
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"**/b", "ab", false},
      {"**/b", "/b", true},
      {"a/**/**/b", "a/b", true},
      {"a/**/**/b", "a/x/b", true},
      {"a/**/", "a/", true},
      {"a/**/", "a/x/", true},
      {"a/**/", "a/x", false},
      {"**/", "abc", false},
      {"**/", "", true},
      {"a/**/**", "a/x", true},
      // No rule for leading dots; "?" and sets also match "/".
      {"*", ".hidden", true},
      {"a?b", "a/b", true},
      {"a[/]b", "a/b", true},
      {"?", "\u00e9", true},
      {"?", "", false},
      {"??", "a", false},
      // Sets, ranges and negation.
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]x", "dx", true},
      {"[!a-c]x", "bx", false},
      {"[xa-c]", "x", true},
      {"[a-]", "-", true},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[!]]", "a", true},
      {"[*]", "*", true},
      {"[*]", "a", false},
      {"[?]", "?", true},
      {"[[]", "[", true},
      {"[\u00e9-\u00eb]", "\u00ea", true},
      {"[c-a]", "b", false},
      // A backslash is an ordinary character.
      {"a\\b", "a\\b", true},
      {"a\\*", "a\\xyz", true},
      // Plain characters at both ends, which a text must begin and end with.
      {"src/a*z", "src/az", true},
      {"src/a*z", "src/a", false},
      {"ab*ba", "aba", false},
      {"ab*ba", "abba", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
    // The quick check turns away no text that matches.
    if (c.matches) {
      EXPECT_TRUE(quillstead::glob::may_match(c.pattern, c.text)) << c.pattern << " vs " << c.text;
      const std::uint64_t needed = quillstead::glob::required_character_bits(c.pattern);
      EXPECT_EQ(quillstead::glob::character_bits(c.text) & needed, needed)
          << c.pattern << " vs " << c.text;
    }
  }
  // The quick check can still turn away texts that cannot match, such as a literal pattern against
  // a longer path.
  EXPECT_FALSE(quillstead::glob::may_match("**/*.tsx", "src/app.ts"));
  EXPECT_FALSE(quillstead::glob::may_match(".github/workflows/*.yml", "src/ci.yml"));
  EXPECT_FALSE(quillstead::glob::may_match("Dockerfile", "docs/Dockerfile"));
  const std::uint64_t tests = quillstead::glob::required_character_bits("**/tests/**");
  // The text has no "t", so it lacks a bit that "tests" requires.
  EXPECT_NE(quillstead::glob::character_bits("src/gen/file-00001.py") & tests, tests);
}

TEST(GlobMatch, text_that_is_not_utf8_is_read_with_replacement_characters) {
  EXPECT_TRUE(quillstead::glob::may_match("a*\xef\xbf\xbd", "abc\xe2\x82"));
  EXPECT_TRUE(glob_matches("?.md", "\xff.md"));
  // Each ill-formed sequence in the text counts as one character, so "?" matches it.
  EXPECT_TRUE(glob_matches("?", "\xe2\x82")); // a cut-off sequence is one character
  EXPECT_TRUE(glob_matches("\xef\xbf\xbd", "\xff"));
  EXPECT_TRUE(glob_matches("a*\xef\xbf\xbd", "abc\xe2\x82"));
  EXPECT_TRUE(glob_matches("\xef\xbf\xbd"
                           "b*",
                           "\xc0"
                           "bc"));
}

TEST(GlobMatch, many_stars_do_not_backtrack_exponentially) {
  const std::string as(300, 'a');
  // With 300 a's and no b, backtracking over each split among the stars would not finish in time;
  // the test needs every call to return.
  EXPECT_FALSE(glob_matches("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", as));
  EXPECT_TRUE(glob_matches("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*", as));
  EXPECT_FALSE(glob_matches("**/a*a*a*a*a*a*a*a*a*a*a*a*a*b", as + "/" + as));
}

TEST(Utf8Text, ill_formed_sequences_count_as_one_replacement_each) {
  const std::string text = "\u00e9\xff\xe2\x82/";
  EXPECT_FALSE(quillstead::utf8::is_valid(text));
  EXPECT_TRUE(quillstead::utf8::is_valid("\u00e9/\U0001F600"));
  EXPECT_FALSE(quillstead::utf8::is_valid("\xed\xa0\x80")); // a surrogate
  // One valid character, two ill-formed sequences counted once each, and "/" make 4; to_valid puts
  // one replacement character in place of each ill-formed sequence.
  EXPECT_EQ(quillstead::utf8::count_characters(text), 4u);
  EXPECT_EQ(quillstead::utf8::to_valid(text), "\u00e9\ufffd\ufffd/");
}
