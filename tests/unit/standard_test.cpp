/*
 * Checks the parser for standard documents. split_front_matter separates an opening `---` block,
 * parsed into a YAML node tree, from the body; extract_section pulls a heading's text out of the
 * body; parse_standard combines both into a standard, or into an error carrying a message, an
 * optional place in the file and a display form. Helpers near the end describe a whole split as
 * one string, so a randomized test can check that line feeds and carriage-return line feeds split
 * alike.
 */
#include "standard.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace quillstead {
namespace {

constexpr std::string_view k_front = "---\nid: s1\ntitle: One\n---\n";

// Expects failure and returns its message. An unexpected success gives an empty string, which then
// fails the caller's comparison too.
std::string standard_error(std::string_view text) {
  auto standard = parse_standard(text, "s.md");
  EXPECT_FALSE(standard) << text;
  return standard ? std::string() : standard.error().message;
}

TEST(SplitFrontMatter, finds_the_block_only_on_a_first_delimiter_line) {
  // The opening line must be the text's first, `---` with only trailing spaces or a carriage
  // return; a leading blank line, a space or a byte-order mark means no block, and the whole text
  // is the body. A block that parses to nothing (empty, a comment, ~, null) counts as absent but
  // is still removed. Without a closing line, only the opening line is dropped. `----` and ` ---`
  // are content, not closers. The body is trimmed and carriage-return line feeds become line
  // feeds, but a lone trailing carriage return stays.
  const struct {
    std::string_view text;
    bool has_front_matter;
    std::string_view body;
  } cases[] = {
      {"", false, ""},
      {"---", false, ""},
      {"---\n", false, ""},
      {"---  \r\nid: x\n---\nbody", true, "body"},
      {"\n---\nid: x\n---\nbody", false, "---\nid: x\n---\nbody"},
      {" ---\nid: x\n---\nbody", false, " ---\nid: x\n---\nbody"},
      {"\xEF\xBB\xBF---\nid: x\n---\nbody", false, "\xEF\xBB\xBF---\nid: x\n---\nbody"},
      {"---\n---\nbody", false, "body"},
      {"---\n# only a comment\n---\nbody", false, "body"},
      {"---\n~\n---\nbody", false, "body"},
      {"---\nnull\n---\nbody", false, "body"},
      {"---\nid: x\nbody", false, "id: x\nbody"},
      {"---\n----\n---  \r\nbody", true, "body"},
      {"---\nid: x\n ---\n---\nbody", true, "body"},
      {"---\nid: x\n---\n\n\nA\n---\nB\n", true, "A\n---\nB"},
      {"---\r\nid: x\r\n---\r\nA\r\n\r\nB\r\n", true, "A\n\nB"},
      {"---\nid: x\n---\nA\r", true, "A\r"},
  };
  for (const auto& c : cases) {
    auto split = split_front_matter(c.text);
    ASSERT_TRUE(split) << c.text;
    EXPECT_EQ(split->front_matter.has_value(), c.has_front_matter) << c.text;
    EXPECT_EQ(split->body, c.body) << c.text;
  }
}

TEST(SplitFrontMatter, yaml_error_position_counts_within_the_trimmed_block) {
  auto split = split_front_matter("---\n\n  \nid: x\ntitle: a: b\n---\n## Rule\nr\n");
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().display(), "Deserialize error: mapping values are not allowed in this "
                                     "context at byte 14 line 2 column 9");
}

TEST(ExtractSection, takes_text_after_the_first_marker_up_to_the_next_second_level_heading) {
  // The marker is found as a substring anywhere, so `### Rule` matches and `## Rules` leaves `s`
  // in front. A section ends at the next line starting with `## `, keeping third-level headings,
  // and is trimmed only at its two ends. An empty section gives nothing, as does `# Rule`, which
  // lacks the marker.
  const struct {
    std::string_view body;
    std::optional<std::string> section;
  } cases[] = {
      {"## Rule\nA\n## Why\nB", "A"},
      {"## Why\nB\n\n## Rule\n  A\n\n  A2  \n", "A\n\n  A2"},
      {"### Rule\nA", "A"},
      {"## Rules\nA", "s\nA"},
      {"see ## Rule here\n## Why", "here"},
      {"## Rule\nA\n### Sub\nB\n## Why\nC", "A\n### Sub\nB"},
      {"## Rule\n## Why\nB", std::nullopt},
      {"## Rule  \n\n", std::nullopt},
      {"# Rule\nA", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extract_section(c.body, "Rule"), c.section) << c.body;
  }
}

