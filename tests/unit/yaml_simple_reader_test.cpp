/*
 * Checks read_simple_mapping, a restricted reader that either declines a text or gives exactly the
 * tree the full reader gives for the first document, marks included. Trees are compared through
 * describe's text, so any difference in kind, start mark, tag, style, value or children shows as a
 * string mismatch. The tests cover front-matter shapes the reader must read, shapes it must
 * decline, and 20,000 random texts where only agreement is required.
 */
#include "util/yaml_simple_reader.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace quillstead::yaml {
namespace {

// Everything a node holds, marks included, as one comparable text.
std::string describe(const Node& node) {
  // Prints kind and style as their enum numbers and the start mark as offset:line:column. Items
  // are described recursively first, then key=value entries.
  std::string text = "{" + std::to_string(static_cast<int>(node.kind)) + " @" +
                     std::to_string(node.start.offset) + ":" + std::to_string(node.start.line) +
                     ":" + std::to_string(node.start.column) + " tag=" + node.tag +
                     " style=" + std::to_string(static_cast<int>(node.style)) + " value=<" +
                     node.value + ">";
  for (const Node& item : node.items) {
    text += " " + describe(item);
  }
  for (const auto& [key, value] : node.entries) {
    text += " " + describe(key) + "=" + describe(value);
  }
  return text + "}";
}

// The full reader's tree, or "declined" when it rejects the text.
std::string full_reading(std::string_view text) {
  auto documents = read_documents(text, true);
  // An error and an empty stream both count as declined.
  if (!documents || documents->empty()) {
    return "declined";
  }
  return describe(documents->front());
}

std::string simple_reading(std::string_view text) {
  auto node = read_simple_mapping(text);
  return node ? describe(*node) : "declined";
}

// Each text must be read, not declined, and must match the full reader. The cases include flow and
// block lists, empty values, duplicate keys, padded values and flow items, quoted `:`, `#` and
// `,`, and punctuation inside a plain value.
TEST(ReadSimpleMapping, gives_the_full_readers_tree_for_front_matter_shapes) {
  const std::string_view cases[] = {
      "id: naming\ntitle: Names Convey Responsibility\nkeywords: [naming, name, variable name]\n"
      "paths: []\nmust-read: false\nsupersedes: []\nrelates-to: [small-focused-units]",
      "name: frontend-design\ndescription: Use when building UI, to make it consistent.\n"
      "paths: [\"**/*.tsx\", \"**/*.jsx\"]",
      "keywords:\n  - \"router-7\"\n  - module 7\npaths:\n  - 'src/**'\nrelates-to:\n- a\n- b",
      "id: x\nsupersedes:\ntitle: empty value above",
      "id: x\ntitle:",
      "title:   Spaces before and after   \nkeywords: [ a ,b,  c d  ]\nempty: [ ]",
      "title: Don't Repeat Yourself\nkeywords: [doesn't work, c++, a.b, x-y, 1.5, ~, null]",
      "title: \"a: quoted # value\"\nother: 'single, quoted'\nlist: [\"x, y\", 'z]']",
      "must-read: true\nlist:\n    -    spaced item   \nnext: 42",
      "id: a\nid: twice",
      "a_b-c: [x]\n_z: y",
      "title: Ends with a newline\n",
      "title: a [b] {c}, d & e * f ! g | h > i % j @ k ` l ? m - n",
  };
  for (std::string_view text : cases) {
    const std::string simple = simple_reading(text);
    EXPECT_NE(simple, "declined") << text;
    EXPECT_EQ(simple, full_reading(text)) << text;
  }
}

// Declined forms include comments, continuation and blank lines, escapes, tabs, non-ASCII bytes,
// CRLF, byte order marks, aliases, anchors, tags and block scalars. Empty, nested or multi-line
// flow items are declined too, as are misindented list items, non-mapping tops, keys starting with
// a digit or `-`, and document markers.
TEST(ReadSimpleMapping, declines_what_its_grammar_does_not_cover) {
  const std::string_view cases[] = {
      "",
      "title: a # comment",
      "title: first line\n  continued",
      "title: a\n\nid: b",
      "title: a: b",
      "title: ends with a colon:",
      "title: \"escaped \\\" quote\"",
      "title: 'it''s'",
      "title:\tx",
      "title: caf\xC3\xA9",
      "title: x\r\nid: y",
      "\xEF\xBB\xBFtitle: x",
      "title: - x",
      "title: *alias",
      "title: &anchor x",
      "title: !tag x",
      "title: |\n  block",
      "title: >\n  folded",
      "keywords: [a, , b]",
      "keywords: [a, b,]",
      "keywords: [a, [b]]",
      "keywords: [a, {b: c}]",
      "keywords: [a,\n  b]",
      "keywords: [a] trailing",
      "keywords:\n  - a\n    - b",
      "keywords:\n  - a\n  b",
      "keywords:\n  - a\n - b",
      "keywords:\n  -",
      "keywords:\n  - [a]",
      "keywords:\n  - a: b",
      "  title: indented",
      "title:x",
      "title:  ",
      "- a\n- b",
      "plain scalar",
      "? complex key\n: value",
      "1key: x",
      "-key: x",
      "key with space: x",
      std::string_view("k\0y: x", 6),
      "---\ntitle: x",
      "title: x\n...",
      "%YAML 1.2\n---\ntitle: x",
  };
  for (std::string_view text : cases) {
    EXPECT_EQ(simple_reading(text), "declined") << text;
  }
  // A 65-character key is declined.
  const std::string long_key(65, 'k');
  EXPECT_EQ(simple_reading(long_key + ": x"), "declined");
}

// Texts built at random from pieces that sit on the edges of the grammar: the
// reader may decline any of them, but whatever it reads must be what the full
// reader reads.
TEST(ReadSimpleMapping, agrees_with_the_full_reader_on_generated_texts) {
  // Repeats weight the picks: `id` twice makes duplicate keys likelier, and `: ` three times makes
  // the valid separator the most common.
  const std::vector<std::string> keys = {"id", "title", "keywords", "k-1", "_x", "id", "a b", "-k"};
  const std::vector<std::string> separators = {": ", ": ", ": ", ":", ":  ", " : ", ":\t"};
  const std::vector<std::string> values = {
      "plain",    "two words",   "a:b",     "a: b",  "x #c", "x#c",    "'q'",         "\"q\"",
      "'a\"b'",   "\"a'b\"",     "\"\\n\"", "[]",    "[a]",  "[a, b]", "[ a , 'b' ]", "[a,]",
      "[a",       "a]",          "{a: b}",  "-",     "- a",  "-a",     "?a",          "~",
      "null",     "true",        "12",      "*x",    "&x y", "!t y",   "|",           "> x",
      "%x",       "@x",          "`x",      "x  ",   "",     "a, b",   "[\"a, b\"]",  "[a b, c]",
      "['a''b']", "[\"x\" , y]", "[x]y",    "x [y]", "x'y",  "x\"y",   "[x'y]",       "[x\"y]"};
  const std::vector<std::string> items = {"- a",     "  - a", "  - 'b'", "  -  c  ", "  - a b",
                                          "    - d", "  -",   "  - [e]", "  - f: g", "  -h",
                                          " - i",    "  x",   "",        "- \"j\"",  "  - k # l"};
  // The fixed seed generates the same texts on every run, so a failure reproduces.
  std::mt19937 random(20240617);
  const auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  int read_simply = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int entries = std::uniform_int_distribution<int>(1, 3)(random);
    for (int entry = 0; entry < entries; ++entry) {
      if (entry > 0) {
        text += '\n';
      }
      text += pick(keys) + pick(separators) + pick(values);
      // Draws from -3 to 0 add no item lines, so four entries in six have none and the rest have
      // one or two.
      const int item_lines = std::uniform_int_distribution<int>(-3, 2)(random);
      for (int item = 0; item < item_lines; ++item) {
        text += '\n' + pick(items);
      }
    }
    const std::string simple = simple_reading(text);
    if (simple != "declined") {
      ++read_simply;
      // ASSERT stops at the first disagreement and prints the text that caused it.
      ASSERT_EQ(simple, full_reading(text)) << text;
    }
  }
  // The pieces are chosen so that a fair share of texts is within the grammar.
  EXPECT_GT(read_simply, 500);
}

} // namespace
} // namespace quillstead::yaml
