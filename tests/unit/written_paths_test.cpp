/*
 * Checks that written_role gives a role to each relative path the tool writes and nullopt to
 * anything else.
 */
#include "written_paths.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using quillstead::written_role;

TEST(WrittenRole, names_every_tools_places_and_nothing_else) {
  struct Case {
    const char* relative;
    std::optional<std::string> role;
  };
  // A skill gets a role only under the name shown. An unlisted name, another file in the skill
  // folder, a path below SKILL.md, the bare `.claude` folder and `.` all get none.
  const Case cases[] = {
      {"quillstead.yaml", "configuration"},
      {"docs/quillstead", "standards folder"},
      {"docs/quillstead/example.md", "example standard"},
      {".claude/settings.json", "hook file"},
      {".codex/hooks.json", "hook file"},
      {".github/hooks/quillstead.json", "hook file"},
      {".claude/skills", "skills folder"},
      {".agents/skills", "skills folder"},
      {".agents/skills/simplify", "skill folder simplify"},
      {".claude/skills/simplify/SKILL.md", "skill file simplify"},
      {".claude/skills/not-a-skill/SKILL.md", std::nullopt},
      {".claude/skills/simplify/other.md", std::nullopt},
      {".claude/skills/simplify/SKILL.md/x", std::nullopt},
      {".claude", std::nullopt},
      {".git/config", std::nullopt},
      {"src/main.c", std::nullopt},
      {".", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written_role(c.relative), c.role) << c.relative;
  }
}
