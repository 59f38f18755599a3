/*
 * Checks parse_skill, which turns a skill document's front matter and body into a skill record. It
 * takes the id and path from the caller rather than from the text, and reports failures as an
 * error with a message and a display form.
 */
#include "skill.hpp"

#include <gtest/gtest.h>
#include <string>

namespace quillstead {
namespace {

TEST(ParseSkill, reads_front_matter_and_keeps_the_trimmed_body) {
  // The unknown license key is ignored. The body loses the blank lines after the front matter and
  // the final newline, while blank lines inside it stay.
  const std::string text = "---\nname: review\ndescription: Use when reviewing.\n"
                           "keywords: [code review, pull request]\npaths: []\nlicense: MIT\n---\n"
                           "\n\n# Review\n\nStep one.\n\n## Details\nMore.\n";
  auto skill = parse_skill(text, "review-id", "skills/review-id/SKILL.md");
  ASSERT_TRUE(skill) << skill.error().message;
  EXPECT_EQ(skill->id, "review-id");
  EXPECT_EQ(skill->name, "review");
  EXPECT_EQ(skill->description, "Use when reviewing.");
  EXPECT_EQ(skill->selectors.keywords, (std::vector<std::string>{"code review", "pull request"}));
  EXPECT_TRUE(skill->selectors.paths.empty());
  EXPECT_EQ(skill->body, "# Review\n\nStep one.\n\n## Details\nMore.");
  EXPECT_EQ(skill->path, "skills/review-id/SKILL.md");
}

TEST(ParseSkill, absent_selectors_and_body_are_empty) {
  // Only name and description are required, and a document with no body gives an empty one.
  auto skill = parse_skill("---\nname: n\ndescription: d\n---\n", "n", "skills/n/SKILL.md");
  ASSERT_TRUE(skill) << skill.error().message;
  EXPECT_TRUE(skill->selectors.keywords.empty());
  EXPECT_TRUE(skill->selectors.paths.empty());
  EXPECT_EQ(skill->body, "");
}

TEST(ParseSkill, rejects_wrong_documents_with_their_message) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"# Just Markdown\n", "document must start with a frontmatter block"},
      {"---\n[a]\n---\n", "Type error, expected: hash map"},
      {"---\nname: 1\ndescription: d\n---\n", "Type error, expected: string"},
      {"---\nname: n\ndescription: d\nkeywords: k\n---\n", "Type error, expected: array"},
      {"---\nname: n\ndescription: d\npaths: [true]\n---\n", "Type error, expected: string"},
      {"---\nkeywords: []\n---\n", "Deserialize error: missing field `name`"},
      {"---\nname: n\n---\n", "Deserialize error: missing field `description`"},
      {"---\nname: n\ndescription: d: e\n---\n",
       "Deserialize error: mapping values are not allowed in this context at byte 22 line 2 "
       "column 15"},
  };
  for (const auto& c : cases) {
    auto skill = parse_skill(c.text, "n", "skills/n/SKILL.md");
    ASSERT_FALSE(skill) << c.text;
    EXPECT_EQ(skill.error().message, c.message) << c.text;
  }
}

TEST(ParseSkill, error_displays_with_the_module_prefix) {
  // display() prefixes the message with the module's own label.
  auto skill = parse_skill("no front matter", "n", "skills/n/SKILL.md");
  ASSERT_FALSE(skill);
  EXPECT_EQ(skill.error().display(),
            "invalid skill document: document must start with a frontmatter block");
}

} // namespace
} // namespace quillstead
