/*
 * Tests read_documents and scalar_type. The reader turns a YAML stream into Node trees with start
 * and end marks, scalar style, tag and flow flags, expands aliases into copies, and fails with a
 * SyntaxError that carries a problem, a context and their marks. first_document reads only the
 * first document and returns an empty Node on failure so a test can go on. syntax_error reads the
 * whole stream and expects it to fail.
 */
#include "util/yaml_reader.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillstead::yaml {
namespace {

Node first_document(std::string_view text) {
  auto documents = read_documents(text, true);
  EXPECT_TRUE(documents) << (documents ? "" : documents.error().problem);
  return documents && !documents->empty() ? documents->front() : Node{};
}

SyntaxError syntax_error(std::string_view text) {
  auto documents = read_documents(text, false);
  EXPECT_FALSE(documents) << text;
  return documents ? SyntaxError{} : documents.error();
}

// Wraps inner in depth opening and depth closing brackets: depth 2 with `x` gives `[[x]]`.
std::string nested_sequences(std::size_t depth, std::string_view inner) {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// An empty text or a comment alone makes no document, while each `---` starts one, even an empty
// one.
TEST(ReadDocuments, counts_documents_of_a_stream) {
  const struct {
    std::string_view text;
    std::size_t documents;
  } cases[] = {
      {"", 0}, {"# only a comment\n", 0}, {"a\n", 1}, {"a\n---\nb\n", 2}, {"---\n---\n", 2}};
  for (const auto& c : cases) {
    auto documents = read_documents(c.text, false);
    ASSERT_TRUE(documents) << c.text;
    EXPECT_EQ(documents->size(), c.documents) << c.text;
  }
}

TEST(ReadDocuments, empty_document_is_a_null_plain_scalar) {
  const Node node = first_document("---\n");
  EXPECT_EQ(node.kind, NodeKind::scalar);
  EXPECT_EQ(node.value, "");
  EXPECT_EQ(scalar_type(node), ScalarType::null);
}

// With the first-only flag, reading stops after the first document, so the unclosed flow sequence
// in the second is never seen. Reading everything fails on it.
TEST(ReadDocuments, first_only_stops_before_a_broken_second_document) {
  auto documents = read_documents("a: 1\n---\nb: [\n", true);
  ASSERT_TRUE(documents);
  ASSERT_EQ(documents->size(), 1U);
  EXPECT_FALSE(read_documents("a: 1\n---\nb: [\n", false));
}

TEST(ReadDocuments, keeps_mapping_entries_in_document_order) {
  const Node node = first_document("b: 1\na: [x, y]\nc: {d: e}\n");
  ASSERT_EQ(node.kind, NodeKind::mapping);
  ASSERT_EQ(node.entries.size(), 3U);
  EXPECT_EQ(node.entries[0].first.value, "b");
  EXPECT_EQ(node.entries[1].first.value, "a");
  ASSERT_EQ(node.entries[1].second.items.size(), 2U);
  EXPECT_EQ(node.entries[1].second.items[1].value, "y");
  EXPECT_EQ(node.entries[2].second.entries.at(0).second.value, "e");
}

// The key is one two-byte UTF-8 character. The value therefore sits at offset 4 (2 + 2 bytes,
// 0-based) but at column 4 (1 + 2 characters, 1-based). The second key begins at byte 2 + 2 + 2 +
// 1 = 7.
TEST(ReadDocuments, marks_count_bytes_for_offsets_and_characters_for_columns) {
  const Node node = first_document("\xC3\xA9: \xC3\xBC\nb: x\n");
  const Node& value = node.entries.at(0).second;
  EXPECT_EQ(value.start.offset, 4U);
  EXPECT_EQ(value.start.line, 1U);
  EXPECT_EQ(value.start.column, 4U);
  const Node& key = node.entries.at(1).first;
  EXPECT_EQ(key.start.offset, 7U);
  EXPECT_EQ(key.start.line, 2U);
  EXPECT_EQ(key.start.column, 1U);
}

// The three-byte mark moves the offset to 3 but is not a character of the line, so the column
// stays 1.
TEST(ReadDocuments, leading_byte_order_mark_counts_in_offsets_only) {
  const Node node = first_document("\xEF\xBB\xBF"
                                   "a: b\n");
  const Node& key = node.entries.at(0).first;
  EXPECT_EQ(key.start.offset, 3U);
  EXPECT_EQ(key.start.column, 1U);
}

// What a node's marks enclose, as an edit in place needs it.
TEST(ReadDocuments, node_text_runs_from_its_properties_to_its_last_character) {
  // The entries are a, b, e and f in that order, and end offsets are exclusive. Quotes, an anchor
  // and a tag belong to a node's text; the spaces before `,` and the comment do not.
  const std::string text = "a: 'x y'  # c\nb: [&n !!str v , {c: d}]\ne:\nf: \xC3\xA9\n";
  const Node node = first_document(text);
  const auto text_of = [&](const Node& n) {
    return text.substr(n.start.offset, n.end.offset - n.start.offset);
  };
  const Node& list = node.entries.at(1).second;
  EXPECT_EQ(text_of(node.entries.at(0).second), "'x y'");
  EXPECT_EQ(text_of(list), "[&n !!str v , {c: d}]");
  EXPECT_EQ(text_of(list.items.at(0)), "&n !!str v");
  EXPECT_EQ(text_of(list.items.at(1)), "{c: d}");
  EXPECT_EQ(text_of(node.entries.at(3).second), "\xC3\xA9");
  EXPECT_TRUE(list.flow);
  EXPECT_TRUE(list.items.at(1).flow);
  EXPECT_FALSE(node.flow);
  // An empty value has no text: it stands where the next token begins.
  EXPECT_EQ(text_of(node.entries.at(2).second), "");
}

// Clip chomping keeps the literal's final line feed. `!!str` is stored as its full resolved tag,
// while a bare `!` stays as written.
TEST(ReadDocuments, keeps_scalar_style_and_resolved_tag) {
  const Node node =
      first_document("- plain\n- 'single'\n- \"double\"\n- |\n  literal\n- >\n  folded\n"
                     "- !!str tagged\n- ! bare\n");
  ASSERT_EQ(node.items.size(), 7U);
  EXPECT_EQ(node.items[0].style, ScalarStyle::plain);
  EXPECT_EQ(node.items[1].style, ScalarStyle::single_quoted);
  EXPECT_EQ(node.items[2].style, ScalarStyle::double_quoted);
  EXPECT_EQ(node.items[3].style, ScalarStyle::literal);
  EXPECT_EQ(node.items[3].value, "literal\n");
  EXPECT_EQ(node.items[4].style, ScalarStyle::folded);
  EXPECT_EQ(node.items[5].tag, "tag:yaml.org,2002:str");
  EXPECT_EQ(node.items[6].tag, "!");
}

TEST(ReadDocuments, syntax_error_carries_problem_context_and_byte_position) {
  const SyntaxError mapping = syntax_error("\xC3\xA9: b: c\n");
  EXPECT_EQ(mapping.problem, "mapping values are not allowed in this context");
  EXPECT_EQ(mapping.mark.offset, 5U);
  EXPECT_EQ(mapping.mark.line, 1U);
  EXPECT_EQ(mapping.mark.column, 5U);
  EXPECT_EQ(mapping.context, "");

  const SyntaxError flow = syntax_error("\xC3\xA9: [b\n");
  EXPECT_EQ(flow.problem, "did not find expected ',' or ']'");
  EXPECT_EQ(flow.mark.offset, 7U);
  EXPECT_EQ(flow.mark.line, 2U);
  EXPECT_EQ(flow.context, "while parsing a flow sequence");
  EXPECT_EQ(flow.context_mark.offset, 4U); // before the problem: the walk goes back
  EXPECT_EQ(flow.context_mark.column, 4U);
}

TEST(ReadDocuments, invalid_utf8_is_an_error_at_its_byte) {
  const SyntaxError error = syntax_error("a: 1\n\xC3\xA9: \xFF\n");
  EXPECT_EQ(error.problem, "invalid leading UTF-8 octet");
  EXPECT_EQ(error.mark.offset, 9U);
  EXPECT_EQ(error.mark.line, 2U);
  EXPECT_EQ(error.mark.column, 4U);
}

// The explicit length of 10 keeps the embedded NUL bytes, which the C-string constructor would
// stop at.
TEST(ReadDocuments, text_in_another_encoding_is_invalid_utf8) {
  EXPECT_FALSE(read_documents(std::string("\xFF\xFE"
                                          "a\0:\0 \0b\0",
                                          10),
                              false));
}

TEST(ReadDocuments, alias_expands_into_a_copy_of_the_anchored_node) {
  const Node node = first_document("a: &x [1, {k: v}]\nb: *x\n");
  const Node& copy = node.entries.at(1).second;
  ASSERT_EQ(copy.kind, NodeKind::sequence);
  ASSERT_EQ(copy.items.size(), 2U);
  EXPECT_EQ(copy.items[1].entries.at(0).second.value, "v");
  EXPECT_EQ(copy.start.line, 1U); // a copy keeps the anchored node's place
}

TEST(ReadDocuments, alias_refers_to_the_latest_anchor_of_its_name) {
  const Node node = first_document("- &x 1\n- &x 2\n- *x\n");
  EXPECT_EQ(node.items.at(2).value, "2");
}

// The bomb has ten levels, a to j, each listing the previous anchor ten times, so full expansion
// would give 10^10 copies of `x`. `&a [*a]` refers to its own node. deep_by_alias puts an alias to
// a 200-level node inside 100 levels, 300 in all. It fails although 200 alone reads, so depth
// counts after expansion.
TEST(ReadDocuments, hostile_input_fails_with_an_error) {
  std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  for (char level = 'b'; level <= 'j'; ++level) {
    const std::string previous(1, static_cast<char>(level - 1));
    bomb += std::string(1, level) + ": &" + std::string(1, level) + " [";
    for (int i = 0; i < 10; ++i) {
      bomb += (i == 0 ? "*" : ", *") + previous;
    }
    bomb += "]\n";
  }
  const std::string deep_by_alias =
      "a: &a " + nested_sequences(200, "x") + "\nb: " + nested_sequences(100, "*a") + "\n";
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {bomb, "repetition limit exceeded"},
      {"&a [*a]", "recursion limit exceeded"},
      {nested_sequences(100'000, ""), "recursion limit exceeded"},
      {deep_by_alias, "recursion limit exceeded"},
      {"a: *missing\n", "unknown anchor"},
  };
  for (const auto& c : cases) {
    auto documents = read_documents(c.text, false);
    ASSERT_FALSE(documents) << c.problem;
    EXPECT_EQ(documents.error().problem, c.problem);
  }
}

TEST(ReadDocuments, nesting_within_the_limit_is_read) {
  Node node = first_document(nested_sequences(200, "x"));
  std::size_t depth = 0;
  // Follows each first item down to the scalar `x`, one step per sequence level.
  for (const Node* inner = &node; inner->kind == NodeKind::sequence; inner = &inner->items.at(0)) {
    ++depth;
  }
  EXPECT_EQ(depth, 200U);
}

// Mixed spellings such as `nULL` and `tRUE` stay strings, as do `yes`, `on`, `-.nan` and `1_000`.
// Quoted and block scalars are strings. An explicit tag sets the type only when the value fits it:
// `!!int abc` is a string. A bare `!` gives a string, while `!custom` leaves the plain resolution.
TEST(ScalarType, follows_the_core_schema) {
  const struct {
    std::string_view yaml;
    ScalarType type;
  } cases[] = {
      {"~", ScalarType::null},
      {"null", ScalarType::null},
      {"Null", ScalarType::null},
      {"NULL", ScalarType::null},
      {"nULL", ScalarType::string},
      {"true", ScalarType::boolean},
      {"True", ScalarType::boolean},
      {"FALSE", ScalarType::boolean},
      {"yes", ScalarType::string},
      {"on", ScalarType::string},
      {"tRUE", ScalarType::string},
      {"0", ScalarType::integer},
      {"-12", ScalarType::integer},
      {"+12", ScalarType::integer},
      {"0123", ScalarType::integer},
      {"0o17", ScalarType::integer},
      {"0x1fA", ScalarType::integer},
      {"0o8", ScalarType::string},
      {"0x", ScalarType::string},
      {"1_000", ScalarType::string},
      {"1.5", ScalarType::floating},
      {"-.5", ScalarType::floating},
      {"1.", ScalarType::floating},
      {"1e3", ScalarType::floating},
      {"+1.5E-3", ScalarType::floating},
      {".inf", ScalarType::floating},
      {"-.Inf", ScalarType::floating},
      {".NaN", ScalarType::floating},
      {"-.nan", ScalarType::string},
      {"1e", ScalarType::string},
      {".", ScalarType::string},
      {"'1'", ScalarType::string},
      {"\"true\"", ScalarType::string},
      {"\"\"", ScalarType::string},
      {"|\n  1\n", ScalarType::string},
      {"!!str 1", ScalarType::string},
      {"!!int \"1\"", ScalarType::integer},
      {"!!float 1", ScalarType::floating},
      {"!!bool true", ScalarType::boolean},
      {"!!int abc", ScalarType::string},
      {"! 1", ScalarType::string},
      {"!custom 1", ScalarType::integer},
      {"a: ", ScalarType::null}, // the empty value of a key
  };
  for (const auto& c : cases) {
    Node node = first_document(c.yaml);
    // A mapping case has one key, and its value is the scalar checked.
    const Node& scalar = node.kind == NodeKind::mapping ? node.entries.at(0).second : node;
    EXPECT_EQ(scalar_type(scalar), c.type) << c.yaml;
  }
}

} // namespace
} // namespace quillstead::yaml
