#include "util/yaml_writer.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace quillstead;

namespace {

yaml::Node read_one(const std::string& text) {
  auto documents = yaml::read_documents(text, true);
  EXPECT_TRUE(documents) << text;
  EXPECT_EQ(documents ? documents->size() : 0, 1U) << text;
  return documents && !documents->empty() ? documents->front() : yaml::Node{};
}

std::string rewrite(const std::string& text) {
  auto written = yaml::write_document(read_one(text));
  EXPECT_TRUE(written) << (written ? "" : written.error().message);
  return written ? *written : "<error>";
}

// Same shape, same texts, and each scalar means the same (type and tag).
void expect_same_values(const yaml::Node& a, const yaml::Node& b) {
  ASSERT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.tag, b.tag);
  if (a.kind == yaml::NodeKind::scalar) {
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(yaml::scalar_type(a), yaml::scalar_type(b)) << a.value;
    return;
  }
  ASSERT_EQ(a.items.size(), b.items.size());
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    expect_same_values(a.items[i], b.items[i]);
  }
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    expect_same_values(a.entries[i].first, b.entries[i].first);
    expect_same_values(a.entries[i].second, b.entries[i].second);
  }
}

} // namespace

TEST(WriteDocument, writes_block_style_with_sequence_items_level_with_their_key) {
  const std::pair<std::string, std::string> cases[] = {
      {"version: 1\nsuites: [recommended@1]\n", "version: 1\nsuites:\n- recommended@1\n"},
      {"---\na: {b: {c: 1}}\n", "a:\n  b:\n    c: 1\n"},
      {"a: [{b: 1, c: [x]}]\n", "a:\n- b: 1\n  c:\n  - x\n"},
      {"a: []\nb: {}\nc: [[]]\n", "a: []\nb: {}\nc:\n- []\n"},
      {"z: 1\na: 2\nm: 3\n", "z: 1\na: 2\nm: 3\n"},
      {"# comment\n\nkey:   value   # trailing\n", "key: value\n"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(rewrite(input), expected) << input;
  }
}

TEST(WriteDocument, quotes_only_strings_that_would_read_as_another_value) {
  const std::pair<std::string, std::string> cases[] = {
      {"a: '1'\n", "a: '1'\n"},
      {"a: \"true\"\n", "a: 'true'\n"},
      {"a: 'null'\n", "a: 'null'\n"},
      {"a: ''\n", "a: ''\n"},
      {"a: '0x1F'\n", "a: '0x1F'\n"},
      {"a: '.inf'\n", "a: '.inf'\n"},
      {"'1': x\n", "'1': x\n"},
      {"a: \"hello\"\n", "a: hello\n"},
      {"a: 'yes'\n", "a: yes\n"},
      {"a: 'x: y'\n", "a: 'x: y'\n"},
      {"a: '#x'\n", "a: '#x'\n"},
      {"a: ' padded '\n", "a: ' padded '\n"},
      {"a: 1\nb: true\nc: 0x1F\nd: -1.5e3\ne: .nan\n",
       "a: 1\nb: true\nc: 0x1F\nd: -1.5e3\ne: .nan\n"},
      {"a:\nb: ~\nc: null\n", "a:\nb: ~\nc: null\n"},
      {"a: !!str 1\nb: !custom x\n", "a: !!str 1\nb: !custom x\n"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(rewrite(input), expected) << input;
  }
}

TEST(WriteDocument, writes_long_and_non_ascii_values_on_one_line) {
  const std::string long_value(400, 'w');
  EXPECT_EQ(rewrite("k: " + long_value + " " + long_value + "\n"),
            "k: " + long_value + " " + long_value + "\n");
  const std::string raw[] = {
      "name: caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\x89\n",
      // A private-use character already in the text stays apart from the emoji.
      "\xF0\x9F\x8E\x89: \xEE\x80\x80\xF0\x9F\x8E\x89\xEE\x80\x81\xF0\x90\x80\x80\n",
  };
  for (const std::string& input : raw) {
    EXPECT_EQ(rewrite(input), input);
  }
}

TEST(WriteDocument, reads_back_as_the_same_values) {
  const std::string cases[] = {
      "a: \"line one\\nline two\\n\"\n",
      "a: |\n  kept\n  block\n",
      "a: \"tab\\there \\\"quoted\\\" back\\\\slash\"\n",
      "a: \"\\0 nul and \\x01 control\"\n",
      "list:\n- \n- ''\n- '-'\n- '- x'\n- '? q'\n- '[flow]'\n- '*star'\n- '@at'\n",
      "? [complex, key]\n: value\n",
      "a: !!int 7\nb: !!float 1\nc: !!bool true\nd: !!null ''\n",
      "nested: {deep: {deeper: [1, [2, [3, {x: y}]]]}}\n",
      "a: 'it''s'\nb: \"x #not a comment\"\nc: 'trailing:'\n",
  };
  for (const std::string& input : cases) {
    const yaml::Node original = read_one(input);
    auto written = yaml::write_document(original);
    ASSERT_TRUE(written) << input;
    SCOPED_TRACE(input + "---written---\n" + *written);
    expect_same_values(original, read_one(*written));
  }
}

// Found by fuzzing: libyaml writes a document that is only an empty scalar as
// no text at all, which read back as no document.
TEST(WriteDocument, writes_an_empty_document_as_a_document) {
  EXPECT_EQ(rewrite("---\n"), "---\n");
  auto documents = yaml::read_documents("---\n", false);
  ASSERT_TRUE(documents);
  EXPECT_EQ(documents->size(), 1U);
}

// libyaml cannot write an empty key unquoted. Quoted, it reads back as the
// same empty text, which is how the configuration reads keys; spelling the null
// "~" instead would turn an adapter named "" into one named "~".
TEST(WriteDocument, writes_an_empty_key_as_empty_text) {
  EXPECT_EQ(rewrite("adapters:\n  ? \n  : true\n"), "adapters:\n  '': true\n");
}

// Found by fuzzing: with a tag the reader does not know, the quotes alone made
// "1" a string, and writing it plain made it a number.
TEST(WriteDocument, keeps_the_quotes_of_a_scalar_with_an_unknown_tag) {
  EXPECT_EQ(rewrite("a: !foo \"1\"\nb: !!)int \"1\"\nc: !foo x\n"),
            "a: !foo '1'\nb: !!)int '1'\nc: !foo x\n");
}

TEST(WriteDocument, refuses_text_that_is_not_utf8) {
  yaml::Node document;
  document.kind = yaml::NodeKind::mapping;
  yaml::Node key;
  key.value = "name";
  yaml::Node value;
  value.value = "caf\xE9";
  document.entries.emplace_back(key, value);

  auto written = yaml::write_document(document);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "cannot write a YAML scalar or tag that is not valid UTF-8");
}
