#include "diagnostics/document_position.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace quillstead::diagnostics {
namespace {

struct Expected {
  std::size_t line;
  std::size_t column;
};

void expect_position(std::string_view document, yaml::Mark mark, Expected expected) {
  const FilePosition position = front_matter_position(document, mark);
  EXPECT_EQ(position.line, expected.line) << document;
  EXPECT_EQ(position.column, expected.column) << document;
}

TEST(FrontMatterPosition, counts_from_the_file_not_from_the_trimmed_block) {
  // The mark's line 2 column 5 is "must" in each document.
  expect_position("---\nid: a\ntitle: x\n---\n", {0, 2, 1}, {3, 1});
  // Blank lines and spaces before the first key are trimmed off the block.
  expect_position("---\n\n\n  id: a\ntitle: x\n---\n", {0, 1, 1}, {4, 3});
  expect_position("---\n\n\n  id: a\ntitle: x\n---\n", {0, 2, 3}, {5, 3});
  // Carriage returns are dropped with their line feeds; lines still match.
  expect_position("---\r\n\r\nid: a\r\ntitle: x\r\n---\r\n", {0, 2, 1}, {4, 1});
  // Columns count characters, not bytes.
  expect_position("---\n\xC2\xA0id: a\n---\n", {0, 1, 2}, {2, 3});
  // No line feed at all: no front matter, the first place stands in.
  expect_position("---", {0, 3, 4}, {1, 1});
}

TEST(PositionOfOffset, counts_lines_and_characters) {
  EXPECT_EQ(position_of_offset("ab\ncd", 0).line, 1u);
  EXPECT_EQ(position_of_offset("ab\ncd", 4).line, 2u);
  EXPECT_EQ(position_of_offset("ab\ncd", 4).column, 2u);
  EXPECT_EQ(position_of_offset("\xC3\xA9x", 2).column, 2u);
  EXPECT_EQ(position_of_offset("ab", 99).column, 3u); // clamped to the end
}

} // namespace
} // namespace quillstead::diagnostics