TEST(ParseStandard, reads_every_field_and_section) {
  // The hyphenated must-read sets the field, while must_read is ignored like the other unknown
  // key. YAML's `True` counts as a boolean, duplicate keywords are kept in order, and sections are
  // found in any order.
  const std::string text =
      "---\nid: s1\ntitle: 'One: first'\nkeywords: [alpha, \"be ta\", alpha]\n"
      "paths:\n  - src/**\nmust-read: True\nsupersedes: [old]\n"
      "relates-to: []\nmust_read: false\nextra: {a: [1]}\n---\n"
      "# Title\n\n## Why\nBecause.\n\n## Rule\nDo it.\n\n## How to apply\nLike so.\n";
  auto standard = parse_standard(text, "docs/quillstead/s1.md");
  ASSERT_TRUE(standard) << standard.error().message;
  EXPECT_EQ(standard->id, "s1");
  EXPECT_EQ(standard->title, "One: first");
  EXPECT_EQ(standard->selectors.keywords, (std::vector<std::string>{"alpha", "be ta", "alpha"}));
  EXPECT_EQ(standard->selectors.paths, std::vector<std::string>{"src/**"});
  EXPECT_TRUE(standard->must_read);
  EXPECT_EQ(standard->supersedes, std::vector<std::string>{"old"});
  EXPECT_TRUE(standard->relates_to.empty());
  EXPECT_EQ(standard->rule, "Do it.");
  EXPECT_EQ(standard->why, "Because.");
  EXPECT_EQ(standard->how_to_apply, "Like so.");
  EXPECT_EQ(standard->path, "docs/quillstead/s1.md");
}

TEST(ParseStandard, defaults_absent_keys_and_sections) {
  auto standard = parse_standard(std::string(k_front) + "## Rule\nR\n", "s.md");
  ASSERT_TRUE(standard);
  EXPECT_TRUE(standard->selectors.keywords.empty());
  EXPECT_FALSE(standard->must_read);
  EXPECT_EQ(standard->why, std::nullopt);
  EXPECT_EQ(standard->how_to_apply, std::nullopt);
}

TEST(ParseStandard, carriage_return_line_endings_leave_no_carriage_returns) {
  auto standard = parse_standard("---\r\nid: s1\r\ntitle: One\r\n---\r\n## Rule\r\nA\r\n\r\nB\r\n"
                                 "## Why\r\nW\r\n",
                                 "s.md");
  ASSERT_TRUE(standard);
  EXPECT_EQ(standard->rule, "A\n\nB");
  EXPECT_EQ(standard->why, "W");
}

TEST(ParseStandard, repeated_key_takes_its_last_value) {
  // The earlier integer id is not type-checked, since only the last value of a repeated key is
  // kept.
  auto standard = parse_standard("---\nid: 1\ntitle: One\nid: s2\n---\n## Rule\nR\n", "s.md");
  ASSERT_TRUE(standard) << standard.error().message;
  EXPECT_EQ(standard->id, "s2");
}

TEST(ParseStandard, rejects_wrong_front_matter_with_its_message) {
  // Each case is wrapped into a full document with a valid Rule, so only the front matter can
  // fail. An empty value is null, which is neither a string nor an array, and neither `yes` nor
  // quoted `'true'` counts as a boolean.
  const struct {
    std::string_view front_matter;
    std::string_view message;
  } cases[] = {
      {"- a", "Type error, expected: hash map"},
      {"just text", "Type error, expected: hash map"},
      {"id: 1\ntitle: t", "Type error, expected: string"},
      {"id:\ntitle: t", "Type error, expected: string"},
      {"id: x\ntitle: [t]", "Type error, expected: string"},
      {"id: x\ntitle: t\nkeywords:", "Type error, expected: array"},
      {"id: x\ntitle: t\npaths: src/**", "Type error, expected: array"},
      {"id: x\ntitle: t\nrelates-to: [a, 1]", "Type error, expected: string"},
      {"id: x\ntitle: t\nsupersedes: [[a]]", "Type error, expected: string"},
      {"id: x\ntitle: t\nmust-read: yes", "Type error, expected: boolean"},
      {"id: x\ntitle: t\nmust-read: 'true'", "Type error, expected: boolean"},
      {"keywords: [a]", "Deserialize error: missing field `id`"},
      {"id: x", "Deserialize error: missing field `title`"},
      {"id: x\ntitle: t\nkeywords: [", "Deserialize error: did not find expected node content "
                                       "at byte 26 line 4 column 1"},
  };
  for (const auto& c : cases) {
    const std::string text = "---\n" + std::string(c.front_matter) + "\n---\n## Rule\nR\n";
    EXPECT_EQ(standard_error(text), c.message) << c.front_matter;
  }
}

