/*
 * Tests how skills and standards turn into their resolved forms. to_resolved_skill copies a
 * skill's text fields. to_resolved takes a standard together with its graph, lists the standards
 * it relates to, and turns a path of raw bytes into valid text.
 */
#include "resolve.hpp"
#include "standard_fields.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quillstead {
namespace {

Skill make_skill(std::string id) {
  // The name and description are built from the id, so each expected value shows which field it
  // came from.
  Skill skill;
  skill.id = id;
  skill.name = id + "-name";
  skill.description = "Describes " + id + ".";
  return skill;
}

using Ids = std::vector<std::string>;

TEST(ToResolvedSkill, copies_id_name_and_description) {
  ResolvedSkill resolved = to_resolved_skill(make_skill("review"));
  EXPECT_EQ(resolved.id, "review");
  EXPECT_EQ(resolved.name, "review-name");
  EXPECT_EQ(resolved.description, "Describes review.");
}

TEST(ToResolved, names_related_standards_in_reverse_even_when_superseded) {
  // d supersedes c, yet a still lists c, and b relates to nothing of its own.
  StandardGraph graph = make_graph({
      {.id = "a", .relates_to = {"b", "c"}},
      {.id = "b"},
      {.id = "c"},
      {.id = "d", .supersedes = {"c"}},
  });
  ResolvedStandard resolved = to_resolved(graph, graph.standards()[0]);
  EXPECT_EQ(resolved.id, "a");
  EXPECT_EQ(resolved.path, "standards/a.md");
  EXPECT_EQ(resolved.rule, "Rule of a.");
  // The relates_to list {b, c} comes back reversed as {c, b}.
  EXPECT_EQ(resolved.relates_to, (Ids{"c", "b"}));
  // Relations are not mirrored: b gets nothing from a naming it.
  EXPECT_TRUE(to_resolved(graph, graph.standards()[1]).relates_to.empty());
}

TEST(ToResolved, path_with_invalid_utf8_gets_replacement_characters) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // The first and last rows hold valid multibyte sequences and come back unchanged. The other rows
  // show how many replacement characters each broken run turns into.
  const std::vector<Case> cases = {
      {"/repo/docs/quillstead/caf\xC3\xA9.md", "/repo/docs/quillstead/caf\xC3\xA9.md"},
      {"/repo/a\xFF.md", "/repo/a" + fffd + ".md"},
      {"/repo/\xE2\x80.md", "/repo/" + fffd + ".md"},        // truncated sequence: one character
      {"/repo/\xC0\xAF.md", "/repo/" + fffd + fffd + ".md"}, // overlong: each byte
      {"/repo/\xED\xA0\x80", "/repo/" + fffd + fffd + fffd}, // surrogate
      {"/repo/\xF0\x9F\x98", "/repo/" + fffd},               // cut at the end
      {"/repo/\xF0\x9F\x98\x80", "/repo/\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    Standard standard = make_standard({.id = "a"});
    standard.path = c.bytes;
    // An empty graph is enough, since the standard passed in carries the path.
    StandardGraph graph = make_graph({});
    EXPECT_EQ(to_resolved(graph, standard).path, c.text) << c.bytes;
  }
}

} // namespace
} // namespace quillstead