TEST(ParseStandard, rejects_missing_front_matter_and_rule) {
  // An empty block gives the same message as no block at all, and so does a block with no closing
  // line. The last case has no title and no Rule, yet the id's type error is what gets reported.
  const struct {
    std::string text;
    std::string_view message;
  } cases[] = {
      {"## Rule\nR\n", "document must start with a frontmatter block"},
      {"---\n---\n## Rule\nR\n", "document must start with a frontmatter block"},
      {"---\nid: x\ntitle: t\n## Rule\nR\n", "document must start with a frontmatter block"},
      {std::string(k_front) + "## Why\nW\n", "standard requires a Rule section"},
      {std::string(k_front) + "## Rule\n## Why\nW\n", "standard requires a Rule section"},
      {"---\nid: 1\n---\nno rule\n", "Type error, expected: string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(standard_error(c.text), c.message) << c.text;
  }
}

// The place is in the file: the opening line and any blank lines before the
// front matter's text count.
TEST(ParseStandard, error_place_is_the_line_and_column_in_the_file) {
  const struct {
    std::string_view text;
    std::optional<std::pair<std::size_t, std::size_t>> place; // absent: the file's start
  } cases[] = {
      {"---\n- a\n---\n## Rule\nR\n", std::pair{2u, 1u}},
      {"---\n\nid: 1\ntitle: t\n---\n## Rule\nR\n", std::pair{3u, 5u}},
      // The block's text starts after its white space, so the second line is
      // indented beyond the first: a syntax error at its colon.
      {"---\n\n  id: 1\n  title: t\n---\n## Rule\nR\n", std::pair{4u, 8u}},
      {"---\nid: x\ntitle: t\nrelates-to: [a, 1]\n---\n## Rule\nR\n", std::pair{4u, 17u}},
      {"---\nid: x\ntitle: t\nkeywords: [\"é\", 1]\n---\n## Rule\nR\n", std::pair{4u, 17u}},
      {"---\r\nid: x\r\ntitle: t\r\nkeywords: [\r\n---\r\n## Rule\r\nR\r\n", std::pair{5u, 1u}},
      {"---\nid: x\n---\n## Rule\nR\n", std::nullopt},
      {"## Rule\nR\n", std::nullopt},
      {"---\nid: x\ntitle: t\n---\nno rule\n", std::nullopt},
  };
  for (const auto& c : cases) {
    auto standard = parse_standard(c.text, "s.md");
    ASSERT_FALSE(standard) << c.text;
    const auto& place = standard.error().place;
    ASSERT_EQ(place.has_value(), c.place.has_value()) << c.text;
    if (place) {
      EXPECT_EQ(std::pair(place->line, place->column), *c.place) << c.text;
    }
  }
}

TEST(ParseStandard, error_displays_with_the_module_prefix) {
  auto standard = parse_standard("no front matter", "s.md");
  ASSERT_FALSE(standard);
  EXPECT_EQ(standard.error().display(),
            "invalid standard document: document must start with a frontmatter block");
}

TEST(TrimWhiteSpace, removes_unicode_white_space_at_both_ends) {
  // Multibyte Unicode white space is trimmed along with ASCII white space, but a byte-order mark
  // on its own is not white space and is kept.
  EXPECT_EQ(trim_white_space("\xC2\xA0 \t\r\nA B\xE3\x80\x80\n"), "A B");
  EXPECT_EQ(trim_white_space_end(" A\xE2\x80\xA9"), " A");
  EXPECT_EQ(trim_white_space("\xEF\xBB\xBF"), "\xEF\xBB\xBF");
}

// Everything a split holds, front-matter tree and marks included, as one text.
std::string describe_node(const yaml::Node& node) {
  // Writes the kind as its integer value; items are then described before entries, each
  // recursively.
  std::string text = "{" + std::to_string(static_cast<int>(node.kind)) + "@" +
                     std::to_string(node.start.offset) + ":" + std::to_string(node.start.line) +
                     ":" + std::to_string(node.start.column) + " " + node.tag + " <" + node.value +
                     ">";
  for (const yaml::Node& item : node.items) {
    text += describe_node(item);
  }
  for (const auto& [key, value] : node.entries) {
    text += describe_node(key) + "=" + describe_node(value);
  }
  return text + "}";
}

// An error and a success never describe alike, so one string comparison covers both outcomes.
std::string describe_split(std::string_view text) {
  auto split = split_front_matter(text);
  if (!split) {
    return "error: " + split.error().display();
  }
  return (split->front_matter ? describe_node(*split->front_matter) : "none") + " body=<" +
         split->body + ">";
}

// Texts without carriage returns are split from slices of the text, others line
// by line; with a carriage return before every line feed both must agree.
TEST(SplitFrontMatter, line_feeds_and_carriage_return_line_feeds_split_alike) {
  // The pieces mix delimiter variants, plain lines and a line that is a YAML syntax error. The
  // fixed seed 7 makes the 3000 rounds the same on every run.
  const std::string pieces[] = {"---", "---  ", " ---",    "----",          "id: x", "title: a: b",
                                "",    "A",     "## Rule", "keywords: [a]", "- b",   "---\t"};
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int lines = std::uniform_int_distribution<int>(1, 7)(random);
    for (int line = 0; line < lines; ++line) {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
      // The last line ends with a line feed only half the time, so texts without a final newline
      // are covered.
      if (line + 1 < lines || random() % 2 == 0) {
        text += '\n';
      }
    }
    if (text.size() <= 3) {
      continue; // so short a text has an empty body whatever its line endings
    }
    // Every line feed, and nothing else, becomes a carriage-return line feed.
    std::string crlf;
    for (char c : text) {
      crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    // The description includes offsets, lines and columns, so the marks computed on the CRLF text
    // must equal those of the LF text, not only the trees and bodies.
    ASSERT_EQ(describe_split(text), describe_split(crlf)) << text;
  }
}

} // namespace
} // namespace quillstead
